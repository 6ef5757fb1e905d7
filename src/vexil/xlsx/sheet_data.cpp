#include "vexil/xlsx/sheet_data.h"

#include "base/unicode.h"
#include "vexil/sheetref/file_codes.h"
#include "vexil/xlsx/detail/numbers.h"
#include "vexil/xlsx/escapes.h"
#include "vexil/xml/access.h"

namespace vexil::xlsx {
namespace {

using xml::XmlElement;
using V = XlsxCellValue;

constexpr std::uint32_t kMaxOutlineLevel = 7;
// "#VALUE!": what an unknown error text reads as.
constexpr std::uint8_t kValueErrorCode = 2;

V read_value(const XmlElement& c) {
  const XmlElement* v = xml::xml_child(c, "v");
  const std::string_view type = xml::xml_attr(c, "t").value_or("n");
  if (type == "inlineStr") {
    if (const XmlElement* is = xml::xml_child(c, "is"))
      return V{V::RichText{base::Arc<XlsxRichText>::make(xlsx_read_rich_text(*is))}};
    if (!v) return V{};
    return V{V::Text{base::SharedText::from(ooxml_decode_escapes(xml::xml_text(*v).view()))}};
  }
  if (!v) return V{};
  const xml::XmlTextRef raw = xml::xml_text(*v);
  if (type == "str") return V{V::Text{base::SharedText::from(ooxml_decode_escapes(raw.view()))}};
  const std::string_view text = base::trim_white_space(raw.view());
  if (type == "b") return V{V::Bool{text == "1" || text == "true" || text == "TRUE"}};
  if (type == "e") {
    const std::uint8_t code = sheetref::sheetref_error_code(text);
    return V{V::Error{code == sheetref::kNoErrorCode ? kValueErrorCode : code}};
  }
  if (type == "d") return text.empty() ? V{} : V{V::Date{std::string(text)}};
  if (type == "s") {
    if (const auto index = xml::parse_xml_u32(text)) return V{V::SharedString{*index}};
    return V{V::Unparsed{std::string(text)}};
  }
  if (text.empty()) return V{};
  if (const auto number = detail::parse_decimal_float(text)) return V{V::Number{*number + 0.0}};
  return V{V::Unparsed{std::string(text)}};
}

XlsxFormula read_formula(const XmlElement& f) {
  XlsxFormula formula;
  const auto type = xml::xml_attr(f, "t");
  if (type == "shared")
    formula.kind = XlsxFormulaKind::Shared;
  else if (type == "array")
    formula.kind = XlsxFormulaKind::Array;
  else if (type == "dataTable")
    formula.kind = XlsxFormulaKind::DataTable;
  formula.text = std::string(base::trim_white_space(xml::xml_text(f).view()));
  formula.shared_index = xml::xml_attr_u32(f, "si");
  if (const auto ref = xml::xml_attr(f, "ref"))
    formula.range = sheetref::sheetref_parse_range(*ref);
  for (const auto& a : f.attributes) formula.attributes.emplace_back(a.name, a.value);
  return formula;
}

bool is_modelled_row_attribute(std::string_view name) {
  return name == "r" || name == "s" || name == "ht" || name == "spans" || name == "hidden" ||
         name == "collapsed" || name == "customHeight" || name == "outlineLevel" ||
         name == "customFormat";
}

}  // namespace

std::optional<XlsxRow> xlsx_read_sheet_data(XlsxSheetDataTally& tally, const XmlElement& row) {
  ++tally.rows_read;
  std::uint32_t index = tally.next_row;
  if (const auto r = xml::xml_attr_u32(row, "r")) index = *r - 1u;
  if (index >= sheetref::kGridRows) {
    ++tally.dropped_rows_and_cells;
    for (const auto& node : row.children)
      if (const XmlElement* child = node.element(); child && child->name == "c")
        ++tally.dropped_cells;
    return std::nullopt;
  }
  tally.next_row = index + 1;

  XlsxRow out;
  out.index = index;
  if (const auto ht = xml::xml_attr(row, "ht")) out.height = detail::parse_trimmed_float(*ht);
  out.custom_height = xml::xml_attr_bool(row, "customHeight", false);
  out.hidden = xml::xml_attr_bool(row, "hidden", false);
  out.collapsed = xml::xml_attr_bool(row, "collapsed", false);
  if (const auto level = xml::xml_attr_u32(row, "outlineLevel"))
    out.outline_level = static_cast<std::uint8_t>(std::min(*level, kMaxOutlineLevel));
  if (xml::xml_attr_bool(row, "customFormat", false)) out.style = xml::xml_attr_u32(row, "s");
  for (const auto& a : row.attributes)
    if (!is_modelled_row_attribute(a.name)) out.other_attributes.emplace_back(a.name, a.value);

  std::uint32_t column = 0;
  for (const auto& node : row.children) {
    const XmlElement* c = node.element();
    if (!c || c->name != "c") continue;
    XlsxCell cell;
    if (const auto ref = xml::xml_attr(*c, "r")) {
      const auto parsed = sheetref::sheetref_parse_cell_prefix(base::trim_white_space(*ref));
      if (!parsed || !parsed->rest.empty()) {
        ++tally.dropped_rows_and_cells;
        ++tally.dropped_cells;
        continue;
      }
      cell.row = parsed->row;
      cell.col = parsed->col;
    } else {
      if (column >= sheetref::kGridCols) {
        ++tally.dropped_rows_and_cells;
        ++tally.dropped_cells;
        continue;
      }
      cell.row = index;
      cell.col = column;
    }
    cell.value = read_value(*c);
    if (const XmlElement* f = xml::xml_child(*c, "f")) cell.formula = read_formula(*f);
    cell.style = xml::xml_attr_u32(*c, "s").value_or(0);
    cell.value_metadata = xml::xml_attr_u32(*c, "vm");
    cell.cell_metadata = xml::xml_attr_u32(*c, "cm");
    cell.show_phonetic = xml::xml_attr_bool(*c, "ph", false);
    column = cell.col + 1;
    out.cells.push_back(std::move(cell));
  }
  return out;
}

}  // namespace vexil::xlsx
