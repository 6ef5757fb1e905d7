// Date serials in both date systems: DATE, TIME, the part extractors, NOW/TODAY, EDATE/EOMONTH,
// DATEDIF, DATEVALUE/TIMEVALUE, DAYS and DAYS360.
#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "tabulorix/core/date.h"
#include "tabulorix/core/input.h"
#include "tabulorix/functions/date/date_functions.h"
#include "tabulorix/functions/date/date_support.h"

namespace tabulorix::functions::date {

namespace {

using core::Value;

// Days between the two systems' serials of one date from 1 March 1900 on.
constexpr double kSystemOffset = 1'462;

std::expected<core::DateParts, ErrorKind> parts_of(bool date1904, double day) {
  auto p = core::serial_to_date_parts(date1904, day);
  if (!p) return fail(ErrorKind::Num);
  return *p;
}

std::expected<double, ErrorKind> whole_serial(bool date1904, std::int64_t y, std::int64_t m,
                                              std::int64_t d) {
  auto s = core::date_serial(date1904, y, m, d);
  if (!s) return fail(ErrorKind::Num);
  return double(*s);
}

enum class Part { Year, Month, Day };

std::expected<double, ErrorKind> date_part(Args args, std::size_t count, bool date1904, Part part) {
  auto x = arg_date_serial(args, count, 0, date1904);
  if (!x) return fail(x.error());
  auto p = parts_of(date1904, std::floor(*x));
  if (!p) return fail(p.error());
  switch (part) {
    case Part::Year:
      return double(p->year);
    case Part::Month:
      return double(p->month);
    case Part::Day:
      return double(p->day);
  }
  return fail(ErrorKind::Num);
}

// Whole seconds of the time of day, a full day rounding back to 0.
std::expected<std::int64_t, ErrorKind> seconds_of_day(Args args, std::size_t count, bool date1904) {
  auto x = arg_date_serial(args, count, 0, date1904);
  if (!x) return fail(x.error());
  auto s = static_cast<std::int64_t>(std::round((*x - std::floor(*x)) * 86'400.0));
  if (s > 86'399) s = 0;
  return s;
}

std::expected<double, ErrorKind> months_away(Args args, std::size_t count, bool date1904,
                                             bool end_of_month) {
  auto x = arg_date_serial(args, count, 0, date1904);
  if (!x) return fail(x.error());
  auto p = parts_of(date1904, std::floor(*x));
  if (!p) return fail(p.error());
  auto months = arg_integer(args, count, 1);
  if (!months) return fail(months.error());
  if (std::abs(*months) > 200'000) return fail(ErrorKind::Num);
  const std::int64_t t = std::int64_t(p->year) * 12 + p->month - 1 + *months;
  const std::int64_t year = floor_div(t, 12);
  const std::int64_t month = t - year * 12 + 1;
  if (year < 1900 || year > 9999) return fail(ErrorKind::Num);
  const std::int64_t last = core::days_in_month(year, month);
  const std::int64_t day = end_of_month ? last : std::min<std::int64_t>(p->day, last);
  return whole_serial(date1904, year, month, day);
}

std::expected<double, ErrorKind> datedif(Args args, std::size_t count, bool date1904) {
  auto start = arg_day_number(args, count, 0, date1904);
  if (!start) return fail(start.error());
  auto end = arg_day_number(args, count, 1, date1904);
  if (!end) return fail(end.error());
  if (count < 3) return fail(ErrorKind::Value);
  auto unit = core::value_to_text(core::value_to_scalar(args[2].value));
  if (!unit) return fail(unit.error());
  std::string u = std::move(*unit);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (*end < *start) return fail(ErrorKind::Num);
  auto p1 = parts_of(date1904, double(*start));
  if (!p1) return fail(p1.error());
  auto p2 = parts_of(date1904, double(*end));
  if (!p2) return fail(p2.error());
  const std::int64_t y1 = p1->year, m1 = p1->month, d1 = p1->day;
  const std::int64_t y2 = p2->year, m2 = p2->month, d2 = p2->day;
  std::int64_t months = (m2 - m1) + 12 * (y2 - y1);
  if (d2 < d1) --months;
  if (u == "Y") return double(floor_div(months, 12));
  if (u == "M") return double(months);
  if (u == "D") return double(*end - *start);
  if (u == "YM") return double(months - floor_div(months, 12) * 12);
  if (u == "MD") {
    if (d2 >= d1) return double(d2 - d1);
    const std::int64_t prev_month = m2 == 1 ? 12 : m2 - 1;
    const std::int64_t prev_year = m2 == 1 ? y2 - 1 : y2;
    return double(core::days_in_month(prev_year, prev_month) + d2 - d1);
  }
  if (u == "YD") {
    const std::int64_t y = (m2 < m1 || (m2 == m1 && d2 < d1)) ? y2 - 1 : y2;
    std::int64_t n = core::days_in_month(y, m1);
    if (n == 0) n = 1;
    auto anniversary = whole_serial(date1904, y, m1, std::min(d1, n));
    if (!anniversary) return fail(anniversary.error());
    return double(*end) - *anniversary;
  }
  return fail(ErrorKind::Num);
}

bool has_any_of(std::string_view text, std::string_view letters) {
  return text.find_first_of(letters) != std::string_view::npos;
}

std::expected<double, ErrorKind> days360(Args args, std::size_t count, bool date1904) {
  auto start = arg_day_number(args, count, 0, date1904);
  if (!start) return fail(start.error());
  auto p1 = parts_of(date1904, double(*start));
  if (!p1) return fail(p1.error());
  auto end = arg_day_number(args, count, 1, date1904);
  if (!end) return fail(end.error());
  auto p2 = parts_of(date1904, double(*end));
  if (!p2) return fail(p2.error());
  bool european = false;
  if (count > 2) {
    auto method = core::value_to_bool(core::value_to_scalar(args[2].value));
    if (!method) return fail(method.error());
    european = *method;
  }
  std::int64_t d1 = p1->day, d2 = p2->day;
  if (european) {
    d1 = std::min<std::int64_t>(d1, 30);
    d2 = std::min<std::int64_t>(d2, 30);
  } else {
    if (d1 == 31) {
      d1 = 30;
    } else if (p1->month == 2 && d1 == core::days_in_month(p1->year, 2)) {
      d1 = 30;
    }
    if (d2 == 31 && d1 > 29) d2 = 30;
  }
  return double((d2 + 30 * std::int64_t(p2->month) + 360 * std::int64_t(p2->year)) -
                (d1 + 30 * std::int64_t(p1->month) + 360 * std::int64_t(p1->year)));
}

}  // namespace

std::expected<double, ErrorKind> arg_date_serial(Args args, std::size_t count, std::size_t i,
                                                 bool date1904) {
  if (i >= count || i >= args.size()) return fail(ErrorKind::Value);
  const Value v = core::value_to_scalar(args[i].value);
  double x = 0;
  switch (v.kind()) {
    case core::ValueKind::Empty:
      x = 0;
      break;
    case core::ValueKind::Number:
      x = v.as_number();
      break;
    case core::ValueKind::Bool:
      x = v.as_bool() ? 1 : 0;
      break;
    case core::ValueKind::Error:
      return fail(v.as_error());
    case core::ValueKind::Text: {
      auto parsed = core::parse_number_with_format(base::trim_white_space(v.as_text()), date1904);
      if (!parsed) return fail(ErrorKind::Value);
      x = parsed->number;
      break;
    }
    case core::ValueKind::Array:
      return fail(ErrorKind::Value);
  }
  if (!(x >= 0 && x < kSerialBound)) return fail(ErrorKind::Num);
  return x;
}

std::expected<std::int64_t, ErrorKind> arg_day_number(Args args, std::size_t count, std::size_t i,
                                                      bool date1904) {
  auto x = arg_date_serial(args, count, i, date1904);
  if (!x) return fail(x.error());
  return static_cast<std::int64_t>(std::floor(*x));
}

std::expected<TypedDateTime, ErrorKind> arg_date_time_text(Args args, std::size_t count,
                                                           FunctionCallContext& context) {
  if (count < 1 || args.empty()) return fail(ErrorKind::Value);
  const Value v = core::value_to_scalar(args[0].value);
  if (v.is_error()) return fail(v.as_error());
  if (!v.is_text()) return fail(ErrorKind::Value);
  const core::TypedInput typed = core::value_from_input_text(v.as_text(), is_1904(context));
  if (!typed.value.is_number() || !typed.format || !has_any_of(*typed.format, "dhy"))
    return fail(ErrorKind::Value);
  return TypedDateTime{typed.value.as_number(), *typed.format};
}

int weekday_of_day(bool date1904, std::int64_t day) noexcept {
  const std::int64_t r = (day - (date1904 ? 1 : 0) + 6) % 7;
  return static_cast<int>(r < 0 ? r + 7 : r);
}

void fn_date(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  const bool d1904 = is_1904(context);
  store(out, [&]() -> std::expected<double, ErrorKind> {
    auto year = arg_integer(args, count, 0);
    if (!year) return fail(year.error());
    auto month = arg_integer(args, count, 1);
    if (!month) return fail(month.error());
    auto day = arg_integer(args, count, 2);
    if (!day) return fail(day.error());
    if (*year < 0 || *year > 9999 || std::abs(*month) > 1'000'000 || std::abs(*day) > 100'000'000)
      return fail(ErrorKind::Num);
    return whole_serial(d1904, *year, *month, *day);
  }());
}

void fn_time(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store(out, [&]() -> std::expected<double, ErrorKind> {
    double part[3];
    for (std::size_t i = 0; i < 3; ++i) {
      auto n = arg_number(args, count, i);
      if (!n) return fail(n.error());
      part[i] = std::trunc(*n);
    }
    for (double p : part)
      if (!(p <= 32'767)) return fail(ErrorKind::Num);
    const double total = part[1] * 60 + part[0] * 3'600 + part[2];
    if (total < 0) return fail(ErrorKind::Num);
    const double result = std::fmod(total, 86'400.0) / 86'400.0;
    if (!std::isfinite(result)) return fail(ErrorKind::Num);
    return result;
  }());
}

void fn_year(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  store(out, date_part(args, count, is_1904(context), Part::Year));
}
void fn_month(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  store(out, date_part(args, count, is_1904(context), Part::Month));
}
void fn_day(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  store(out, date_part(args, count, is_1904(context), Part::Day));
}

void fn_hour(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto s = seconds_of_day(args, count, is_1904(context));
  store(out, s ? std::expected<double, ErrorKind>(double(*s / 3'600)) : fail(s.error()));
}
void fn_minute(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto s = seconds_of_day(args, count, is_1904(context));
  store(out, s ? std::expected<double, ErrorKind>(double((*s / 60) % 60)) : fail(s.error()));
}
void fn_second(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto s = seconds_of_day(args, count, is_1904(context));
  store(out, s ? std::expected<double, ErrorKind>(double(*s % 60)) : fail(s.error()));
}

void fn_now(Value& out, Args, std::size_t, FunctionCallContext& context) {
  double now = context.now();
  if (is_1904(context)) now -= kSystemOffset;
  store_result(out, Value::number(now));
}
void fn_today(Value& out, Args, std::size_t, FunctionCallContext& context) {
  double now = context.now();
  if (is_1904(context)) now -= kSystemOffset;
  store_result(out, Value::number(std::floor(now)));
}

void fn_edate(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  store(out, months_away(args, count, is_1904(context), false));
}
void fn_eomonth(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  store(out, months_away(args, count, is_1904(context), true));
}

void fn_datedif(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  store(out, datedif(args, count, is_1904(context)));
}

void fn_datevalue(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto typed = arg_date_time_text(args, count, context);
  if (!typed) return store(out, fail(typed.error()));
  if (!has_any_of(typed->format, "dy")) return store(out, fail(ErrorKind::Value));
  store(out, std::floor(typed->value));
}
void fn_timevalue(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto typed = arg_date_time_text(args, count, context);
  if (!typed) return store(out, fail(typed.error()));
  store(out, typed->value - std::floor(typed->value));
}

void fn_days(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  const bool d1904 = is_1904(context);
  auto end = arg_day_number(args, count, 0, d1904);
  if (!end) return store(out, fail(end.error()));
  auto start = arg_day_number(args, count, 1, d1904);
  if (!start) return store(out, fail(start.error()));
  store(out, double(*end - *start));
}

void fn_days360(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  store(out, days360(args, count, is_1904(context)));
}

}  // namespace tabulorix::functions::date
