#pragma once
// Streams sheet data: one "row" element with its cells straight into the writer's output; only
// an inline rich string becomes a small tree.

#include <cstdint>
#include <string>
#include <string_view>

#include "vexil/xlsx/sheet_data.h"
#include "vexil/xml/write.h"

namespace vexil::xlsx {

// Start-tag attribute writers: a space, the name, and the value escaped in double quotes. They
// neither check the name nor look for repeats.
void xml_write_attr_owned(xml::XmlStartTag& tag, std::string_view name, std::string value);
void xml_write_attr_text(xml::XmlStartTag& tag, std::string_view name, const std::string& value);
void xml_write_attr_str(xml::XmlStartTag& tag, std::string_view name, std::string_view value);
void xml_write_attr_u8(xml::XmlStartTag& tag, std::string_view name, std::uint8_t value);
void xml_write_attr_i32(xml::XmlStartTag& tag, std::string_view name, std::int32_t value);
void xml_write_attr_u32(xml::XmlStartTag& tag, std::string_view name, std::uint32_t value);

// The literal of a file error code; "#VALUE!" for codes outside the table.
std::string_view xlsx_error_literal(std::uint8_t code) noexcept;

void xlsx_write_row(xml::XmlWriter& writer, const XlsxRow& row);

}  // namespace vexil::xlsx
