#pragma once
// Attribute setters for built elements (replace in place, else append: a name never repeats),
// child helpers, and the texts of numbers and ranges in attribute values.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil/sheetref/sheetref.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

using AttributePairs = std::vector<std::pair<std::string, std::string>>;

void xml_set_attr(xml::XmlElement& element, std::string_view name, std::string_view value);
void xml_set_attr_owned(xml::XmlElement& element, std::string_view name, std::string value);
void xml_set_attr_ref(xml::XmlElement& element, std::string_view name, const std::string& value);
void xml_set_attr_string(xml::XmlElement& element, std::string_view name, std::string_view value);
void xml_set_attr_u32(xml::XmlElement& element, std::string_view name, std::uint32_t value);
void xml_set_attr_u32_display(xml::XmlElement& element, std::string_view name, std::uint32_t value);
void xml_set_attr_usize(xml::XmlElement& element, std::string_view name, std::uint64_t value);
void xml_set_attr_i32(xml::XmlElement& element, std::string_view name, std::int32_t value);

xml::XmlElement xml_with_attr_owned(xml::XmlElement element, std::string_view name,
                                    std::string value);
xml::XmlElement xml_with_attr_ref(xml::XmlElement element, std::string_view name,
                                  std::string_view value);
xml::XmlElement xml_with_attr_u32(xml::XmlElement element, std::string_view name,
                                  std::uint32_t value);
xml::XmlElement xml_with_attr_u16(xml::XmlElement element, std::string_view name,
                                  std::uint16_t value);
// Decimal with "-" before negative values; the display form goes through text formatting.
xml::XmlElement xml_with_attr_i64(xml::XmlElement element, std::string_view name,
                                  std::int64_t value);
xml::XmlElement xml_with_attr_i64_display(xml::XmlElement element, std::string_view name,
                                          std::int64_t value);
xml::XmlElement xml_with_text_child(xml::XmlElement element, std::string_view text);

// Appends the kept pairs after the modelled attributes, without looking for repeats.
void xlsx_append_other_attributes(xml::XmlElement& element, const AttributePairs& pairs);
void xml_append_element_copies(xml::XmlElement& element, std::span<const xml::XmlElement> elements);

// "3", "2.5", "9E-5", "1E20", "1000000000000000.0"; non-finite values give "0".
std::string xlsx_number_to_text(double x);
// The same text appended to `out`.
void xlsx_append_number_text(std::string& out, double x);
// "3:5" for whole rows, "B:D" for whole columns, else the A1 form.
std::string xlsx_range_text(const sheetref::RangeRef& range);

}  // namespace vexil::xlsx
