#include "vexil/chart_xml/number_forms.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/decimal.h"
#include "base/unicode.h"
#include "vexil/xml/access.h"

namespace vexil::chart_xml {
namespace {

bool ascii_ieq(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// One optional sign, then a decimal (or, when allowed, inf/infinity/nan). Out-of-range values
// become infinities or zeros of their sign, as a file writer meant them.
std::optional<double> parse_number(std::string_view s, bool allow_words) noexcept {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  double v = 0;
  if (allow_words && (ascii_ieq(s, "inf") || ascii_ieq(s, "infinity"))) {
    v = std::numeric_limits<double>::infinity();
  } else if (allow_words && ascii_ieq(s, "nan")) {
    v = std::numeric_limits<double>::quiet_NaN();
  } else {
    if (s.front() == '+' || s.front() == '-') return std::nullopt;
    const auto parsed = base::parse_decimal(s);
    if (parsed)
      v = *parsed;
    else if (parsed.error() == base::DecimalError::Overflow)
      v = std::numeric_limits<double>::infinity();
    else if (parsed.error() != base::DecimalError::Underflow)
      return std::nullopt;
  }
  return negative ? -v : v;
}

constexpr double kIntegerClamp = 9e18;

}  // namespace

std::optional<double> parse_decimal_form(std::string_view text) noexcept {
  const auto v = parse_number(base::trim_white_space(text), false);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::optional<std::int64_t> parse_integer_or_decimal(std::string_view text) noexcept {
  std::string_view s = base::trim_white_space(text);
  std::string_view digits = s;
  const bool plus = !digits.empty() && digits.front() == '+';
  if (plus) digits.remove_prefix(1);
  if (!digits.empty() && digits.front() != '+' && !(plus && digits.front() == '-')) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc{} && end == digits.data() + digits.size()) return v;
  }
  auto d = parse_number(s, false);
  if (!d || !std::isfinite(*d)) return std::nullopt;
  const double clamped = std::fmax(-kIntegerClamp, std::fmin(kIntegerClamp, std::trunc(*d)));
  return static_cast<std::int64_t>(clamped);
}

double parse_percent_or_thousandths(std::string_view text) noexcept {
  std::string_view s = base::trim_white_space(text);
  if (!s.empty() && s.back() == '%') {
    s.remove_suffix(1);
    const auto v = parse_decimal_form(s);
    return v ? *v / 100.0 : 0.0;
  }
  const auto v = parse_decimal_form(s);
  return v ? *v / 100000.0 : 0.0;
}

std::optional<double> parse_raw_decimal(std::string_view text) noexcept {
  return parse_number(text, true);
}

std::optional<std::uint32_t> parse_count(std::string_view text) noexcept {
  const auto v = parse_integer_or_decimal(text);
  if (!v) return std::nullopt;
  if (*v < 0) return 0;
  if (*v > 4294967295LL) return 4294967295U;
  return static_cast<std::uint32_t>(*v);
}

namespace {
template <typename T>
std::optional<T> parse_strict(std::string_view s) noexcept {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  T v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}
}  // namespace

std::optional<std::uint16_t> parse_strict_u16(std::string_view text) noexcept {
  return parse_strict<std::uint16_t>(text);
}
std::optional<std::uint32_t> parse_strict_u32(std::string_view text) noexcept {
  return parse_strict<std::uint32_t>(text);
}

std::optional<bool> boolean(std::optional<std::string_view> text) noexcept {
  return text ? xml::parse_xml_bool(*text) : std::nullopt;
}

}  // namespace vexil::chart_xml
