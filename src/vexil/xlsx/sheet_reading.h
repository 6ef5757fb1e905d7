#pragma once
// Reading rules shared by the worksheet element readers: first attribute of a name, values in
// their text, u32, i32, f64 and bool forms (absent when unreadable), the attributes and children
// a record does not model, and sqref lists. These readers never fail and never warn.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

using NameList = std::initializer_list<std::string_view>;

// Every attribute in document order except "ref", "count", "sqref" and the known names.
AttributePairs xlsx_collect_other_attributes(const xml::XmlElement& element, NameList known);
// Copies of every child element whose name is not in `names`, in document order.
std::vector<xml::XmlElement> xlsx_collect_other_children(const xml::XmlElement& element,
                                                         NameList names);
// Ranges separated by runs of Unicode white space; unparsable tokens are skipped.
std::vector<sheetref::RangeRef> xlsx_parse_sqref(std::string_view text);
// The text (direct text and CDATA, untrimmed) of every child element named `name`.
std::vector<std::string> xlsx_child_texts(const xml::XmlElement& element, std::string_view name);

// Attribute values in their forms; absent when missing or unreadable.
std::optional<std::string> xlsx_attr_text(const xml::XmlElement& element, std::string_view name);
std::optional<std::uint32_t> xlsx_attr_u32(const xml::XmlElement& element, std::string_view name);
std::optional<std::int32_t> xlsx_attr_i32(const xml::XmlElement& element, std::string_view name);
// Finite values only.
std::optional<double> xlsx_attr_f64(const xml::XmlElement& element, std::string_view name);
std::optional<bool> xlsx_attr_bool(const xml::XmlElement& element, std::string_view name);
// A bool whose absence reads as false.
bool xlsx_attr_flag(const xml::XmlElement& element, std::string_view name);
// Calls `f` on every child element named `name`, in document order.
template <typename F>
void xlsx_for_each_child(const xml::XmlElement& element, std::string_view name, F&& f) {
  for (const auto& node : element.children) {
    const xml::XmlElement* child = node.element();
    if (child && child->name == name) f(*child);
  }
}

// A copy of the first child element named `name`.
std::optional<xml::XmlElement> xlsx_child_copy(const xml::XmlElement& element,
                                               std::string_view name);

}  // namespace vexil::xlsx
