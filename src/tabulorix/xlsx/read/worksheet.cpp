#include "tabulorix/xlsx/read/worksheet.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "tabulorix/xlsx/read/cells.h"
#include "tabulorix/xlsx/read/layout.h"
#include "tabulorix/xlsx/read/sheet_notes.h"
#include "tabulorix/xlsx/read/sheet_protection_links.h"
#include "tabulorix/xlsx/read/sheet_rules.h"
#include "tabulorix/xlsx/read/sheet_tables.h"
#include "vexil/opc/read.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/sheet_data.h"
#include "vexil/xlsx/worksheet.h"
#include "vexil/xml/access.h"
#include "vexil/xml/input.h"
#include "vexil/xml/tree.h"

namespace tabulorix::xlsx {
namespace {

using vexil::xlsx::XlsxRow;

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// A limit of the XML layer skips the sheet instead of failing the workbook.
XlsxReadError sheet_error(XlsxReadError error, std::string_view sheet_name) {
  if (error.kind == XlsxReadError::Kind::TooLarge && error.xml_limit)
    return XlsxReadError{XlsxReadError::Kind::Invalid,
                         "sheet " + quoted(sheet_name) + " is damaged (" + error.text + ")"};
  return error;
}

// Whether the part's root element closed before the parse broke off: what follows the root is
// not examined, so a syntax error there is no damage. Runs only after a syntax error.
bool root_closed_first(std::string_view bytes, const vexil::xml::XmlLimits& options) {
  const vexil::xml::XmlDecodedText decoded = vexil::xml::xml_decode_input(bytes);
  vexil::xml::XmlEventReader reader(decoded.text(), options, vexil::xml::XmlEndNames::Omit);
  vexil::xml::XmlEvent event;
  std::uint64_t depth = 0;
  for (;;) {
    const auto more = reader.next(event);
    if (!more || !*more) return false;
    if (event.kind == vexil::xml::XmlEventKind::Start) {
      ++depth;
    } else if (event.kind == vexil::xml::XmlEventKind::End && depth > 0 && --depth == 0) {
      return true;
    }
  }
}

bool is_syntax_error(const vexil::xml::XmlError& error) {
  using K = vexil::xml::XmlErrorKind;
  return error.kind == K::Malformed || error.kind == K::InvalidUtf8 ||
         error.kind == K::UndefinedEntity;
}

// Elements of the worksheet read into the model besides cells and layout: conditional formats,
// validations, protection, editable ranges, hyperlinks and sparklines. Only these elements are
// converted to the reader's tree.
void read_worksheet_features(XlsxReadContext& context, const vexil::xml::XmlElement& root,
                             const vexil::opc::Relationships& rels, std::string_view sheet_name,
                             model::Sheet& sheet) {
  static constexpr std::string_view kRead[] = {
      "conditionalFormatting", "dataValidations", "extLst",    "sheetProtection",
      "protectedRanges",       "hyperlinks",      "autoFilter"};
  std::vector<XlsxElement> children;
  for (const auto& node : root.children) {
    const vexil::xml::XmlElement* e = node.element();
    if (!e) continue;
    for (const std::string_view name : kRead)
      if (vexil::xml::xml_local_name_eq(name, e->name)) {
        children.push_back(reader_element_from_xml(*e));
        break;
      }
  }
  if (children.empty()) return;

  RuleReadContext rules;
  rules.dxfs = context.dxfs;
  rules.palette = context.palette;
  rules.number_formats = &context.number_formats;
  rules.notices = &context.notices;
  read_sheet_rules(rules, children, sheet);

  std::vector<const XlsxElement*> hyperlinks;
  for (const XlsxElement& c : children) {
    if (c.name == "sheetProtection") {
      read_sheet_protection(c, sheet);
    } else if (c.name == "protectedRanges") {
      read_protected_ranges(c, sheet);
    } else if (c.name == "hyperlinks") {
      hyperlinks.push_back(&c);
    } else if (c.name == "autoFilter") {
      sheet.autofilter = read_autofilter(FilterReadContext{context.dxfs, &context.notices}, c);
    } else if (c.name == "extLst") {
      for (const XlsxElement& ext : c.children)
        if (ext.name == "ext")
          for (const XlsxElement& part : ext.children)
            if (part.name == "sparklineGroups") read_sparkline_groups(part, context.palette, sheet);
    }
  }
  read_sheet_hyperlinks(context.notices, rels, sheet_name, hyperlinks, sheet);
}

XlsxReadError missing_part(std::string_view part) {
  return vexil::xlsx::xlsx_invalid("missing part " + std::string(part));
}

}  // namespace

std::expected<void, XlsxReadError> RowSink::push_row_budgeted(std::uint64_t cells) {
  if (cells > budget_) return std::unexpected(too_many_workbook_cells(limit_));
  budget_ -= cells;
  return {};
}

std::expected<SheetReadResult, XlsxReadError> read_worksheet(XlsxReadContext& context,
                                                             std::string_view part_name,
                                                             std::string_view sheet_name) {
  if (!context.package) return std::unexpected(missing_part(part_name));
  vexil::opc::OpcPackage& package = context.package->package;
  const std::string part = vexil::opc::opc_normalize_part_name(part_name);
  if (!vexil::opc::opc_has_part(package, part)) return std::unexpected(missing_part(part));
  auto rels = vexil::opc::opc_read_part_rels(package, part);
  if (!rels) return std::unexpected(xlsx_error_from_opc(std::move(rels.error())));
  if (context.package->content_types) {
    if (auto typed = vexil::xlsx::xlsx_check_content_type(*context.package->content_types, part,
                                                          "application/vnd.ms-excel.worksheet");
        !typed)
      return std::unexpected(std::move(typed.error()));
    // Binary worksheets come with the binary workbook reader; until then the sheet is reported.
    return std::unexpected(
        vexil::xlsx::xlsx_invalid("XLSB: binary worksheets cannot be read yet (" + part + ")"));
  }
  auto bytes = vexil::opc::opc_read_part(package, part, package.limits.max_part_bytes);
  if (!bytes)
    return std::unexpected(sheet_error(xlsx_error_from_opc(std::move(bytes.error())), sheet_name));
  if (!bytes->has_value()) return std::unexpected(missing_part(part));
  const std::string_view text(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size());
  return read_worksheet_xml(context, text, std::move(*rels), sheet_name);
}

std::expected<SheetReadResult, XlsxReadError> read_worksheet_xml(XlsxReadContext& context,
                                                                 std::string_view bytes,
                                                                 vexil::opc::Relationships rels,
                                                                 std::string_view sheet_name) {
  SheetReadResult result{model::new_sheet(sheet_name), {}};
  model::Sheet& sheet = result.sheet;
  ReaderNotices& reader_notices = part_notices(context);
  const std::size_t notices_mark = reader_notices.size();
  const std::uint64_t cells_at_start = context.workbook_cells;
  const std::uint64_t shared_bytes_at_start = context.shared_formula_bytes;

  const WorksheetLimits& limits = context.limits;
  RowSink sink(context.workbook_cells, limits.workbook_cells);
  SheetCellReader cells;
  std::uint64_t streamed_cells = 0;
  std::optional<XlsxReadError> failure;
  vexil::xlsx::XlsxSheetDataTally tally;
  const std::function<void(XlsxRow &&)> take_row = [&](XlsxRow&& row) {
    if (failure) return;  // the parse runs to its end; nothing more is taken
    if (auto ok = sink.push_row_budgeted(row.cells.size()); !ok) {
      failure = std::move(ok.error());
      return;
    }
    streamed_cells += row.cells.size();
    read_row_attributes(context, row, sheet);
    if (auto ok = read_row_cells(context, cells, row, sheet); !ok) failure = std::move(ok.error());
  };

  vexil::xml::XmlLimits options = vexil::xlsx::xlsx_part_xml_options(context.read_limits);
  options.doctype = vexil::xml::DocTypePolicy::Refuse;  // no entity tricks in package parts
  auto streamed = vexil::xlsx::xlsx_stream_sheet_rows(bytes, options, tally, take_row);
  if (failure) return std::unexpected(sheet_error(std::move(*failure), sheet_name));

  std::optional<vexil::xml::XmlError> damage = std::move(streamed.error);
  if (damage && streamed.root && is_syntax_error(*damage) && root_closed_first(bytes, options))
    damage.reset();
  if (!damage && !streamed.root)
    damage = vexil::xml::XmlError{vexil::xml::XmlErrorKind::NoRoot, 0, {}, false};
  if (damage)
    reader_notices.push_warning("sheet " + quoted(sheet_name) + " is damaged (" +
                                vexil::xml::format_xml_error(*damage) + "); kept " +
                                std::to_string(tally.rows_read) + " rows");
  if (tally.dropped_rows_and_cells > 0)
    reader_notices.push_warning("sheet " + quoted(sheet_name) + ": " +
                                std::to_string(tally.dropped_rows_and_cells) +
                                " cells or rows outside the 1,048,576 × 16,384 grid were dropped");

  vexil::xlsx::XlsxWorksheet worksheet;
  worksheet.root =
      streamed.root ? std::move(*streamed.root) : vexil::xml::XmlElement(std::string("worksheet"));
  worksheet.rels = std::move(rels);
  vexil::xlsx::xlsx_read_worksheet_elements(worksheet);

  // A sheet that lost cells off the grid and is very large is taken as damaged whole.
  if (tally.dropped_cells > 0 &&
      streamed_cells + tally.dropped_cells > limits.damaged_sheet_cells) {
    context.workbook_cells = cells_at_start;
    context.shared_formula_bytes = shared_bytes_at_start;
    context.notices.push_warning("sheet " + quoted(sheet_name) + " is damaged: more than " +
                                 std::to_string(limits.damaged_sheet_cells) + " cells");
    return SheetReadResult{model::new_sheet(sheet_name), {}};
  }
  const bool merges_over_limit = worksheet.merges.size() > limits.merges;
  if (merges_over_limit)
    context.notices.push_warning("sheet " + quoted(sheet_name) + " is damaged: more than " +
                                 std::to_string(limits.merges) + " merge cells");

  context.workbook_cells += tally.dropped_cells;
  if (context.workbook_cells > limits.workbook_cells)
    return std::unexpected(too_many_workbook_cells(limits.workbook_cells));

  for (const std::string& n : cells.notices.items()) context.notices.push_warning_str(n);
  const auto& part_items = reader_notices.items();
  for (std::size_t i = notices_mark; i < part_items.size(); ++i)
    context.notices.push_warning_str(part_items[i]);

  clear_spills_over_limit(cells.arrays.search_counter, sheet);

  if (auto layout = read_worksheet_layout(context, worksheet, sheet_name, merges_over_limit, sheet);
      !layout)
    return std::unexpected(std::move(layout.error()));

  read_worksheet_features(context, worksheet.root, worksheet.rels, sheet_name, sheet);
  if (auto tables = read_sheet_tables(context, worksheet, sheet); !tables)
    return std::unexpected(sheet_error(std::move(tables.error()), sheet_name));
  if (auto notes = read_sheet_notes(context, worksheet, sheet_name, sheet); !notes)
    return std::unexpected(sheet_error(std::move(notes.error()), sheet_name));

  context.formula_cells.push_back({std::string(sheet_name), std::move(cells.formula_cells)});
  return result;
}

}  // namespace tabulorix::xlsx
