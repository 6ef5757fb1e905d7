#pragma once
// Readers the styles and theme parts need beyond the shared attribute readers.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tabulorix/xlsx/read/part_xml.h"

namespace tabulorix::xlsx::detail {

// Trimmed; a finite decimal number with an optional sign (one too small for a double reads as 0).
std::optional<double> attr_number(const XlsxElement& element, std::string_view name);
// Trimmed, an optional "+", then hexadecimal digits fitting in 32 bits.
std::optional<std::uint32_t> parse_hex_u32(std::string_view text) noexcept;

// Calls `f(child)` for every child of that name, in document order.
template <class F>
void for_each_child(const XlsxElement& element, std::string_view name, F&& f) {
  for (const XlsxElement& child : element.children)
    if (child.name == name) f(child);
}

}  // namespace tabulorix::xlsx::detail
