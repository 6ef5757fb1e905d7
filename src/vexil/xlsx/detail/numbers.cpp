#include "vexil/xlsx/detail/numbers.h"

#include "base/decimal.h"
#include "base/unicode.h"

namespace vexil::xlsx::detail {

std::optional<double> parse_decimal_float(std::string_view text) noexcept {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  }
  const auto parsed = base::parse_decimal(text);
  if (parsed) return negative ? -*parsed : *parsed;
  if (parsed.error() == base::DecimalError::Underflow) return negative ? -0.0 : 0.0;
  return std::nullopt;
}

std::optional<double> parse_trimmed_float(std::string_view text) noexcept {
  return parse_decimal_float(base::trim_white_space(text));
}

}  // namespace vexil::xlsx::detail
