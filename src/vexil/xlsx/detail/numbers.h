#pragma once
// Number texts as the part readers read them.

#include <optional>
#include <string_view>

namespace vexil::xlsx::detail {

// An optional sign, digits with an optional point, an optional exponent; the nearest double.
// Overflow, "inf" and "nan" give nothing; underflow gives zero. No trimming.
std::optional<double> parse_decimal_float(std::string_view text) noexcept;
// The same after trimming Unicode white space.
std::optional<double> parse_trimmed_float(std::string_view text) noexcept;

}  // namespace vexil::xlsx::detail
