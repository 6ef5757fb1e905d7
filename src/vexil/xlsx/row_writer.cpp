#include "vexil/xlsx/row_writer.h"

#include <array>

#include "base/decimal.h"
#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/escapes.h"

namespace vexil::xlsx {
namespace {

void append_unsigned(std::string& out, std::uint64_t v) {
  char buf[24];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  out.append(p, static_cast<std::size_t>(buf + sizeof buf - p));
}

void write_attr_unsigned(xml::XmlStartTag& tag, std::string_view name, std::uint64_t value) {
  std::string& out = tag.writer->output;
  out.push_back(' ');
  out.append(name);
  out.append("=\"");
  append_unsigned(out, value);
  out.push_back('"');
}

// Closes an open start tag as an empty element.
void close_empty(xml::XmlStartTag& tag) { tag.writer->output.append("/>"); }

struct CellText {
  std::string_view type;  // empty: no "t"
  bool has_text = false;
  std::string text;
};

CellText cell_text(const XlsxCellValue& value) {
  using V = XlsxCellValue;
  CellText out;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, V::Number>) {
          out.has_text = true;
          out.text = xlsx_number_to_text(v.value);
        } else if constexpr (std::is_same_v<T, V::SharedString>) {
          out.type = "s";
          out.has_text = true;
          append_unsigned(out.text, v.index);
        } else if constexpr (std::is_same_v<T, V::Text>) {
          out.type = "str";
          out.has_text = true;
          out.text = ooxml_encode_escapes(v.text.view());
        } else if constexpr (std::is_same_v<T, V::RichText>) {
          out.type = "inlineStr";
        } else if constexpr (std::is_same_v<T, V::Bool>) {
          out.type = "b";
          out.has_text = true;
          out.text.push_back(v.value ? '1' : '0');
        } else if constexpr (std::is_same_v<T, V::Error>) {
          out.type = "e";
          out.has_text = true;
          out.text = std::string(xlsx_error_literal(v.code));
        } else if constexpr (std::is_same_v<T, V::Date>) {
          out.type = "d";
          out.has_text = true;
          out.text = v.text;
        } else if constexpr (std::is_same_v<T, V::Unparsed>) {
          out.type = "str";
          out.has_text = true;
          out.text = ooxml_encode_escapes(v.text);
        }
      },
      value.value);
  return out;
}

void write_formula(xml::XmlWriter& writer, const XlsxFormula& f) {
  xml::XmlStartTag tag = xml::xml_start_element(writer, "f");
  switch (f.kind) {
    case XlsxFormulaKind::Shared:
      xml::xml_write_attr(tag, "t", "shared");
      break;
    case XlsxFormulaKind::Array:
      xml::xml_write_attr(tag, "t", "array");
      break;
    case XlsxFormulaKind::DataTable:
      xml::xml_write_attr(tag, "t", "dataTable");
      break;
    case XlsxFormulaKind::Normal:
      break;
  }
  if (f.range) xml::xml_write_attr(tag, "ref", sheetref::sheetref_range_a1(*f.range));
  if (f.shared_index) write_attr_unsigned(tag, "si", *f.shared_index);
  for (const auto& [name, value] : f.attributes)
    if (name != "t" && name != "si" && name != "ref" && xml::is_valid_xml_name(name))
      xml::xml_write_attr(tag, name, value);
  if (f.text.empty())
    close_empty(tag);
  else
    xml::xml_text_element(tag, f.text);
}

void write_cell(xml::XmlWriter& writer, const XlsxCell& cell) {
  const CellText value = cell_text(cell.value);
  const auto* rich = std::get_if<XlsxCellValue::RichText>(&cell.value.value);
  xml::XmlStartTag tag = xml::xml_start_element(writer, "c");
  std::string& out = writer.output;
  out.append(" r=\"");
  sheetref::sheetref_push_cell_a1(cell.row, cell.col, out);
  out.push_back('"');
  if (cell.style != 0) write_attr_unsigned(tag, "s", cell.style);
  if (!value.type.empty()) xml::xml_write_attr(tag, "t", value.type);
  if (cell.cell_metadata) write_attr_unsigned(tag, "cm", *cell.cell_metadata);
  if (cell.value_metadata) write_attr_unsigned(tag, "vm", *cell.value_metadata);
  if (cell.show_phonetic) xml::xml_write_attr(tag, "ph", "1");
  if (!rich && !cell.formula && !value.has_text) {
    close_empty(tag);
    return;
  }
  xml::xml_close_start_tag(tag);
  if (cell.formula) write_formula(writer, *cell.formula);
  if (rich) xml::xml_write_tree(writer, xlsx_build_rich_text(*rich->rich, "is"));
  if (value.has_text) {
    xml::XmlStartTag v = xml::xml_start_element(writer, "v");
    xml::xml_text_element(v, value.text);
  }
  xml::xml_end_element(writer);
}

}  // namespace

std::string_view xlsx_error_literal(std::uint8_t code) noexcept {
  static constexpr std::array<std::string_view, 14> kLiterals = {
      "#NULL!",        "#DIV/0!", "#VALUE!", "#REF!",     "#NAME?",   "#NUM!",  "#N/A",
      "#GETTING_DATA", "#SPILL!", "#CALC!",  "#BLOCKED!", "#PYTHON!", "#BUSY!", "#TIMEOUT!"};
  return code < kLiterals.size() ? kLiterals[code] : kLiterals[2];
}

void xml_write_attr_owned(xml::XmlStartTag& tag, std::string_view name, std::string value) {
  xml_write_attr_str(tag, name, value);
}
void xml_write_attr_text(xml::XmlStartTag& tag, std::string_view name, const std::string& value) {
  xml_write_attr_str(tag, name, value);
}
void xml_write_attr_str(xml::XmlStartTag& tag, std::string_view name, std::string_view value) {
  std::string& out = tag.writer->output;
  out.push_back(' ');
  out.append(name);
  out.append("=\"");
  xml::xml_escape_attr_into(out, value);
  out.push_back('"');
}
void xml_write_attr_u8(xml::XmlStartTag& tag, std::string_view name, std::uint8_t value) {
  write_attr_unsigned(tag, name, value);
}
void xml_write_attr_i32(xml::XmlStartTag& tag, std::string_view name, std::int32_t value) {
  xml_write_attr_str(tag, name, base::format_integer(value));
}
void xml_write_attr_u32(xml::XmlStartTag& tag, std::string_view name, std::uint32_t value) {
  write_attr_unsigned(tag, name, value);
}

void xlsx_write_row(xml::XmlWriter& writer, const XlsxRow& row) {
  xml::XmlStartTag tag = xml::xml_start_element(writer, "row");
  write_attr_unsigned(tag, "r", std::uint64_t{row.index} + 1);
  if (row.style) {
    write_attr_unsigned(tag, "s", *row.style);
    xml::xml_write_attr(tag, "customFormat", "1");
  }
  if (row.height) xml::xml_write_attr(tag, "ht", xlsx_number_to_text(*row.height));
  if (row.custom_height) xml::xml_write_attr(tag, "customHeight", "1");
  if (row.hidden) xml::xml_write_attr(tag, "hidden", "1");
  if (row.outline_level != 0) write_attr_unsigned(tag, "outlineLevel", row.outline_level);
  if (row.collapsed) xml::xml_write_attr(tag, "collapsed", "1");
  for (const auto& [name, value] : row.other_attributes)
    if (xml::is_valid_xml_name(name)) xml::xml_write_attr(tag, name, value);
  if (row.cells.empty()) {
    close_empty(tag);
    return;
  }
  xml::xml_close_start_tag(tag);
  for (const XlsxCell& cell : row.cells) write_cell(writer, cell);
  xml::xml_end_element(writer);
}

}  // namespace vexil::xlsx
