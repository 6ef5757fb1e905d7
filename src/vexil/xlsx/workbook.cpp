#include "vexil/xlsx/workbook.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/xlsb/external_link.h"
#include "vexil/xlsx/xlsb/table.h"
#include "vexil/xlsx/xlsb/workbook.h"
#include "vexil/xml/access.h"

namespace vexil::xlsx {
namespace {

using xml::XmlElement;

template <typename Fn>
void for_each_child(const XmlElement& element, std::string_view name, Fn&& fn) {
  for (const auto& node : element.children)
    if (const XmlElement* child = node.element(); child && child->name == name) fn(*child);
}

const opc::Relationship* rel_for(const opc::Relationships& rels, std::string_view id) {
  const auto it = rels.by_id.find(std::string(id));
  if (it == rels.by_id.end() || it->second >= rels.items.size()) return nullptr;
  return &rels.items[it->second];
}

std::expected<std::optional<XmlElement>, XlsxError> read_workbook_xml(XlsxPackageReader& reader) {
  auto root = opc::opc_read_part_xml(reader.package, reader.workbook_part,
                                     xlsx_part_xml_options(reader.limits));
  if (!root) return std::unexpected(xlsx_part_error_from_opc(std::move(root.error())));
  return std::move(*root);
}

std::expected<XlsxWorkbook, XlsxError> open_binary_workbook(XlsxPackageReader& reader) {
  auto bytes = opc::opc_read_part(reader.package, reader.workbook_part,
                                  reader.package.limits.max_part_bytes);
  if (!bytes) return std::unexpected(xlsx_part_error_from_opc(std::move(bytes.error())));
  if (!bytes->has_value())
    return std::unexpected(xlsx_invalid(fmt::format("missing part {}", reader.workbook_part)));
  auto rels = xlsx_workbook_rels(reader);
  if (!rels) return std::unexpected(std::move(rels.error()));
  auto read = xlsb_read_workbook(**bytes, *rels, reader.limits, reader.tally, reader.warnings);
  if (!read) return std::unexpected(std::move(read.error()));
  if (read->formula_context) {
    if (auto ok = xlsb_register_workbook_tables(reader, read->workbook, *read->formula_context);
        !ok)
      return std::unexpected(std::move(ok.error()));
    if (auto ok = xlsb_place_external_links(reader, read->workbook, *read->formula_context); !ok)
      return std::unexpected(std::move(ok.error()));
  }
  XlsbFormulaContext* context = read->formula_context ? &*read->formula_context : nullptr;
  xlsb_read_workbook_names(read->workbook, std::move(read->name_records), read->sheet_positions,
                           context, reader.limits, reader.tally, reader.warnings);
  reader.xlsb_formula_context = std::move(read->formula_context);
  return std::move(read->workbook);
}

}  // namespace

XlsxSheetKind xlsx_sheet_kind_from_type(std::string_view last_segment) {
  using T = XlsxSheetKind::Tag;
  if (last_segment == "worksheet") return {T::Worksheet, {}};
  if (last_segment == "chartsheet") return {T::Chartsheet, {}};
  if (last_segment == "dialogsheet") return {T::Dialogsheet, {}};
  if (last_segment == "xlMacrosheet" || last_segment == "xlIntlMacrosheet")
    return {T::Macrosheet, {}};
  return {T::Other, std::string(last_segment)};
}

XlsxError no_workbook_part_error() { return xlsx_invalid("no workbook part"); }

std::expected<XlsxWorkbook, XlsxError> xlsx_open_workbook(XlsxPackageReader& reader) {
  if (reader.content_types) return open_binary_workbook(reader);
  auto root = read_workbook_xml(reader);
  if (!root) return std::unexpected(std::move(root.error()));
  if (!root->has_value()) {
    constexpr std::string_view kDefault = "xl/workbook.xml";
    if (reader.workbook_part == kDefault || !opc::opc_has_part(reader.package, kDefault)) {
      if (opc::opc_has_part(reader.package, "content.xml"))
        return std::unexpected(xlsx_invalid("this is an OpenDocument file, not XLSX"));
      return std::unexpected(no_workbook_part_error());
    }
    reader.workbook_part = std::string(kDefault);
    reader.workbook_rels.reset();
    root = read_workbook_xml(reader);
    if (!root) return std::unexpected(std::move(root.error()));
    if (!root->has_value()) return std::unexpected(no_workbook_part_error());
  }
  if ((*root)->name != "workbook")
    return std::unexpected(
        xlsx_invalid(fmt::format("unexpected root element <{}> in workbook part", (*root)->name)));
  auto rels = xlsx_workbook_rels(reader);
  if (!rels) return std::unexpected(std::move(rels.error()));
  return xlsx_read_workbook_element(**root, std::move(*rels));
}

XlsxWorkbook xlsx_read_workbook_element(const XmlElement& root, opc::Relationships rels) {
  XlsxWorkbook book;
  if (const XmlElement* pr = xml::xml_child(root, "workbookPr"))
    book.date1904 = xml::xml_attr_bool(*pr, "date1904", false);

  if (const XmlElement* sheets = xml::xml_child(root, "sheets")) {
    for_each_child(*sheets, "sheet", [&](const XmlElement& sheet) {
      XlsxSheetEntry entry;
      entry.rid = std::string(xml::xml_attr_or_local(sheet, "r:id").value_or(""));
      entry.name = std::string(xml::xml_attr(sheet, "name").value_or(""));
      entry.sheet_id = xml::xml_attr_u32(sheet, "sheetId").value_or(0);
      const auto state = xml::xml_attr(sheet, "state");
      if (state == "hidden")
        entry.state = XlsxSheetState::Hidden;
      else if (state == "veryHidden")
        entry.state = XlsxSheetState::VeryHidden;
      if (const opc::Relationship* rel = rel_for(rels, entry.rid)) {
        entry.kind = xlsx_sheet_kind_from_type(opc::opc_rel_type_last_segment(*rel));
        if (!rel->external) entry.target = rel->resolved_target;
      }
      book.sheets.push_back(std::move(entry));
    });
  }

  if (const XmlElement* names = xml::xml_child(root, "definedNames")) {
    for_each_child(*names, "definedName", [&](const XmlElement& element) {
      const auto name = xml::xml_attr(element, "name");
      if (!name) return;
      XlsxDefinedName dn;
      dn.name = std::string(*name);
      dn.formula = std::string(base::trim_white_space(xml::xml_text(element).view()));
      dn.comment = std::string(xml::xml_attr(element, "comment").value_or(""));
      for (const auto& a : element.attributes)
        if (a.name != "name" && a.name != "hidden" && a.name != "comment" &&
            a.name != "localSheetId")
          dn.other_attributes.emplace_back(a.name, a.value);
      dn.local_sheet_id = xml::xml_attr_u32(element, "localSheetId");
      dn.hidden = xml::xml_attr_bool(element, "hidden", false);
      book.defined_names.push_back(std::move(dn));
    });
  }

  if (const XmlElement* caches = xml::xml_child(root, "pivotCaches")) {
    for_each_child(*caches, "pivotCache", [&](const XmlElement& element) {
      const auto cache_id = xml::xml_attr_u32(element, "cacheId");
      const auto rid = xml::xml_attr_or_local(element, "r:id");
      if (cache_id && rid) book.pivot_caches.push_back({std::string(*rid), *cache_id});
    });
  }

  if (const XmlElement* refs = xml::xml_child(root, "externalReferences")) {
    for_each_child(*refs, "externalReference", [&](const XmlElement& element) {
      book.external_references.emplace_back(xml::xml_attr_or_local(element, "r:id").value_or(""));
    });
  }

  if (const XmlElement* views = xml::xml_child(root, "bookViews")) {
    const XmlElement* chosen = nullptr;
    const XmlElement* first = nullptr;
    for_each_child(*views, "workbookView", [&](const XmlElement& view) {
      if (!first) first = &view;
      const auto visibility = xml::xml_attr(view, "visibility");
      if (!chosen && (!visibility || *visibility == "visible")) chosen = &view;
    });
    if (!chosen) chosen = first;
    if (chosen) book.active_tab = xml::xml_attr_u32(*chosen, "activeTab");
  }

  book.rels = std::move(rels);
  return book;
}

}  // namespace vexil::xlsx
