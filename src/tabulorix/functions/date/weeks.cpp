// Weekdays, week numbers and working days.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "base/unicode.h"
#include "tabulorix/core/date.h"
#include "tabulorix/core/input.h"
#include "tabulorix/functions/date/date_functions.h"
#include "tabulorix/functions/date/date_support.h"

namespace tabulorix::functions::date {

namespace {

using core::Value;

constexpr double kTwo53 = 9'007'199'254'740'992.0;
constexpr std::int64_t kMaxWorkdayDays = 10'000'000;

int mod7(std::int64_t a) {
  const std::int64_t r = a % 7;
  return static_cast<int>(r < 0 ? r + 7 : r);
}

// Weekend flags by weekday (0 Sunday).
using WeekendMask = std::array<bool, 7>;
constexpr WeekendMask kSaturdaySunday = {true, false, false, false, false, false, true};

int working_days_per_week(const WeekendMask& mask) {
  return static_cast<int>(std::count(mask.begin(), mask.end(), false));
}

std::expected<std::int64_t, ErrorKind> arg_return_type(Args args, std::size_t count) {
  auto t = arg_number_or(args, count, 1, 1);
  if (!t) return fail(t.error());
  if (!std::isfinite(*t) || std::fabs(*t) > kTwo53) return fail(ErrorKind::Num);
  return static_cast<std::int64_t>(std::trunc(*t));
}

// Absent: Saturday and Sunday. Seven 0/1 characters from Monday, or a code of the table.
std::expected<WeekendMask, ErrorKind> arg_weekend(const FunctionArg* arg) {
  if (arg == nullptr) return kSaturdaySunday;
  const Value v = core::value_to_scalar(arg->value);
  double code = 0;
  switch (v.kind()) {
    case core::ValueKind::Empty:
      if (!arg->from_reference) return kSaturdaySunday;
      code = 0;
      break;
    case core::ValueKind::Text: {
      const std::string_view text = v.as_text();
      if (text.size() != 7) return fail(ErrorKind::Value);
      WeekendMask mask{};
      for (std::size_t i = 0; i < 7; ++i) {
        if (text[i] != '0' && text[i] != '1') return fail(ErrorKind::Value);
        mask[(i + 1) % 7] = text[i] == '1';
      }
      return mask;
    }
    case core::ValueKind::Error:
      return fail(v.as_error());
    case core::ValueKind::Number:
      code = v.as_number();
      break;
    case core::ValueKind::Bool:
      code = v.as_bool() ? 1 : 0;
      break;
    case core::ValueKind::Array:
      return fail(ErrorKind::Value);
  }
  if (!std::isfinite(code) || std::fabs(code) > kTwo53) return fail(ErrorKind::Num);
  const auto k = static_cast<std::int64_t>(std::trunc(code));
  WeekendMask mask{};
  if (k >= 1 && k <= 7) {
    mask[(k + 5) % 7] = true;
    mask[(k + 6) % 7] = true;
  } else if (k >= 11 && k <= 17) {
    mask[k - 11] = true;
  } else {
    return fail(ErrorKind::Num);
  }
  return mask;
}

std::expected<double, ErrorKind> holiday_number(const Value& element, bool date1904) {
  switch (element.kind()) {
    case core::ValueKind::Number:
      return element.as_number();
    case core::ValueKind::Bool:
      return element.as_bool() ? 1.0 : 0.0;
    case core::ValueKind::Error:
      return fail(element.as_error());
    case core::ValueKind::Text: {
      auto parsed =
          core::parse_number_with_format(base::trim_white_space(element.as_text()), date1904);
      if (!parsed) return fail(ErrorKind::Value);
      return parsed->number;
    }
    case core::ValueKind::Array: {
      const core::Array& a = element.as_array();
      if (a.data.empty()) return 0.0;
      return holiday_number(a.data.front(), date1904);
    }
    case core::ValueKind::Empty:
      break;
  }
  return 0.0;
}

// Whole day numbers, sorted, without duplicates.
std::expected<std::vector<std::int64_t>, ErrorKind> arg_holidays(const Value* value,
                                                                 bool date1904) {
  std::vector<std::int64_t> out;
  if (value == nullptr) return out;
  std::span<const Value> elements(value, 1);
  if (value->is_array()) elements = value->as_array().data;
  out.reserve(elements.size());
  for (const Value& e : elements) {
    if (e.is_empty()) continue;
    auto x = holiday_number(e, date1904);
    if (!x) return fail(x.error());
    if (!(*x >= 0 && *x < kSerialBound)) return fail(ErrorKind::Num);
    out.push_back(static_cast<std::int64_t>(std::floor(*x)));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

struct WorkdayInputs {
  WeekendMask mask = kSaturdaySunday;
  const Value* holidays = nullptr;
};

bool is_working(const WeekendMask& mask, bool date1904, std::int64_t day) {
  return !mask[weekday_of_day(date1904, day)];
}

std::expected<double, ErrorKind> count_working_days(Args args, std::size_t count, bool date1904,
                                                    const WorkdayInputs& in) {
  auto start = arg_day_number(args, count, 0, date1904);
  if (!start) return fail(start.error());
  auto end = arg_day_number(args, count, 1, date1904);
  if (!end) return fail(end.error());
  auto holidays = arg_holidays(in.holidays, date1904);
  if (!holidays) return fail(holidays.error());
  const std::int64_t lo = std::min(*start, *end), hi = std::max(*start, *end);
  const std::int64_t full = (hi - lo + 1) / 7;
  std::int64_t n = full * working_days_per_week(in.mask);
  for (std::int64_t d = lo + 7 * full; d <= hi; ++d) n += is_working(in.mask, date1904, d);
  for (std::int64_t h : *holidays)
    if (h >= lo && h <= hi && is_working(in.mask, date1904, h)) --n;
  return double(*start > *end ? -n : n);
}

std::expected<double, ErrorKind> add_working_days(Args args, std::size_t count, bool date1904,
                                                  const WorkdayInputs& in) {
  auto start = arg_day_number(args, count, 0, date1904);
  if (!start) return fail(start.error());
  auto days_arg = arg_number(args, count, 1);
  if (!days_arg) return fail(days_arg.error());
  const double days = std::trunc(*days_arg);
  if (!(std::fabs(days) <= double(kMaxWorkdayDays))) return fail(ErrorKind::Num);
  auto holidays = arg_holidays(in.holidays, date1904);
  if (!holidays) return fail(holidays.error());
  const int per_week = working_days_per_week(in.mask);
  if (per_week == 0) return fail(ErrorKind::Value);
  std::int64_t cur = *start;
  if (days == 0) return double(cur);
  std::erase_if(*holidays, [&](std::int64_t h) { return !is_working(in.mask, date1904, h); });
  const std::int64_t dir = days > 0 ? 1 : -1;
  auto rem = static_cast<std::int64_t>(std::fabs(days));
  while (rem >= 1) {
    const std::int64_t q = (rem - 1) / per_week;
    std::int64_t next = cur + dir * 7 * q;
    rem -= q * per_week;
    while (rem > 0) {
      next += dir;
      if (is_working(in.mask, date1904, next)) --rem;
    }
    const std::int64_t lo = dir > 0 ? cur + 1 : next, hi = dir > 0 ? next : cur - 1;
    rem = std::upper_bound(holidays->begin(), holidays->end(), hi) -
          std::lower_bound(holidays->begin(), holidays->end(), lo);
    cur = next;
    if (cur < 0 || cur > kLastSerial) return fail(ErrorKind::Num);
  }
  return double(cur);
}

const Value* arg_value(Args args, std::size_t count, std::size_t i) {
  return i < count && i < args.size() ? &args[i].value : nullptr;
}

// The .INTL forms read their weekend before anything else.
std::expected<WorkdayInputs, ErrorKind> intl_inputs(Args args, std::size_t count) {
  WorkdayInputs in;
  auto mask = arg_weekend(count > 2 && args.size() > 2 ? &args[2] : nullptr);
  if (!mask) return fail(mask.error());
  in.mask = *mask;
  in.holidays = arg_value(args, count, 3);
  return in;
}

std::expected<double, ErrorKind> iso_week(bool date1904, std::int64_t n) {
  const int monday_based = mod7(weekday_of_day(date1904, n) + 6);
  const std::int64_t thursday = n - monday_based + 3;
  std::int64_t jan1;
  if (thursday < (date1904 ? 0 : 1)) {
    jan1 = -364 - (date1904 ? 1 : 0);
  } else {
    auto p = core::serial_to_date_parts(date1904, double(thursday));
    if (!p) return fail(ErrorKind::Num);
    auto j = core::date_serial(date1904, p->year, 1, 1);
    if (!j) return fail(ErrorKind::Num);
    jan1 = *j;
  }
  return double(floor_div(thursday - jan1, 7) + 1);
}

}  // namespace

void fn_weekday(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  const bool d1904 = is_1904(context);
  auto n = arg_day_number(args, count, 0, d1904);
  if (!n) return store(out, fail(n.error()));
  auto type = arg_return_type(args, count);
  if (!type) return store(out, fail(type.error()));
  const int w = weekday_of_day(d1904, *n);
  switch (*type) {
    case 1:
    case 17:
      return store(out, double(w + 1));
    case 2:
    case 11:
      return store(out, double(w == 0 ? 7 : w));
    case 3:
      return store(out, double(w == 0 ? 6 : w - 1));
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
      return store(out, double(mod7(w - *type + 10) + 1));
    default:
      return store(out, fail(ErrorKind::Num));
  }
}

void fn_weeknum(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  const bool d1904 = is_1904(context);
  auto n = arg_day_number(args, count, 0, d1904);
  if (!n) return store(out, fail(n.error()));
  auto type = arg_return_type(args, count);
  if (!type) return store(out, fail(type.error()));
  int begins = 0;
  switch (*type) {
    case 1:
    case 17:
      begins = 0;
      break;
    case 2:
    case 11:
      begins = 1;
      break;
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
      begins = static_cast<int>(*type - 10);
      break;
    case 21:
      return store(out, iso_week(d1904, *n));
    default:
      return store(out, fail(ErrorKind::Num));
  }
  auto p = core::serial_to_date_parts(d1904, double(*n));
  if (!p) return store(out, fail(ErrorKind::Num));
  auto jan1 = core::date_serial(d1904, p->year, 1, 1);
  if (!jan1) return store(out, fail(ErrorKind::Num));
  const int w1 = weekday_of_day(d1904, *jan1);
  store(out, double(floor_div(*n - *jan1 + mod7(w1 - begins), 7) + 1));
}

void fn_isoweeknum(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  const bool d1904 = is_1904(context);
  auto n = arg_day_number(args, count, 0, d1904);
  if (!n) return store(out, fail(n.error()));
  store(out, iso_week(d1904, *n));
}

void fn_networkdays(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  WorkdayInputs in;
  in.holidays = arg_value(args, count, 2);
  store(out, count_working_days(args, count, is_1904(context), in));
}

void fn_networkdays_intl(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto in = intl_inputs(args, count);
  if (!in) return store(out, fail(in.error()));
  store(out, count_working_days(args, count, is_1904(context), *in));
}

void fn_workday(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  WorkdayInputs in;
  in.holidays = arg_value(args, count, 2);
  store(out, add_working_days(args, count, is_1904(context), in));
}

void fn_workday_intl(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto in = intl_inputs(args, count);
  if (!in) return store(out, fail(in.error()));
  store(out, add_working_days(args, count, is_1904(context), *in));
}

}  // namespace tabulorix::functions::date
