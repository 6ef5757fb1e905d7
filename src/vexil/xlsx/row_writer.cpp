#include "vexil/xlsx/row_writer.h"

#include <variant>

#include "base/decimal.h"
#include "base/file_tables.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/escapes.h"
#include "vexil/xlsx/rich_text.h"

namespace vexil::xlsx {

namespace {

using Value = XlsxCellValue;

// The writer has no "empty element" call: the start tag is still open, so "/>" ends it.
void close_empty(xml::XmlStartTag& tag) {
  tag.writer->output.append("/>");
  if (tag.writer->indent) tag.writer->output.push_back('\n');
}

struct TypedText {
  std::string_view type;  // empty: no "t"
  std::optional<std::string> text;
};

TypedText value_text(const Value& value) {
  struct Visitor {
    TypedText operator()(const Value::Empty&) const { return {}; }
    TypedText operator()(const Value::Number& n) const {
      return {"", xlsx_number_to_text(n.value)};
    }
    TypedText operator()(const Value::SharedString& s) const {
      return {"s", base::format_unsigned(s.index)};
    }
    TypedText operator()(const Value::Text& t) const {
      return {"str", ooxml_encode_escapes(t.text.view())};
    }
    TypedText operator()(const Value::RichText&) const { return {"inlineStr", std::nullopt}; }
    TypedText operator()(const Value::Bool& b) const {
      return {"b", std::string(b.value ? "1" : "0")};
    }
    TypedText operator()(const Value::Error& e) const {
      // Codes past the table never come from a reader; they read back as #N/A.
      const std::size_t code = e.code < base::kFileErrorLiterals.size() ? e.code : 6;
      return {"e", std::string(base::kFileErrorLiterals[code])};
    }
    TypedText operator()(const Value::Date& d) const { return {"d", d.text}; }
    TypedText operator()(const Value::Unparsed& u) const {
      return {"str", ooxml_encode_escapes(u.text)};
    }
  };
  return std::visit(Visitor{}, value.value);
}

void write_formula(xml::XmlWriter& writer, const XlsxFormula& formula) {
  xml::XmlStartTag tag = xml::xml_start_element(writer, "f");
  switch (formula.kind) {
    case XlsxFormulaKind::Normal:
      break;
    case XlsxFormulaKind::Shared:
      xml_write_attr_str(tag, "t", "shared");
      break;
    case XlsxFormulaKind::Array:
      xml_write_attr_str(tag, "t", "array");
      break;
    case XlsxFormulaKind::DataTable:
      xml_write_attr_str(tag, "t", "dataTable");
      break;
  }
  if (formula.range) xml_write_attr_owned(tag, "ref", sheetref::sheetref_range_a1(*formula.range));
  if (formula.shared_index) xml_write_attr_u32(tag, "si", *formula.shared_index);
  for (const auto& [name, value] : formula.attributes) {
    if (name == "t" || name == "si" || name == "ref" || !xml::is_valid_xml_name(name)) continue;
    xml_write_attr_text(tag, name, value);
  }
  if (formula.text.empty())
    close_empty(tag);
  else
    xml::xml_text_element(tag, formula.text);
}

void write_cell(xml::XmlWriter& writer, const XlsxCell& cell, std::string& scratch) {
  const TypedText typed = value_text(cell.value);
  const bool rich = std::holds_alternative<Value::RichText>(cell.value.value);
  xml::XmlStartTag tag = xml::xml_start_element(writer, "c");
  scratch.clear();
  sheetref::sheetref_push_cell_a1(cell.row, cell.col, scratch);
  xml_write_attr_str(tag, "r", scratch);
  if (cell.style != 0) xml_write_attr_u32(tag, "s", cell.style);
  if (!typed.type.empty()) xml_write_attr_str(tag, "t", typed.type);
  if (cell.cell_metadata) xml_write_attr_u32(tag, "cm", *cell.cell_metadata);
  if (cell.value_metadata) xml_write_attr_u32(tag, "vm", *cell.value_metadata);
  if (cell.show_phonetic) xml_write_attr_str(tag, "ph", "1");
  if (!rich && !cell.formula && !typed.text) {
    close_empty(tag);
    return;
  }
  xml::xml_close_start_tag(tag);
  if (cell.formula) write_formula(writer, *cell.formula);
  if (rich) {
    const auto& value = std::get<Value::RichText>(cell.value.value);
    xml::xml_write_tree(writer, xlsx_build_rich_text(*value.rich, "is"));
  }
  if (typed.text) {
    xml::XmlStartTag v = xml::xml_start_element(writer, "v");
    xml::xml_text_element(v, *typed.text);
  }
  xml::xml_end_element(writer);
}

}  // namespace

void xml_write_attr_owned(xml::XmlStartTag& tag, std::string_view name, std::string value) {
  xml::xml_write_attr(tag, name, std::string_view(value));
}
void xml_write_attr_text(xml::XmlStartTag& tag, std::string_view name, const std::string& value) {
  xml::xml_write_attr(tag, name, std::string_view(value));
}
void xml_write_attr_str(xml::XmlStartTag& tag, std::string_view name, std::string_view value) {
  xml::xml_write_attr(tag, name, value);
}
void xml_write_attr_u8(xml::XmlStartTag& tag, std::string_view name, std::uint8_t value) {
  xml::xml_write_attr(tag, name, static_cast<std::uint32_t>(value));
}
void xml_write_attr_i32(xml::XmlStartTag& tag, std::string_view name, std::int32_t value) {
  xml::xml_write_attr(tag, name, value);
}
void xml_write_attr_u32(xml::XmlStartTag& tag, std::string_view name, std::uint32_t value) {
  xml::xml_write_attr(tag, name, value);
}

void xlsx_write_row(xml::XmlWriter& writer, const XlsxRow& row) {
  xml::XmlStartTag tag = xml::xml_start_element(writer, "row");
  xml_write_attr_u32(tag, "r", row.index + 1);
  if (row.style) {
    xml_write_attr_u32(tag, "s", *row.style);
    xml_write_attr_str(tag, "customFormat", "1");
  }
  if (row.height) xml_write_attr_owned(tag, "ht", xlsx_number_to_text(*row.height));
  if (row.custom_height) xml_write_attr_str(tag, "customHeight", "1");
  if (row.hidden) xml_write_attr_str(tag, "hidden", "1");
  if (row.outline_level != 0) xml_write_attr_u8(tag, "outlineLevel", row.outline_level);
  if (row.collapsed) xml_write_attr_str(tag, "collapsed", "1");
  for (const auto& [name, value] : row.other_attributes)
    if (xml::is_valid_xml_name(name)) xml_write_attr_text(tag, name, value);
  if (row.cells.empty()) {
    close_empty(tag);
    return;
  }
  xml::xml_close_start_tag(tag);
  std::string scratch;
  for (const XlsxCell& cell : row.cells) write_cell(writer, cell, scratch);
  xml::xml_end_element(writer);
}

}  // namespace vexil::xlsx
