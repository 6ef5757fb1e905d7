#pragma once
// Float <-> decimal text: the only place that calls std::to_chars / std::from_chars. It smooths
// their quirks so callers get one behaviour: "inf"/"nan" and a leading "+" are refused, and a
// result out of range is reported as overflow or underflow, never as a silently clamped value.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace base {

enum class DecimalError : std::uint8_t {
  Invalid,    // not a decimal number
  Overflow,   // magnitude too large for a double
  Underflow,  // non-zero but too small for a double (callers usually read it as 0)
};

// Reads the whole text as  -?digits[.digits][(e|E)[+-]digits]  (".5" and "5." are accepted).
std::expected<double, DecimalError> parse_decimal(std::string_view text) noexcept;
// The same for a single-precision number.
std::expected<float, DecimalError> parse_decimal_f32(std::string_view text) noexcept;

// Shortest text that reads back to the same double, in the library's general, fixed or
// scientific layout ("1e+20", "0.001", "1.5e-07"). Infinities and NaN give "inf", "-inf", "nan".
enum class FloatLayout : std::uint8_t { General, Fixed, Scientific };
std::string format_shortest(double x, FloatLayout layout = FloatLayout::General);
std::string format_shortest_f32(float x, FloatLayout layout = FloatLayout::General);
// With a given number of digits after the point (Fixed, Scientific) or significant digits (General).
std::string format_precision(double x, FloatLayout layout, int precision);

// The magnitude of a finite double as decimal digits: |x| = d1.d2...dn * 10^exponent, with no
// leading or trailing zeros (zero has digits "0" and exponent 0).
struct DecimalDigits {
  char digits[32];
  int count = 0;
  int exponent = 0;
  std::string_view view() const noexcept { return {digits, static_cast<std::size_t>(count)}; }
};
// Shortest round-trip digits of |x|; x must be finite.
DecimalDigits shortest_digits(double x) noexcept;
// |x| correctly rounded to `significant` digits (1..17), trailing zeros removed; x finite.
DecimalDigits rounded_digits(double x, int significant) noexcept;

// Integer text without locale or allocation surprises.
std::string format_integer(std::int64_t v);
std::string format_unsigned(std::uint64_t v);

}  // namespace base
