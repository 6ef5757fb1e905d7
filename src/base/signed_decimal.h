#pragma once

#include <optional>
#include <string_view>

#include "base/decimal.h"

namespace base {

// A number as text files write it: one optional sign, then what `parse_decimal` reads; finite
// only. A value too small for a double reads as zero of that sign, as the file readers want.
inline std::optional<double> parse_signed_decimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  const auto parsed = parse_decimal(s);
  double v = 0;
  if (parsed)
    v = *parsed;
  else if (parsed.error() != DecimalError::Underflow)
    return std::nullopt;
  return negative ? -v : v;
}

}  // namespace base
