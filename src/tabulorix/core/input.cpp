// Typed input recognition. The first reading that succeeds wins:
//
//   "(" number ")"  → parenthesized negative (decorated number or mixed fraction only)
//   decorated       := ["-"|"+"] ["$" ["-"]] digits-with-grouping [exponent] ["%"]
//   mixed fraction  := ["-"] digits " " digits "/" digits
//   time            := hours [":" minutes [":" seconds]] [am|pm|a|p]
//   date            := parts split at "/", "-", "." (numbers and month names), or three words
//   date time       := date " " time
#include "tabulorix/core/input.h"

#include <array>
#include <cmath>

#include "base/decimal.h"
#include "base/saturating.h"
#include "base/unicode.h"
#include "tabulorix/core/date.h"

namespace tabulorix::core {
namespace {

constexpr std::string_view kFmtExponent = "0.00E+00";
constexpr std::string_view kFmtGrouped = "#,##0";
constexpr std::string_view kFmtGroupedDecimals = "#,##0.00";
constexpr std::string_view kFmtPercent = "0%";
constexpr std::string_view kFmtPercentDecimals = "0.00%";
constexpr std::string_view kFmtCurrency = "\"$\"#,##0";
constexpr std::string_view kFmtCurrencyDecimals = "\"$\"#,##0.00";
constexpr std::string_view kFmtFraction = "# ?/?";
constexpr std::string_view kFmtTime = "h:mm";
constexpr std::string_view kFmtTimeMeridiem = "h:mm AM/PM";
constexpr std::string_view kFmtTimeSeconds = "h:mm:ss";
constexpr std::string_view kFmtTimeSecondsMeridiem = "h:mm:ss AM/PM";
constexpr std::string_view kFmtDuration = "[h]:mm:ss";
constexpr std::string_view kFmtIsoDate = "yyyy-mm-dd";
constexpr std::string_view kFmtDate = "m/d/yyyy";
constexpr std::string_view kFmtDayMonth = "d-mmm";
constexpr std::string_view kFmtMonthYear = "mmm-yy";
constexpr std::string_view kFmtDayMonthYear = "d-mmm-yy";
constexpr std::string_view kFmtDateTime = "m/d/yyyy h:mm";

// A date-time's time part longer than this cannot be a time; keeps the scan linear.
constexpr std::size_t kMaxTimePartBytes = 36;

constexpr std::array<std::string_view, 12> kMonthNames = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december",
};

bool all_digits(std::string_view s) noexcept {
  if (s.empty()) return false;
  for (char c : s)
    if (!base::ascii_is_digit(c)) return false;
  return true;
}

bool starts_with(std::string_view s, char c) noexcept { return !s.empty() && s.front() == c; }
bool ends_with(std::string_view s, char c) noexcept { return !s.empty() && s.back() == c; }

bool ends_with_ci(std::string_view s, std::string_view suffix) noexcept {
  return s.size() >= suffix.size() &&
         base::ascii_eq_ignore_case(s.substr(s.size() - suffix.size()), suffix);
}

// A run of digits as a finite double (long runs lose precision, as any typed number does).
std::optional<double> digits_value(std::string_view s) {
  if (!all_digits(s)) return std::nullopt;
  auto v = base::parse_decimal(s);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return *v;
}

std::int64_t resolve_year(std::optional<std::int64_t> current_year) {
  return current_year ? *current_year : current_utc_year();
}

// Two-digit rule and the 1900 floor; none when the year cannot be used.
std::optional<std::int64_t> full_year(std::string_view written, std::int64_t year) {
  if (written.size() <= 2) year += year < 30 ? 2000 : 1900;
  if (year < 1900) return std::nullopt;
  return year;
}

bool day_exists(bool date1904, std::int64_t year, std::int64_t month, std::int64_t day) {
  if (day < 1) return false;
  std::int64_t last = days_in_month(year, month);
  if (!date1904 && year == 1900 && month == 2) last = 29;
  return day <= last;
}

// A checked calendar date: none when the day does not exist or the serial is out of range.
std::optional<ParsedNumber> make_date(bool date1904, std::int64_t year, std::int64_t month,
                                      std::int64_t day, std::string_view format) {
  if (year < 1900 || month < 1 || month > 12 || !day_exists(date1904, year, month, day))
    return std::nullopt;
  auto serial = date_serial(date1904, year, month, day);
  if (!serial) return std::nullopt;
  return ParsedNumber{static_cast<double>(*serial), format};
}

// One part of a date: number, month name, or neither.
struct DatePart {
  std::string_view text;
  std::optional<std::int64_t> number;
  std::optional<int> month;
};

DatePart read_date_part(std::string_view text) {
  return {text, parse_date_number(text), parse_month_name(text)};
}

// Outcome of one date form: it did not apply, it applied and gave a date, or it applied to an
// impossible date (which ends the whole reading).
enum class Form { NotApplicable, Done, Invalid };

Form settle(std::optional<ParsedNumber> got, std::optional<ParsedNumber>& out) {
  if (!got) return Form::Invalid;
  out = got;
  return Form::Done;
}

// "March 15, 2024" or "15 March 2024".
std::optional<ParsedNumber> parse_date_words(std::string_view text, bool date1904) {
  std::array<std::string_view, 3> pieces;
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',')) ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != ',') ++i;
    if (i == start) break;
    if (n == pieces.size()) return std::nullopt;
    pieces[n++] = text.substr(start, i - start);
  }
  if (n != 3) return std::nullopt;
  DatePart a = read_date_part(pieces[0]);
  DatePart b = read_date_part(pieces[1]);
  DatePart c = read_date_part(pieces[2]);
  if (!c.number) return std::nullopt;
  auto year = full_year(c.text, *c.number);
  if (a.month && b.number) {
    if (!year) return std::nullopt;
    return make_date(date1904, *year, *a.month, *b.number, kFmtDayMonthYear);
  }
  if (a.number && b.month) {
    if (!year) return std::nullopt;
    return make_date(date1904, *year, *b.month, *a.number, kFmtDayMonthYear);
  }
  return std::nullopt;
}

Form parse_two_parts(const DatePart& a, const DatePart& b, bool date1904,
                     std::optional<std::int64_t> current_year, std::optional<ParsedNumber>& out) {
  if (a.number && b.number && *a.number >= 1 && *a.number <= 12) {
    if (*b.number >= 1 && *b.number <= 31)
      return settle(
          make_date(date1904, resolve_year(current_year), *a.number, *b.number, kFmtDayMonth), out);
    if (b.text.size() == 4) {
      auto year = full_year(b.text, *b.number);
      return settle(year ? make_date(date1904, *year, *a.number, 1, kFmtMonthYear) : std::nullopt,
                    out);
    }
  }
  if (a.number && b.month)
    return settle(
        make_date(date1904, resolve_year(current_year), *b.month, *a.number, kFmtDayMonth), out);
  if (a.month && b.number) {
    auto year = full_year(b.text, *b.number);
    return settle(year ? make_date(date1904, *year, *a.month, 1, kFmtMonthYear) : std::nullopt,
                  out);
  }
  return Form::NotApplicable;
}

Form parse_three_parts(const DatePart& a, const DatePart& b, const DatePart& c, bool date1904,
                       std::optional<ParsedNumber>& out) {
  if (a.number && b.number && c.number) {
    if (a.text.size() == 4) {
      auto year = full_year(a.text, *a.number);
      return settle(
          year ? make_date(date1904, *year, *b.number, *c.number, kFmtIsoDate) : std::nullopt, out);
    }
    auto year = full_year(c.text, *c.number);
    return settle(year ? make_date(date1904, *year, *a.number, *b.number, kFmtDate) : std::nullopt,
                  out);
  }
  if (a.number && b.month && c.number) {
    auto year = full_year(c.text, *c.number);
    return settle(
        year ? make_date(date1904, *year, *b.month, *a.number, kFmtDayMonthYear) : std::nullopt,
        out);
  }
  return Form::NotApplicable;
}

std::string_view time_format(const TimeOfDay& t) {
  if (t.value >= 1) return kFmtDuration;
  if (t.has_seconds) return t.has_meridiem ? kFmtTimeSecondsMeridiem : kFmtTimeSeconds;
  return t.has_meridiem ? kFmtTimeMeridiem : kFmtTime;
}

// "1/2/2024 10:30": the first space after which a time follows a valid date.
std::optional<ParsedNumber> parse_date_time(std::string_view text, bool date1904,
                                            std::optional<std::int64_t> current_year) {
  for (std::size_t sp = text.find(' '); sp != std::string_view::npos; sp = text.find(' ', sp + 1)) {
    std::string_view time_part = text.substr(sp + 1);
    if (time_part.empty() || time_part.size() > kMaxTimePartBytes ||
        !base::ascii_is_digit(time_part.front()) || time_part.find(':') == std::string_view::npos)
      continue;
    auto date = parse_date_text(text.substr(0, sp), date1904, current_year);
    if (!date) continue;
    auto time = parse_time_text(time_part);
    if (!time) continue;
    return ParsedNumber{date->number + time->value, kFmtDateTime};
  }
  return std::nullopt;
}

// The parenthesized form: a decorated number or a mixed fraction, negated.
std::optional<ParsedNumber> parse_parenthesized(std::string_view rewritten, bool allow_fraction) {
  std::string_view after_dollar = rewritten;
  if (starts_with(after_dollar, '$'))
    after_dollar = base::trim_start_white_space(after_dollar.substr(1));
  if (starts_with(after_dollar, '(') || starts_with(after_dollar, '+') ||
      starts_with(after_dollar, '-'))
    return std::nullopt;
  if (auto n = parse_decorated_number(rewritten)) return ParsedNumber{-n->number, n->format};
  if (allow_fraction) {
    if (auto f = parse_mixed_fraction(rewritten)) return ParsedNumber{-*f, kFmtFraction};
  }
  return std::nullopt;
}

}  // namespace

TypedInput value_from_input_text(std::string_view text, bool date1904,
                                 std::optional<std::int64_t> current_year) {
  if (text.empty()) return {};
  if (text.front() == '\'') return {Value::text(text.substr(1)), std::nullopt};
  std::string_view t = base::trim_white_space(text);
  if (base::ascii_eq_ignore_case(t, "true")) return {Value::boolean(true), std::nullopt};
  if (base::ascii_eq_ignore_case(t, "false")) return {Value::boolean(false), std::nullopt};
  if (auto e = parse_error_literal(t)) return {Value::error(*e), std::nullopt};
  if (auto n = parse_number_with_format(t, date1904, current_year)) {
    if (!std::isfinite(n->number)) return {Value::error(ErrorKind::Num), n->format};
    return {Value::number(n->number), n->format};
  }
  return {Value::text(text), std::nullopt};
}

std::optional<ParsedNumber> parse_number_with_format(std::string_view text, bool date1904,
                                                     std::optional<std::int64_t> current_year) {
  if (auto rewritten = rewrite_parenthesized_negative(text))
    return parse_parenthesized(*rewritten, /*allow_fraction=*/true);
  if (text.empty()) return std::nullopt;
  if (auto n = parse_decorated_number(text)) return n;
  if (auto f = parse_mixed_fraction(text)) return ParsedNumber{*f, kFmtFraction};
  if (auto t = parse_time_text(text)) return ParsedNumber{t->value, time_format(*t)};
  if (auto d = parse_date_text(text, date1904, current_year)) return d;
  return parse_date_time(text, date1904, current_year);
}

std::optional<double> text_to_number(std::string_view text,
                                     std::optional<std::int64_t> current_year) {
  auto n = parse_number_with_format(base::trim_white_space(text), false, current_year);
  if (!n) return std::nullopt;
  return n->number;
}

std::optional<double> parse_plain_number(std::string_view text) {
  std::string_view t = base::trim_white_space(text);
  std::optional<ParsedNumber> n;
  if (auto rewritten = rewrite_parenthesized_negative(t))
    n = parse_parenthesized(*rewritten, /*allow_fraction=*/false);
  else
    n = parse_decorated_number(t);
  if (!n) return std::nullopt;
  return n->number;
}

std::optional<std::string> rewrite_parenthesized_negative(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool dollar = false;
  std::string_view rest = text;
  if (rest.front() == '$') {
    dollar = true;
    rest = base::trim_start_white_space(rest.substr(1));
    if (rest.empty()) return std::nullopt;
  }
  if (rest.front() != '(' || rest.size() <= 1) return std::nullopt;
  bool percent = false;
  std::string_view inner;
  if (rest.back() == '%') {
    std::string_view mid = base::trim_end_white_space(rest.substr(1, rest.size() - 2));
    if (!ends_with(mid, ')')) return std::nullopt;
    inner = mid.substr(0, mid.size() - 1);
    percent = true;
  } else if (rest.back() == ')') {
    inner = rest.substr(1, rest.size() - 2);
  } else {
    return std::nullopt;
  }
  std::string out;
  if (dollar) out.push_back('$');
  out += base::trim_white_space(inner);
  if (percent) out.push_back('%');
  return out;
}

std::optional<ParsedNumber> parse_decorated_number(std::string_view text) {
  std::string_view s = text;
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s.front() == '-' || s.front() == '+') {
    negative = s.front() == '-';
    s = base::trim_start_white_space(s.substr(1));
    if (s.empty()) return std::nullopt;
  }
  const bool currency = s.front() == '$';
  if (currency) {
    s = base::trim_start_white_space(s.substr(1));
    if (s.empty()) return std::nullopt;
    if (!negative && s.front() == '-') {
      negative = true;
      s.remove_prefix(1);
    }
  }
  const bool percent = ends_with(s, '%');
  if (percent) {
    if (currency) return std::nullopt;
    s = base::trim_end_white_space(s.substr(0, s.size() - 1));
  }
  const bool grouped = s.find(',') != std::string_view::npos;
  std::string joined;
  if (grouped) {
    const std::size_t dot = s.find('.');
    const std::string_view int_part = s.substr(0, dot);
    joined.reserve(s.size());
    std::size_t start = 0;
    for (bool first = true;; first = false) {
      const std::size_t comma = int_part.find(',', start);
      const std::string_view group = int_part.substr(start, comma - start);
      if (first ? (group.empty() || group.size() > 3) : group.size() != 3) return std::nullopt;
      joined += group;
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (dot != std::string_view::npos) joined += s.substr(dot);
    s = joined;
  }
  if (s.empty() || !(base::ascii_is_digit(s.front()) || s.front() == '.')) return std::nullopt;
  bool has_dot = false;
  bool has_exponent = false;
  for (char c : s) {
    if (c == '.') {
      has_dot = true;
    } else if (c == 'e' || c == 'E') {
      has_exponent = true;
    } else if (!base::ascii_is_digit(c) && c != '+' && c != '-') {
      return std::nullopt;
    }
  }
  auto parsed = base::parse_decimal(s);
  double x;
  if (parsed) {
    x = *parsed;
  } else if (parsed.error() == base::DecimalError::Underflow) {
    x = 0;  // too small for a double: reads as zero
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(x)) return std::nullopt;
  if (percent) x /= 100;
  if (negative) x = -x;

  std::optional<std::string_view> format;
  if (currency) {
    format = has_dot ? kFmtCurrencyDecimals : kFmtCurrency;
  } else if (percent) {
    format = has_dot ? kFmtPercentDecimals : kFmtPercent;
  } else if (has_exponent) {
    format = kFmtExponent;
  } else if (grouped) {
    format = has_dot ? kFmtGroupedDecimals : kFmtGrouped;
  }
  return ParsedNumber{x, format};
}

std::optional<double> parse_mixed_fraction(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::string_view whole = text.substr(0, space);
  const bool negative = starts_with(whole, '-');
  while (starts_with(whole, '-')) whole.remove_prefix(1);
  const std::string_view fraction = base::trim_white_space(text.substr(space + 1));
  const std::size_t slash = fraction.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto w = digits_value(whole);
  auto num = digits_value(fraction.substr(0, slash));
  auto den = digits_value(fraction.substr(slash + 1));
  if (!w || !num || !den || *den == 0) return std::nullopt;
  const double x = *w + *num / *den;
  if (!std::isfinite(x)) return std::nullopt;
  return negative ? -x : x;
}

std::optional<double> parse_seconds_text(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return digits_value(text);
  if (!all_digits(text.substr(0, dot)) || !all_digits(text.substr(dot + 1))) return std::nullopt;
  auto v = base::parse_decimal(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return *v;
}

std::optional<TimeOfDay> parse_time_text(std::string_view text) {
  std::string_view s = base::trim_white_space(text);
  // Meridiem: "am"/"a" before noon, "pm"/"p" after, ASCII case ignored.
  enum class Meridiem { None, Am, Pm } meridiem = Meridiem::None;
  if (ends_with_ci(s, "am") || ends_with_ci(s, "pm")) {
    meridiem = base::ascii_lower(s[s.size() - 2]) == 'a' ? Meridiem::Am : Meridiem::Pm;
    s = base::trim_white_space(s.substr(0, s.size() - 2));
  } else if (ends_with_ci(s, "a") || ends_with_ci(s, "p")) {
    meridiem = base::ascii_lower(s.back()) == 'a' ? Meridiem::Am : Meridiem::Pm;
    s = base::trim_white_space(s.substr(0, s.size() - 1));
  }
  std::array<std::string_view, 3> parts;
  std::size_t n = 0;
  for (std::size_t start = 0;;) {
    if (n == parts.size()) return std::nullopt;
    const std::size_t colon = s.find(':', start);
    parts[n++] = s.substr(start, colon == std::string_view::npos ? colon : colon - start);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (n == 1 && meridiem == Meridiem::None) return std::nullopt;
  auto hours = digits_value(parts[0]);
  auto minutes = n >= 2 ? digits_value(parts[1]) : std::optional<double>(0);
  auto seconds = n >= 3 ? parse_seconds_text(parts[2]) : std::optional<double>(0);
  if (!hours || !minutes || !seconds || *minutes >= 60 || *seconds >= 60) return std::nullopt;
  double h = *hours;
  if (meridiem == Meridiem::None) {
    if (h >= 10000) return std::nullopt;
  } else {
    if (h > 12) return std::nullopt;
    if (h == 12) h = 0;
    if (meridiem == Meridiem::Pm) h += 12;
  }
  TimeOfDay out;
  out.value = (h * 3600 + *minutes * 60 + *seconds) / 86400;
  out.has_seconds = n == 3;
  out.has_meridiem = meridiem != Meridiem::None;
  return out;
}

std::optional<std::int64_t> parse_date_number(std::string_view part) {
  if (!all_digits(part)) return std::nullopt;
  std::int64_t n = 0;
  for (char c : part) {
    auto next = base::accumulate_digit<std::int64_t>(n, static_cast<unsigned>(c - '0'));
    if (!next) return std::nullopt;
    n = *next;
  }
  return n;
}

std::optional<int> parse_month_name(std::string_view part) {
  if (part.size() < 3) return std::nullopt;
  for (std::size_t m = 0; m < kMonthNames.size(); ++m) {
    const std::string_view name = kMonthNames[m];
    if (part.size() <= name.size() && base::ascii_eq_ignore_case(part, name.substr(0, part.size())))
      return static_cast<int>(m) + 1;
  }
  return std::nullopt;
}

std::optional<ParsedNumber> parse_date_text(std::string_view text, bool date1904,
                                            std::optional<std::int64_t> current_year) {
  std::string_view t = base::trim_white_space(text);
  while (ends_with(t, ',')) t.remove_suffix(1);

  std::array<DatePart, 3> parts;
  std::size_t n = 0;
  for (std::size_t start = 0;;) {
    const std::size_t sep = t.find_first_of("/-.", start);
    if (n < parts.size()) {
      parts[n] = read_date_part(base::trim_white_space(
          t.substr(start, sep == std::string_view::npos ? sep : sep - start)));
    }
    ++n;
    if (sep == std::string_view::npos) break;
    start = sep + 1;
  }

  std::optional<ParsedNumber> out;
  Form form = Form::NotApplicable;
  if (n == 2) form = parse_two_parts(parts[0], parts[1], date1904, current_year, out);
  if (n == 3) form = parse_three_parts(parts[0], parts[1], parts[2], date1904, out);
  if (form == Form::Done) return out;
  if (form == Form::Invalid) return std::nullopt;
  return parse_date_words(t, date1904);
}

}  // namespace tabulorix::core
