#include "tabulorix/xlsx/read/detail/style_attrs.h"

#include <cmath>

#include "base/unicode.h"
#include "vexil/xlsx/detail/numbers.h"

namespace tabulorix::xlsx::detail {

std::optional<double> attr_number(const XlsxElement& element, std::string_view name) {
  const auto v = xml_attr(element, name);
  if (!v) return std::nullopt;
  // A sign is allowed ("+14"); a value too small for a double still reads, as zero.
  const auto parsed = vexil::xlsx::detail::parse_trimmed_float(*v);
  return parsed && std::isfinite(*parsed) ? parsed : std::nullopt;
}

std::optional<std::uint32_t> parse_hex_u32(std::string_view text) noexcept {
  text = base::trim_white_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9')
      digit = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = unsigned(c - 'A' + 10);
    else
      return std::nullopt;
    v = v * 16 + digit;
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace tabulorix::xlsx::detail
