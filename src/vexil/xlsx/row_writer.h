#pragma once
// Streams the sheet data of a worksheet part: one "row" element per XlsxRow with its "c"
// children, written straight into the writer's output (only an inline rich string becomes a
// small tree). The start-tag attribute writers append `name="value"` to an open start tag without
// checking the name or looking for repeats.

#include <cstdint>
#include <string>
#include <string_view>

#include "vexil/xlsx/sheet_data.h"
#include "vexil/xml/write.h"

namespace vexil::xlsx {

void xml_write_attr_owned(xml::XmlStartTag& tag, std::string_view name, std::string value);
void xml_write_attr_text(xml::XmlStartTag& tag, std::string_view name, const std::string& value);
void xml_write_attr_str(xml::XmlStartTag& tag, std::string_view name, std::string_view value);
void xml_write_attr_u8(xml::XmlStartTag& tag, std::string_view name, std::uint8_t value);
void xml_write_attr_i32(xml::XmlStartTag& tag, std::string_view name, std::int32_t value);
void xml_write_attr_u32(xml::XmlStartTag& tag, std::string_view name, std::uint32_t value);

// Appends one row element; a row without cells is closed with "/>".
void xlsx_write_row(xml::XmlWriter& writer, const XlsxRow& row);

}  // namespace vexil::xlsx
