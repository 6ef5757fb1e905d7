#pragma once
// The number forms of chart part attributes. Each reader names the form it uses; none fails
// loudly: a text that does not parse gives the form's fallback.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vexil::chart_xml {

// Trimmed, optional sign, digits, fraction, exponent; finite only.
std::optional<double> parse_decimal_form(std::string_view text) noexcept;
// Trimmed signed 64-bit integer; else a finite decimal clamped to +-9e18 and truncated.
std::optional<std::int64_t> parse_integer_or_decimal(std::string_view text) noexcept;
// Trimmed; "50%" / "50 %" is 0.5 (per cent), "50000" is 0.5 (thousandths of a per cent); 0 on
// failure.
double parse_percent_or_thousandths(std::string_view text) noexcept;
// Untrimmed; inf, infinity and nan in any case are accepted, so the result may not be finite.
std::optional<double> parse_raw_decimal(std::string_view text) noexcept;
// The integer-or-decimal form clamped to [0, 4294967295].
std::optional<std::uint32_t> parse_count(std::string_view text) noexcept;
// As written: optional '+', then at least one decimal digit, fitting 16 or 32 bits.
std::optional<std::uint16_t> parse_strict_u16(std::string_view text) noexcept;
std::optional<std::uint32_t> parse_strict_u32(std::string_view text) noexcept;

// Optional-text conveniences: an absent text is an absent number.
inline std::optional<double> raw_decimal(std::optional<std::string_view> text) noexcept {
  return text ? parse_raw_decimal(*text) : std::nullopt;
}
inline std::optional<std::uint32_t> count(std::optional<std::string_view> text) noexcept {
  return text ? parse_count(*text) : std::nullopt;
}
// The boolean form: parse_xml_bool, an absent or unaccepted text is absent.
std::optional<bool> boolean(std::optional<std::string_view> text) noexcept;

}  // namespace vexil::chart_xml
