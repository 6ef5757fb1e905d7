#pragma once
// How the chart reader walks element trees: element names compare by local name (the part after
// the last ':'), byte for byte; only element children count; the first child of a name wins.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vexil/xml/tree.h"

namespace vexil::chart_xml {

using xml::XmlElement;

std::string_view local_name(std::string_view qualified) noexcept;
bool has_local_name(const XmlElement& element, std::string_view name) noexcept;

// The first child element of that local name, or null.
const XmlElement* find_child(const XmlElement* element, std::string_view name) noexcept;
// The first element below (not including) `element` in pre-order with that local name, or null.
// Iterative, so deep trees are safe.
const XmlElement* find_descendant(const XmlElement* element, std::string_view name);
// Whether the element has any child element.
bool has_child_elements(const XmlElement& element) noexcept;

// Calls f(child) for each child element in document order.
template <typename F>
void for_each_child(const XmlElement& element, F&& f) {
  for (const auto& node : element.children)
    if (const XmlElement* child = node.element()) f(*child);
}

// The `name` attribute by local name.
std::optional<std::string_view> attr(const XmlElement* element, std::string_view name) noexcept;
// The `val` attribute of the first child of that local name.
std::optional<std::string_view> child_val(const XmlElement* element,
                                          std::string_view child_name) noexcept;

// The text without control characters below U+0020 (tab, line feed and carriage return stay) and
// without U+FFFE and U+FFFF, cut after max_chars kept characters.
std::string strip_control_chars(std::string_view text, std::size_t max_chars);

}  // namespace vexil::chart_xml
