#include "tabulorix/xlsx/read/xlsb_import.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include "base/unicode.h"
#include "tabulorix/core/references.h"
#include "tabulorix/core/value.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/formula/package_formula.h"
#include "tabulorix/xlsx/read/select.h"
#include "vexil/opc/read.h"
#include "vexil/opc/rels.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/shared_strings.h"
#include "vexil/xlsx/xlsb/external_link.h"
#include "vexil/xlsx/xlsb/worksheet.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

namespace vx = vexil::xlsx;
namespace opc = vexil::opc;
namespace xml = vexil::xml;
using Kind = XlsxReadError::Kind;

constexpr std::string_view kContentTypesNs =
    "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view kRelationshipsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kExternalLinkPathType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLinkPath";
constexpr std::string_view kExternalLinkType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLink";
constexpr std::string_view kExternalLinkContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml";
constexpr std::string_view kSkippedSheetsNotice = "XLSB non-worksheet sheets were skipped.";
constexpr std::string_view kDroppedLinksNotice =
    "XLSB: unresolved or non-workbook external links kept their cached values; their targets "
    "could not be preserved";
constexpr std::string_view kUnresolvedRefsNotice =
    "XLSB: formulas referencing unresolved external links were replaced with their cached values";

// The file's error codes, in their order.
constexpr std::string_view kErrorLiterals[] = {
    "#NULL!",        "#DIV/0!", "#VALUE!", "#REF!",     "#NAME?",   "#NUM!",  "#N/A",
    "#GETTING_DATA", "#SPILL!", "#CALC!",  "#BLOCKED!", "#PYTHON!", "#BUSY!", "#TIMEOUT!"};

XlsxReadError invalid(std::string text) { return XlsxReadError{Kind::Invalid, std::move(text)}; }

xml::XmlLimits check_limits(const xml::XmlPrefixTable* prefixes) {
  xml::XmlLimits limits = vx::xlsx_part_xml_options(vx::kDefaultReadLimits);
  limits.max_bytes = 268'435'456;
  limits.max_depth = 256;
  limits.max_nodes = 2'000'000;
  limits.max_elements = xml::kXmlNoLimit;
  limits.max_attributes_per_element = 1024;
  limits.max_attributes_total = 4'000'000;
  if (prefixes) {
    limits.namespace_mode = xml::NamespaceMode::CanonicalPrefixes;
    limits.prefix_table = prefixes;
  }
  return limits;
}

// A relationships part that is present must be well-formed; its content is not used here.
std::expected<void, XlsxReadError> check_rels_part(opc::OpcPackage& package,
                                                   std::string_view name) {
  auto bytes = opc::opc_read_part(package, name, package.limits.max_part_bytes);
  if (!bytes) return std::unexpected(xlsb_error(opc::format_opc_error(bytes.error())));
  if (!*bytes) return {};
  const std::string_view text(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size());
  auto tree = xml::parse_xml_tree(text, check_limits(nullptr));
  if (!tree) return std::unexpected(XlsxReadError{Kind::Xml, xml::format_xml_error(tree.error())});
  return {};
}

std::string rels_part_of(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  if (slash == std::string_view::npos) return fmt::format("_rels/{}.rels", part);
  return fmt::format("{}/_rels/{}.rels", part.substr(0, slash), part.substr(slash + 1));
}

std::expected<void, XlsxReadError> check_package_frame(vx::XlsxPackageReader& reader) {
  opc::OpcPackage& package = reader.package;
  auto types = opc::opc_read_part(package, "[Content_Types].xml", package.limits.max_part_bytes);
  if (!types) return std::unexpected(xlsb_error(opc::format_opc_error(types.error())));
  if (!*types) return std::unexpected(xlsb_error("wrong [Content_Types].xml namespace"));
  xml::XmlPrefixTable prefixes;
  prefixes.entries.emplace_back("ct", std::string(kContentTypesNs));
  const std::string_view text(reinterpret_cast<const char*>((*types)->data()), (*types)->size());
  auto tree = xml::parse_xml_tree(text, check_limits(&prefixes));
  if (!tree) return std::unexpected(XlsxReadError{Kind::Xml, xml::format_xml_error(tree.error())});
  if (tree->name != "ct:Types")
    return std::unexpected(xlsb_error("wrong [Content_Types].xml namespace"));
  if (auto ok = check_rels_part(package, "_rels/.rels"); !ok) return ok;
  auto rels = opc::opc_read_part_rels(package, "");
  if (!rels) return std::unexpected(xlsb_error(opc::format_opc_error(rels.error())));
  std::string workbook_part(xlsb_default_workbook_part());
  for (const opc::Relationship& r : rels->items)
    if (opc::opc_rel_type_eq(r.rel_type, "officeDocument")) {
      workbook_part = r.resolved_target;
      break;
    }
  return check_rels_part(package, rels_part_of(workbook_part));
}

model::CellFormula array_formula(std::string_view text, core::RangeRef range) {
  model::CellFormula f = model::formula_from_text(text);
  f.array = range;
  return f;
}

std::optional<core::Value> cell_value(const vx::XlsxCellValue& value,
                                      const std::vector<base::SharedText>& strings) {
  using V = vx::XlsxCellValue;
  return std::visit(
      [&](const auto& v) -> std::optional<core::Value> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, V::Number>) {
          if (!std::isfinite(v.value)) return core::Value::error(core::ErrorKind::Num);
          return core::Value::number(v.value == 0 ? 0.0 : v.value);
        } else if constexpr (std::is_same_v<T, V::SharedString>) {
          if (v.index >= strings.size()) return std::nullopt;
          return core::Value::text(strings[v.index]);
        } else if constexpr (std::is_same_v<T, V::Text>) {
          return core::Value::text(v.text);
        } else if constexpr (std::is_same_v<T, V::RichText>) {
          return core::Value::text(v.rich->text);
        } else if constexpr (std::is_same_v<T, V::Bool>) {
          return core::Value::boolean(v.value);
        } else if constexpr (std::is_same_v<T, V::Error>) {
          if (v.code >= std::size(kErrorLiterals)) return std::nullopt;
          const auto kind = core::parse_error_literal(kErrorLiterals[v.code]);
          if (!kind) return std::nullopt;
          return core::Value::error(*kind);
        } else {
          return std::nullopt;
        }
      },
      value.value);
}

std::string external_name_text(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return out;
}

bool name_left_out(std::string_view name) {
  const std::string lower = external_name_text(name);
  return lower == "_xlnm._filterdatabase" || lower == "_xlnm.print_titles" ||
         lower == "_xlnm.print_area" || lower.starts_with("_xlchart.");
}

void append_number(std::string& out, double x) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  out.append(buf, r.ptr);
}

bool name_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c >= 0x80;
}

}  // namespace

XlsxReadError xlsb_error(std::string_view detail) {
  return XlsxReadError{Kind::Invalid, fmt::format("XLSB: {}", detail)};
}

std::string_view xlsb_default_workbook_part() { return "xl/workbook.bin"; }

std::optional<model::CellFormula> xlsb_cell_formula(const vx::XlsxFormula& formula,
                                                    std::uint32_t row, std::uint32_t col,
                                                    vx::ReaderNotices& notices) {
  const std::string text = formula_from_ooxml(base::trim_white_space(formula.text));
  if (text.empty()) return std::nullopt;
  switch (formula.kind) {
    case vx::XlsxFormulaKind::Normal:
    case vx::XlsxFormulaKind::Shared:
      return model::formula_from_text(text);
    case vx::XlsxFormulaKind::Array: {
      core::RangeRef range{{row, col}, {row, col}};
      if (formula.range) {
        const auto& r = *formula.range;
        range = {{std::min(r.start.row, r.end.row), std::min(r.start.col, r.end.col)},
                 {std::max(r.start.row, r.end.row), std::max(r.start.col, r.end.col)}};
      }
      return array_formula(text, range);
    }
    case vx::XlsxFormulaKind::DataTable:
      break;
  }
  notices.push_warning(std::string(kDataTableNotice));
  return std::nullopt;
}

void store_import_row(ImportRowReceiver& receiver, vx::XlsxRow&& row) {
  for (vx::XlsxCell& c : row.cells) {
    model::Cell cell;
    if (auto v = cell_value(c.value, *receiver.shared_strings)) cell.value = std::move(*v);
    if (c.formula)
      if (auto f = xlsb_cell_formula(*c.formula, c.row, c.col, *receiver.notices))
        cell.formula = model::share_formula(std::move(*f));
    if (!cell.value.is_empty() || cell.formula)
      model::cell_store_set(*receiver.cells, c.row, c.col, std::move(cell));
  }
}

void import_xlsb_defined_names(const std::vector<vx::XlsxDefinedName>& names,
                               const XlsbSheetMap& sheet_map, model::Workbook& workbook) {
  for (const vx::XlsxDefinedName& name : names) {
    std::optional<std::uint64_t> scope;
    if (name.local_sheet_id) {
      if (*name.local_sheet_id >= sheet_map.size() || !sheet_map[*name.local_sheet_id]) continue;
      scope = *sheet_map[*name.local_sheet_id];
    }
    if (name_left_out(name.name)) continue;
    model::DefinedName d;
    d.name = name.name;
    d.scope = scope;
    d.formula = formula_from_ooxml(base::trim_white_space(name.formula));
    if (!name.comment.empty()) d.comment = name.comment;
    d.hidden = name.hidden;
    workbook.names.push_back(std::move(d));
  }
}

std::string external_link_part_xml(const vx::XlsxExternalBookData& book) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  out += fmt::format("<externalLink xmlns=\"{}\" xmlns:r=\"{}\"><externalBook r:id=\"rId1\">",
                     kMainNs, kRelationshipsNs);
  if (!book.sheet_names.empty()) {
    out += "<sheetNames>";
    for (const std::string& name : book.sheet_names) {
      out += "<sheetName val=\"";
      xml::xml_escape_attr_into(out, name);
      out += "\"/>";
    }
    out += "</sheetNames>";
  }
  if (!book.defined_names.empty()) {
    out += "<definedNames>";
    for (const vx::XlsxExternalDefinedName& n : book.defined_names) {
      out += "<definedName name=\"";
      xml::xml_escape_attr_into(out, n.name);
      out += '"';
      if (n.refers_to) {
        out += " refersTo=\"";
        xml::xml_escape_attr_into(out, *n.refers_to);
        out += '"';
      }
      if (n.sheet_id) out += fmt::format(" sheetId=\"{}\"", *n.sheet_id);
      out += "/>";
    }
    out += "</definedNames>";
  }
  if (!book.sheet_data_set.empty()) {
    out += "<sheetDataSet>";
    for (const vx::XlsxExternalSheetData& set : book.sheet_data_set) {
      out += fmt::format("<sheetData sheetId=\"{}\"", set.sheet_id);
      if (set.refresh_error) out += " refreshError=\"1\"";
      out += '>';
      // Rows ascending; cells of a row in the order they were read.
      std::map<std::uint32_t, std::vector<const vx::XlsxExternalCell*>> rows;
      for (const vx::XlsxExternalCell& c : set.cells) rows[c.row].push_back(&c);
      for (const auto& [row, cells] : rows) {
        out += fmt::format("<row r=\"{}\">", std::uint64_t{row} + 1);
        for (const vx::XlsxExternalCell* c : cells) {
          const std::string ref = core::cell_to_a1(core::CellRef{c->row, c->col});
          using V = vx::XlsxExternalValue;
          std::visit(
              [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, V::Empty>) {
                  out += fmt::format("<cell r=\"{}\"/>", ref);
                } else if constexpr (std::is_same_v<T, V::Number>) {
                  out += fmt::format("<cell r=\"{}\"><v>", ref);
                  append_number(out, v.value);
                  out += "</v></cell>";
                } else if constexpr (std::is_same_v<T, V::Text>) {
                  out += fmt::format("<cell r=\"{}\" t=\"str\"><v>", ref);
                  xml::xml_escape_text_into(out, v.text.view());
                  out += "</v></cell>";
                } else if constexpr (std::is_same_v<T, V::Bool>) {
                  out +=
                      fmt::format("<cell r=\"{}\" t=\"b\"><v>{}</v></cell>", ref, v.value ? 1 : 0);
                } else {
                  out += fmt::format("<cell r=\"{}\" t=\"e\"><v>", ref);
                  xml::xml_escape_text_into(out, v.code < std::size(kErrorLiterals)
                                                     ? kErrorLiterals[v.code]
                                                     : std::string_view("#N/A"));
                  out += "</v></cell>";
                }
              },
              c->value.value);
        }
        out += "</row>";
      }
      out += "</sheetData>";
    }
    out += "</sheetDataSet>";
  }
  out += "</externalBook></externalLink>";
  return out;
}

SynthesizedLinks synthesize_external_link_parts(const std::vector<XlsbLinkInput>& links,
                                                vx::ReaderNotices& notices) {
  SynthesizedLinks out;
  if (links.empty()) return out;
  ExternalLinkMap map(links.size() + 1);
  model::PassthroughContent kept;
  std::string references;
  std::uint64_t n = 0;
  bool dropped = false;
  for (std::size_t i = 0; i < links.size(); ++i) {
    const XlsbLinkInput& link = links[i];
    if (!link.is_book || !link.book.target || link.book.target->empty()) {
      dropped = true;
      continue;
    }
    map[i + 1] = ++n;
    const std::string part = fmt::format("xl/externalLinks/externalLink{}.xml", n);
    const std::string text = external_link_part_xml(link.book);
    model::PassthroughPart p;
    p.name = part;
    p.content_type = kExternalLinkContentType;
    p.relationships.push_back(opc::Relationship{"rId1", std::string(kExternalLinkPathType),
                                                *link.book.target, *link.book.target, true});
    p.data = base::Arc<std::vector<std::uint8_t>>::make(text.begin(), text.end());
    kept.parts.push_back(std::move(p));
    kept.relationships.push_back(opc::Relationship{
        fmt::format("rId{}", n), std::string(kExternalLinkType), part, part, false});
    references += fmt::format("<externalReference r:id=\"rId{}\"/>", n);
  }
  if (dropped) notices.push_warning(std::string(kDroppedLinksNotice));
  if (n > 0) {
    kept.fragments.emplace_back(
        "externalReferences",
        fmt::format("<externalReferences xmlns:r=\"{}\">{}</externalReferences>", kRelationshipsNs,
                    references));
    out.kept = std::move(kept);
  }
  if (dropped) out.map = std::move(map);
  return out;
}

RenumberResult renumber_external_refs(std::string_view text, const ExternalLinkMap& map) {
  std::string out;
  bool changed = false;
  bool quoted = false;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted || c != '[') continue;
    std::size_t j = i + 1;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j == i + 1 || j >= text.size() || text[j] != ']') continue;
    if (i > 0) {
      const unsigned char before = static_cast<unsigned char>(text[i - 1]);
      if ((before < 0x80 && std::isalnum(before)) || before == '.' || before == '[' ||
          before == '\\' || before == ']' || before == '_')
        continue;
    }
    const std::size_t after = j + 1;
    bool reference = false;
    if (i > 0 && text[i - 1] == '\'') {
      // A quoted sheet name: it must end at a single apostrophe followed by "!".
      std::size_t k = after;
      while (k < text.size()) {
        if (text[k] == '\'') {
          if (k + 1 < text.size() && text[k + 1] == '\'') {
            k += 2;
            continue;
          }
          reference = k + 1 < text.size() && text[k + 1] == '!';
          break;
        }
        ++k;
      }
    } else if (after < text.size() && text[after] == '!') {
      reference = true;
    } else {
      std::size_t k = after;
      while (k < text.size() && name_char(static_cast<unsigned char>(text[k]))) ++k;
      reference = k > after && k < text.size() && text[k] == '!';
    }
    if (!reference) continue;
    std::uint64_t k = 0;
    const auto parsed = std::from_chars(text.data() + i + 1, text.data() + j, k);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + j) continue;
    if (k >= map.size() || !map[k]) return RefsUnresolved{};
    if (*map[k] != k) {
      out.append(text.substr(copied, i + 1 - copied));
      out += fmt::format("{}", *map[k]);
      copied = j;
      changed = true;
    }
    i = j;
  }
  if (!changed) return RefsUnchanged{};
  out.append(text.substr(copied));
  return out;
}

void renumber_workbook_external_refs(model::Workbook& workbook, const ExternalLinkMap& map,
                                     vx::ReaderNotices& notices) {
  bool unresolved = false;
  for (auto& sheet_ptr : workbook.sheets) {
    std::vector<std::pair<core::CellRef, std::optional<model::CellFormula>>> edits;
    model::cell_store_for_each(
        sheet_ptr->cells, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
          if (!cell.formula) return;
          RenumberResult result = renumber_external_refs(cell.formula->text, map);
          if (std::holds_alternative<RefsUnresolved>(result)) {
            edits.emplace_back(core::CellRef{r, c}, std::nullopt);
          } else if (auto* text = std::get_if<std::string>(&result)) {
            model::CellFormula f = model::formula_from_text(*text);
            f.array = cell.formula->array;
            f.dynamic = cell.formula->dynamic;
            edits.emplace_back(core::CellRef{r, c}, std::move(f));
          }
        });
    if (edits.empty()) continue;
    model::Sheet& sheet = sheet_ptr.make_mut();
    for (auto& [at, formula] : edits) {
      const model::Cell* old = model::cell_store_get(sheet.cells, at.row, at.col);
      model::Cell cell = *old;
      if (formula) {
        cell.formula = model::share_formula(std::move(*formula));
      } else {
        cell.formula = {};
        unresolved = true;
      }
      model::cell_store_set(sheet.cells, at.row, at.col, std::move(cell));
    }
  }
  model::NameList names;
  for (const model::DefinedName& name : workbook.names) {
    RenumberResult result = renumber_external_refs(name.formula, map);
    if (std::holds_alternative<RefsUnresolved>(result)) {
      unresolved = true;
      continue;
    }
    model::DefinedName kept = name;
    if (auto* text = std::get_if<std::string>(&result)) kept.formula = std::move(*text);
    names.push_back(std::move(kept));
  }
  workbook.names = std::move(names);
  if (unresolved) notices.push_warning(std::string(kUnresolvedRefsNotice));
}

std::expected<WorkbookRead, XlsxReadError> import_xlsb(std::span<const std::uint8_t> bytes,
                                                       const ArrayFunctionRegistry& registry) {
  auto opened = vx::xlsx_open_package(bytes, vx::kDefaultReadLimits);
  if (!opened) return std::unexpected(std::move(opened.error()));
  vx::XlsxPackageReader& reader = *opened;
  if (!reader.content_types) return std::unexpected(xlsb_error("not a binary workbook"));
  if (auto ok = check_package_frame(reader); !ok) return std::unexpected(std::move(ok.error()));

  auto book = vx::xlsx_open_workbook(reader);
  if (!book) return std::unexpected(std::move(book.error()));
  auto rich_strings = vx::xlsx_read_shared_strings(reader);
  if (!rich_strings) return std::unexpected(std::move(rich_strings.error()));
  std::vector<base::SharedText> strings;
  strings.reserve(rich_strings->size());
  for (const vx::XlsxRichText& s : *rich_strings) strings.push_back(s.text);
  rich_strings->clear();
  rich_strings->shrink_to_fit();

  WorkbookRead read{model::new_workbook(), {}};
  model::Workbook& wb = read.workbook;
  wb.sheets.clear();
  wb.date_system = book->date1904 ? model::DateSystem::D1904 : model::DateSystem::D1900;
  vx::ReaderNotices notices;
  notices.push_warning(std::string(kXlsbImportNotice));

  const std::uint64_t string_count = reader.shared_string_count.value_or(strings.size());
  const vx::XlsbFormulaContext* context =
      reader.xlsb_formula_context ? &*reader.xlsb_formula_context : nullptr;
  XlsbSheetMap sheet_map;
  for (const vx::XlsxSheetEntry& entry : book->sheets) {
    using Tag = vx::XlsxSheetKind::Tag;
    if (entry.kind.tag == Tag::Other)
      return std::unexpected(xlsb_error("unknown sheet relationship type"));
    if (entry.kind.tag != Tag::Worksheet) {
      notices.push_warning(std::string(kSkippedSheetsNotice));
      sheet_map.emplace_back();
      continue;
    }
    if (auto problem = model::validate_sheet_name(wb.sheets, entry.name, std::nullopt))
      return std::unexpected(xlsb_error(*problem));
    if (entry.target && opc::opc_content_type_of(*reader.content_types, *entry.target) !=
                            std::optional<std::string>("application/vnd.ms-excel.worksheet"))
      return std::unexpected(xlsb_error("wrong worksheet content type"));
    model::Sheet sheet = model::new_sheet(entry.name);
    sheet.visibility = static_cast<model::SheetVisibility>(entry.state);
    if (!entry.target)
      return std::unexpected(invalid(fmt::format("sheet \"{}\" has no part", entry.name)));
    auto part =
        opc::opc_read_part(reader.package, *entry.target, reader.package.limits.max_part_bytes);
    if (!part) return std::unexpected(vx::xlsx_part_error_from_opc(std::move(part.error())));
    if (!*part) return std::unexpected(invalid(fmt::format("missing part {}", *entry.target)));
    ImportRowReceiver receiver{&strings, &notices, &sheet.cells};
    const vx::XlsbRowSink sink = [&](vx::XlsxRow&& row) -> std::expected<void, XlsxReadError> {
      store_import_row(receiver, std::move(row));
      return {};
    };
    auto sheet_read = vx::xlsb_read_worksheet(**part, string_count, context, reader.limits,
                                              reader.tally, reader.warnings, sink);
    if (!sheet_read) return std::unexpected(std::move(sheet_read.error()));
    for (const auto& m : sheet_read->worksheet.merges)
      sheet.merges.push_back(
          core::RangeRef{{std::min(m.start.row, m.end.row), std::min(m.start.col, m.end.col)},
                         {std::max(m.start.row, m.end.row), std::max(m.start.col, m.end.col)}});
    sheet_map.emplace_back(wb.sheets.size());
    wb.sheets.push_back(base::Arc<model::Sheet>::make(std::move(sheet)));
  }

  import_xlsb_defined_names(book->defined_names, sheet_map, wb);

  auto slots = vx::xlsx_read_external_links(reader, *book);
  if (!slots) return std::unexpected(std::move(slots.error()));
  std::vector<XlsbLinkInput> links;
  for (vx::XlsxExternalLinkSlot& slot : *slots) {
    XlsbLinkInput link;
    if (slot.state.kind == vx::XlsxExternalLinkState::Kind::Book && slot.state.book) {
      link.is_book = true;
      link.book = std::move(*slot.state.book);
    }
    links.push_back(std::move(link));
  }
  SynthesizedLinks synthesized = synthesize_external_link_parts(links, notices);
  if (synthesized.kept)
    wb.passthrough = base::Arc<model::PassthroughContent>::make(std::move(*synthesized.kept));
  if (synthesized.map) renumber_workbook_external_refs(wb, *synthesized.map, notices);

  for (const std::string& n : reader.warnings.items()) notices.push_warning_str(n);

  // Plain formulas of the file intersect where a newer formula would spill.
  std::vector<ArrayFormulaCells> formula_cells;
  for (auto& [index, positions] : sheet_formula_cells(wb.sheets, 0)) {
    ArrayFormulaCells list{index, {}};
    list.cells.reserve(positions.size());
    for (const auto& [row, col] : positions) list.cells.push_back(core::CellRef{row, col});
    formula_cells.push_back(std::move(list));
  }
  array_formula_on_read(wb, formula_cells, registry);

  if (wb.sheets.empty()) return std::unexpected(xlsb_error("no supported worksheets"));
  wb.active_sheet = 0;
  for (std::size_t i = 0; i < wb.sheets.size(); ++i)
    if (wb.sheets[i]->visibility == model::SheetVisibility::Visible) {
      wb.active_sheet = static_cast<std::uint32_t>(i);
      break;
    }
  read.notices = notices.items();
  return read;
}

}  // namespace tabulorix::xlsx
