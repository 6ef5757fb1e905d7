#include "vexil/ods/values.h"

#include <cmath>

#include "base/calendar.h"
#include "base/decimal.h"
#include "base/unicode.h"

namespace vexil::ods {
namespace {

constexpr double kMaxDurationDays = 2'958'465;

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Optional sign, digits with an optional fraction, an optional exponent; finite only.
std::optional<double> parse_float(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  const auto parsed = base::parse_decimal(s);
  double v = 0;
  if (parsed)
    v = *parsed;
  else if (parsed.error() != base::DecimalError::Underflow)
    return std::nullopt;
  return negative ? -v : v;
}

int two_digits(std::string_view s) { return (s[0] - '0') * 10 + (s[1] - '0'); }

}  // namespace

std::optional<double> parse_plain_decimal(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    if (!all_digits(text)) return std::nullopt;
  } else if (!all_digits(text.substr(0, dot)) || !all_digits(text.substr(dot + 1))) {
    return std::nullopt;
  }
  const auto v = base::parse_decimal(text);
  if (!v) return std::nullopt;
  return *v;
}

DateParse ods_parse_date_value(std::string_view text) {
  const DateParse invalid{DateParse::Tag::Invalid, 0};
  const std::size_t t = text.find('T');
  const std::string_view date = text.substr(0, t);
  if (date.size() != 10 || date[4] != '-' || date[7] != '-' || !all_digits(date.substr(0, 4)) ||
      !all_digits(date.substr(5, 2)) || !all_digits(date.substr(8, 2)))
    return invalid;
  const int year = (date[0] - '0') * 1000 + (date[1] - '0') * 100 + two_digits(date.substr(2));
  const int month = two_digits(date.substr(5));
  const int day = two_digits(date.substr(8));
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > base::days_in_month(year, month))
    return invalid;
  double serial = static_cast<double>(base::days_from_civil(year, month, day) + 25'569);
  if (year == 1900 && month <= 2) serial -= 1;
  if (t == std::string_view::npos) return {DateParse::Tag::DateOnly, serial};
  const std::string_view time = text.substr(t + 1);
  const std::size_t c1 = time.find(':');
  if (c1 == std::string_view::npos) return invalid;
  const std::size_t c2 = time.find(':', c1 + 1);
  if (c2 == std::string_view::npos || time.find(':', c2 + 1) != std::string_view::npos)
    return invalid;
  const std::string_view hh = time.substr(0, c1), mm = time.substr(c1 + 1, c2 - c1 - 1),
                         ss = time.substr(c2 + 1);
  if (hh.size() != 2 || !all_digits(hh) || mm.size() != 2 || !all_digits(mm)) return invalid;
  if (ss.substr(0, ss.find('.')).size() != 2) return invalid;
  const auto seconds = parse_plain_decimal(ss);
  if (!seconds) return invalid;
  const int hours = two_digits(hh), minutes = two_digits(mm);
  if (hours > 23 || minutes > 59 || !(*seconds < 60)) return invalid;
  return {DateParse::Tag::DateTime,
          serial + (hours * 3600.0 + minutes * 60.0 + *seconds) / 86'400.0};
}

std::optional<double> ods_parse_duration(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() != 'P') return std::nullopt;
  text.remove_prefix(1);
  double seconds = 0;
  bool has_days = false;
  if (const std::size_t d = text.find('D'); d != std::string_view::npos) {
    const std::string_view days = text.substr(0, d);
    if (!all_digits(days)) return std::nullopt;
    const auto v = base::parse_decimal(days);
    if (!v) return std::nullopt;
    seconds += *v * 86'400.0;
    has_days = true;
    text.remove_prefix(d + 1);
  }
  if (text.empty()) {
    if (!has_days) return std::nullopt;
  } else {
    if (text.front() != 'T') return std::nullopt;
    text.remove_prefix(1);
    bool any = false;
    struct Unit {
      char letter;
      double factor;
      bool decimal;
    } units[] = {{'H', 3600.0, false}, {'M', 60.0, false}, {'S', 1.0, true}};
    for (const Unit& u : units) {
      const std::size_t at = text.find(u.letter);
      if (at == std::string_view::npos) continue;
      const std::string_view amount = text.substr(0, at);
      std::optional<double> v;
      if (u.decimal) {
        v = parse_plain_decimal(amount);
      } else if (all_digits(amount)) {
        const auto parsed = base::parse_decimal(amount);
        if (parsed) v = *parsed;
      }
      if (!v) return std::nullopt;
      seconds += *v * u.factor;
      any = true;
      text.remove_prefix(at + 1);
    }
    if (!any || !text.empty()) return std::nullopt;
  }
  const double days = seconds / 86'400.0;
  if (!std::isfinite(days) || days > kMaxDurationDays) return std::nullopt;
  return negative ? -days : days;
}

std::optional<OdsValue> ods_cell_value(const OdsCell& cell) {
  const bool formula = cell.formula.has_value();
  switch (cell.value_type) {
    case OdsValueType::Float:
    case OdsValueType::Percentage:
    case OdsValueType::Currency: {
      if (!cell.value) return std::nullopt;
      const auto v = parse_float(base::trim_white_space(*cell.value));
      if (!v) return std::nullopt;
      return OdsValue(*v);
    }
    case OdsValueType::Date: {
      if (!cell.value) return std::nullopt;
      const DateParse d = ods_parse_date_value(*cell.value);
      if (d.tag == DateParse::Tag::Invalid) return std::nullopt;
      return OdsValue(d.serial);
    }
    case OdsValueType::Time: {
      if (!cell.value) return std::nullopt;
      const auto days = ods_parse_duration(*cell.value);
      if (!days) return std::nullopt;
      return OdsValue(*days);
    }
    case OdsValueType::Boolean:
      if (!cell.value) return std::nullopt;
      if (*cell.value == "true" || *cell.value == "1") return OdsValue(true);
      if (*cell.value == "false" || *cell.value == "0") return OdsValue(false);
      return std::nullopt;
    case OdsValueType::String:
      if (cell.value) return OdsValue(*cell.value);
      if (cell.paragraphs > 0) return OdsValue(cell.text);
      if (formula) return std::nullopt;
      return OdsValue(std::string());
    case OdsValueType::Void:
      if (formula) return std::nullopt;
      return OdsValue(OdsEmpty{});
    case OdsValueType::Error:
      return std::nullopt;
    case OdsValueType::None:
      if (formula) return std::nullopt;
      if (cell.text.empty()) return OdsValue(OdsEmpty{});
      return OdsValue(cell.text);
  }
  return std::nullopt;
}

}  // namespace vexil::ods
