#include "base/decimal.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace base {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks the grammar and returns the decimal exponent of the first non-zero digit (for telling
// overflow from underflow), or false when the text is not a decimal number.
bool check_grammar(std::string_view s, long long& lead_exp, bool& all_zero) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  std::size_t int_start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  std::size_t int_digits = i - int_start;
  std::size_t frac_start = i, frac_digits = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    frac_start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    frac_digits = i - frac_start;
  }
  if (int_digits + frac_digits == 0) return false;
  long long exp = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    std::size_t es = i;
    while (i < s.size() && is_digit(s[i])) {
      if (exp < 1'000'000'000) exp = exp * 10 + (s[i] - '0');
      ++i;
    }
    if (i == es) return false;
    if (neg) exp = -exp;
  }
  if (i != s.size()) return false;
  // Position of the first non-zero digit relative to the point.
  all_zero = true;
  for (std::size_t k = 0; k < int_digits; ++k) {
    if (s[int_start + k] != '0') {
      lead_exp = static_cast<long long>(int_digits - k) - 1 + exp;
      all_zero = false;
      return true;
    }
  }
  for (std::size_t k = 0; k < frac_digits; ++k) {
    if (s[frac_start + k] != '0') {
      lead_exp = -static_cast<long long>(k) - 1 + exp;
      all_zero = false;
      return true;
    }
  }
  return true;
}

template <class F>
std::expected<F, DecimalError> parse_impl(std::string_view text) noexcept {
  long long lead_exp = 0;
  bool all_zero = true;
  if (!check_grammar(text, lead_exp, all_zero)) return std::unexpected(DecimalError::Invalid);
  F v{};
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (all_zero) return text.starts_with('-') ? F(-0.0) : F(0.0);
    return std::unexpected(lead_exp < 0 ? DecimalError::Underflow : DecimalError::Overflow);
  }
  if (r.ec != std::errc() || r.ptr != text.data() + text.size())
    return std::unexpected(DecimalError::Invalid);
  if (std::isinf(v)) return std::unexpected(DecimalError::Overflow);
  return v;
}

std::chars_format to_fmt(FloatLayout l) {
  switch (l) {
    case FloatLayout::Fixed: return std::chars_format::fixed;
    case FloatLayout::Scientific: return std::chars_format::scientific;
    default: return std::chars_format::general;
  }
}

template <class F>
std::string shortest_impl(F x, FloatLayout layout) {
  char buf[400];
  auto r = layout == FloatLayout::General ? std::to_chars(buf, buf + sizeof buf, x)
                                          : std::to_chars(buf, buf + sizeof buf, x, to_fmt(layout));
  return std::string(buf, r.ptr);
}

}  // namespace

std::expected<double, DecimalError> parse_decimal(std::string_view text) noexcept {
  return parse_impl<double>(text);
}

std::expected<float, DecimalError> parse_decimal_f32(std::string_view text) noexcept {
  return parse_impl<float>(text);
}

std::string format_shortest(double x, FloatLayout layout) { return shortest_impl(x, layout); }
std::string format_shortest_f32(float x, FloatLayout layout) { return shortest_impl(x, layout); }

std::string format_precision(double x, FloatLayout layout, int precision) {
  char buf[1200];
  auto r = std::to_chars(buf, buf + sizeof buf, x, to_fmt(layout), precision);
  if (r.ec != std::errc()) return {};
  return std::string(buf, r.ptr);
}

namespace {
DecimalDigits digits_from_scientific(const char* b, const char* e) {
  // b..e is "d[.ddd]e[+-]xx" with no sign.
  DecimalDigits out;
  const char* p = b;
  while (p < e && *p != 'e') {
    if (*p != '.' && out.count < 32) out.digits[out.count++] = *p;
    ++p;
  }
  int exp = 0;
  if (p < e) {
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), e, exp);
  }
  while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
  out.exponent = exp;
  if (out.count == 1 && out.digits[0] == '0') out.exponent = 0;
  return out;
}
}  // namespace

DecimalDigits shortest_digits(double x) noexcept {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
  return digits_from_scientific(buf, r.ptr);
}

DecimalDigits rounded_digits(double x, int significant) noexcept {
  if (significant < 1) significant = 1;
  if (significant > 17) significant = 17;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific,
                         significant - 1);
  return digits_from_scientific(buf, r.ptr);
}

std::string format_integer(std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string format_unsigned(std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace base
