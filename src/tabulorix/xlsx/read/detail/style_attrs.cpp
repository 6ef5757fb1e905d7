#include "tabulorix/xlsx/read/detail/style_attrs.h"

#include <cmath>

#include "base/decimal.h"
#include "base/unicode.h"
#include "vexil/xml/access.h"

namespace tabulorix::xlsx::detail {

bool style_name_is(std::string_view qualified, std::string_view local) noexcept {
  return vexil::xml::xml_local_name_eq(local, qualified);
}

const vexil::xml::XmlElement* style_child(const vexil::xml::XmlElement& element,
                                          std::string_view name) noexcept {
  for (const auto& node : element.children)
    if (const auto* child = node.element(); child && style_name_is(child->name, name)) return child;
  return nullptr;
}

std::optional<std::string_view> style_attr(const vexil::xml::XmlElement& element,
                                           std::string_view name) noexcept {
  for (const auto& a : element.attributes)
    if (style_name_is(a.name, name)) return std::string_view(a.value);
  return std::nullopt;
}

std::optional<bool> style_attr_bool(const vexil::xml::XmlElement& element,
                                    std::string_view name) noexcept {
  const auto v = style_attr(element, name);
  return v ? vexil::xml::parse_xml_bool(*v) : std::nullopt;
}

std::optional<std::uint32_t> style_attr_u32(const vexil::xml::XmlElement& element,
                                            std::string_view name) noexcept {
  const auto v = style_attr(element, name);
  return v ? vexil::xml::parse_xml_u32(*v) : std::nullopt;
}

std::optional<std::int64_t> style_attr_i64(const vexil::xml::XmlElement& element,
                                           std::string_view name) noexcept {
  const auto v = style_attr(element, name);
  return v ? vexil::xml::parse_xml_i64(*v) : std::nullopt;
}

std::optional<double> style_attr_number(const vexil::xml::XmlElement& element,
                                        std::string_view name) noexcept {
  const auto v = style_attr(element, name);
  if (!v) return std::nullopt;
  const auto parsed = base::parse_decimal(base::trim_white_space(*v));
  if (parsed) return std::isfinite(*parsed) ? std::optional<double>(*parsed) : std::nullopt;
  // A value too small for a double is still a number, and reads as zero.
  if (parsed.error() == base::DecimalError::Underflow) return 0.0;
  return std::nullopt;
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
