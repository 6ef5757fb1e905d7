#pragma once
// Element and attribute lookups shared by the styles, theme and feature-bag readers. Names are
// compared by local name, so any namespace prefix a parser kept is accepted; the first child or
// attribute of a name counts. Values that do not read count as absent.

#include <cstdint>
#include <optional>
#include <string_view>

#include "vexil/xml/tree.h"

namespace tabulorix::xlsx::detail {

const vexil::xml::XmlElement* style_child(const vexil::xml::XmlElement& element,
                                          std::string_view name) noexcept;
// The value as written, untrimmed.
std::optional<std::string_view> style_attr(const vexil::xml::XmlElement& element,
                                           std::string_view name) noexcept;
// Trimmed; "1" "t" "true" "on" / "0" "f" "false" "off".
std::optional<bool> style_attr_bool(const vexil::xml::XmlElement& element,
                                    std::string_view name) noexcept;
// Trimmed; an optional "+" and decimal digits fitting in 32 bits.
std::optional<std::uint32_t> style_attr_u32(const vexil::xml::XmlElement& element,
                                            std::string_view name) noexcept;
// Trimmed; an optional sign and decimal digits fitting in 64 bits.
std::optional<std::int64_t> style_attr_i64(const vexil::xml::XmlElement& element,
                                           std::string_view name) noexcept;
// Trimmed; a finite decimal number.
std::optional<double> style_attr_number(const vexil::xml::XmlElement& element,
                                        std::string_view name) noexcept;
// Trimmed, an optional "+", then hexadecimal digits fitting in 32 bits.
std::optional<std::uint32_t> parse_hex_u32(std::string_view text) noexcept;

// Calls `f(child)` for every child element of that local name, in document order.
template <class F>
void for_each_style_child(const vexil::xml::XmlElement& element, std::string_view name, F&& f);

bool style_name_is(std::string_view qualified, std::string_view local) noexcept;

template <class F>
void for_each_style_child(const vexil::xml::XmlElement& element, std::string_view name, F&& f) {
  for (const auto& node : element.children)
    if (const auto* child = node.element(); child && style_name_is(child->name, name)) f(*child);
}

}  // namespace tabulorix::xlsx::detail
