// Day-count bases and YEARFRAC. YEARFRAC keeps rules of its own for bases 0 and 1 that differ
// from year_fraction, which the securities functions use.
#include "tabulorix/functions/date/day_count.h"

#include <algorithm>
#include <cmath>

#include "base/calendar.h"
#include "tabulorix/core/date.h"
#include "tabulorix/functions/date/date_functions.h"
#include "tabulorix/functions/date/date_support.h"

namespace tabulorix::functions::date {

namespace {

using core::Value;

constexpr double kTwo53 = 9'007'199'254'740'992.0;

struct Ymd {
  std::int64_t y = 0, m = 0, d = 0;
};

std::expected<Ymd, ErrorKind> ymd(bool date1904, double serial) {
  auto p = core::serial_to_date_parts(date1904, serial);
  if (!p) return fail(ErrorKind::Num);
  return Ymd{p->year, p->month, p->day};
}

bool is_leap(std::int64_t year) { return base::is_leap_year(year); }

// The serial of 29 February 1900 in the 1900 system.
bool is_1900_leap_day(bool date1904, double serial) { return !date1904 && serial == 60; }

double serial_or(bool date1904, std::int64_t y, std::int64_t m, std::int64_t d, double fallback) {
  auto s = core::date_serial(date1904, y, m, d);
  return s ? double(*s) : fallback;
}

std::expected<double, ErrorKind> actual_actual(bool date1904, double lo, double hi) {
  auto a = ymd(date1904, std::trunc(lo));
  if (!a) return fail(a.error());
  auto b = ymd(date1904, std::trunc(hi));
  if (!b) return fail(b.error());
  const double days = hi - lo;
  if (a->y == b->y) return days / (is_leap(a->y) ? 366 : 365);
  if (b->y == a->y + 1 &&
      (b->m < a->m || (b->m == a->m && b->d <= std::max<std::int64_t>(a->d, 1)))) {
    const bool long_year =
        (is_leap(a->y) && a->m <= 2) || (is_leap(b->y) && (b->m >= 3 || (b->m == 2 && b->d == 29)));
    return days / (long_year ? 366 : 365);
  }
  auto j1 = core::date_serial(date1904, a->y, 1, 1);
  if (!j1) return fail(ErrorKind::Num);
  const double j2 = serial_or(date1904, b->y + 1, 1, 1,
                              double((date1904 ? core::kMaxSerial1904 : core::kMaxSerial1900) + 1));
  return days / ((j2 - double(*j1)) / double(b->y - a->y + 1));
}

std::expected<double, ErrorKind> yearfrac(Args args, std::size_t count, bool date1904) {
  auto s = arg_day_number(args, count, 0, date1904);
  if (!s) return fail(s.error());
  auto e = arg_day_number(args, count, 1, date1904);
  if (!e) return fail(e.error());
  std::int64_t basis = 0;
  if (count > 2 && args.size() > 2 && !args[2].omitted()) {
    auto b = arg_number(args, count, 2);
    if (!b) return fail(b.error());
    if (!std::isfinite(*b) || std::fabs(*b) > kTwo53) return fail(ErrorKind::Num);
    basis = static_cast<std::int64_t>(std::trunc(*b));
  }
  const double lo = double(std::min(*s, *e)), hi = double(std::max(*s, *e));
  auto a = ymd(date1904, lo);
  if (!a) return fail(a.error());
  auto b = ymd(date1904, hi);
  if (!b) return fail(b.error());
  if (basis < 0 || basis > 4) return fail(ErrorKind::Num);
  const double days = hi - lo;
  std::int64_t y1 = a->y, m1 = a->m, d1 = a->d, y2 = b->y, m2 = b->m, d2 = b->d;
  double result = 0;
  switch (basis) {
    case 0: {
      const std::int64_t d1_given = d1;
      if (m1 == 2 && d1 == core::days_in_month(y1, 2)) {
        if (m2 == 2 && d2 == core::days_in_month(y2, 2)) d2 = 30;
        d1 = 30;
      }
      if (d1 == 31) d1 = 30;
      if (d2 == 31 && (d1_given == 30 || d1_given == 31)) d2 = 30;
      result = double((y2 - y1) * 360 + (m2 - m1) * 30 + d2 - d1) / 360;
      break;
    }
    case 1: {
      const bool hi_leap_day = is_1900_leap_day(date1904, hi);
      if (y1 == y2) {
        result = days / ((is_leap(y1) || hi_leap_day) ? 366 : 365);
      } else if (y2 == y1 + 1 && (m2 < m1 || (m2 == m1 && d2 <= d1))) {
        const bool long_year = leap_day_between(date1904, lo, hi, y1, y2) || hi_leap_day;
        result = days / (long_year ? 366 : 365);
      } else {
        const double j2 = serial_or(date1904, y2 + 1, 1, 1, hi + 1);
        const double j1 = serial_or(date1904, y1, 1, 1, lo);
        result = days / ((j2 - j1) / double(y2 - y1 + 1));
      }
      break;
    }
    case 2:
      result = days / 360;
      break;
    case 3:
      result = days / 365;
      break;
    default:
      d1 = std::min<std::int64_t>(d1, 30);
      d2 = std::min<std::int64_t>(d2, 30);
      result = double((m2 - m1) * 30 + d2 + (y2 - y1) * 360 - d1) / 360;
      break;
  }
  if (!std::isfinite(result)) return fail(ErrorKind::Num);
  return result;
}

}  // namespace

std::expected<int, ErrorKind> arg_basis(Args args, std::size_t count, std::size_t i) {
  auto b = arg_number_or(args, count, i, 0);
  if (!b) return fail(b.error());
  const double t = std::trunc(*b);
  if (!(t >= 0 && t <= 4)) return fail(ErrorKind::Num);
  return static_cast<int>(t);
}

std::expected<int, ErrorKind> arg_frequency(Args args, std::size_t count, std::size_t i) {
  auto f = arg_number(args, count, i);
  if (!f) return fail(f.error());
  const double t = std::trunc(*f);
  if (t != 1 && t != 2 && t != 4) return fail(ErrorKind::Num);
  return static_cast<int>(t);
}

std::expected<double, ErrorKind> days_30_360(bool date1904, double start, double end, bool us) {
  auto a = ymd(date1904, std::trunc(start));
  if (!a) return fail(a.error());
  auto b = ymd(date1904, std::trunc(end));
  if (!b) return fail(b.error());
  std::int64_t d1 = std::max<std::int64_t>(a->d, 1), d2 = std::max<std::int64_t>(b->d, 1);
  if (!us) {
    d1 = std::min<std::int64_t>(d1, 30);
    d2 = std::min<std::int64_t>(d2, 30);
  } else {
    const bool start_feb_end = a->m == 2 && d1 >= core::days_in_month(a->y, 2);
    if (start_feb_end && b->m == 2 && d2 >= core::days_in_month(b->y, 2)) {
      d1 = d2 = 30;
    } else if (start_feb_end) {
      d1 = 30;
      if (b->d == 31) d2 = 30;
    } else {
      if (a->d == 31) d1 = 30;
      if (b->d == 31 && a->d >= 30) d2 = 30;
    }
  }
  return double((d2 - d1) + (b->m - a->m) * 30 + (b->y - a->y) * 360);
}

std::expected<double, ErrorKind> day_count_days(bool date1904, double start, double end,
                                                int basis) {
  if (basis == 0) return days_30_360(date1904, start, end, true);
  if (basis == 4) return days_30_360(date1904, start, end, false);
  return end - start;
}

std::expected<double, ErrorKind> year_fraction(bool date1904, double a, double b, int basis) {
  const double lo = std::min(a, b), hi = std::max(a, b);
  switch (basis) {
    case 0:
    case 4: {
      auto days = days_30_360(date1904, lo, hi, basis == 0);
      if (!days) return fail(days.error());
      return *days / 360;
    }
    case 1:
      return actual_actual(date1904, lo, hi);
    case 2:
      return (hi - lo) / 360;
    case 3:
      return (hi - lo) / 365;
    default:
      return fail(ErrorKind::Num);
  }
}

std::expected<double, ErrorKind> basis_year_days(bool date1904, double settlement, int basis) {
  if (basis == 3) return 365.0;
  if (basis != 1) return 360.0;
  auto p = ymd(date1904, std::trunc(settlement));
  if (!p) return fail(p.error());
  return is_leap(p->y) ? 366.0 : 365.0;
}

bool leap_day_between(bool date1904, double lo, double hi, std::int64_t first_year,
                      std::int64_t last_year) {
  for (std::int64_t y = first_year; y <= last_year; ++y) {
    if (!is_leap(y)) continue;
    auto s = core::date_serial(date1904, y, 2, 29);
    if (s && double(*s) >= lo && double(*s) <= hi) return true;
  }
  return false;
}

void fn_yearfrac(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto r = yearfrac(args, count, context.date_system() != 0);
  if (r)
    store_result(out, Value::number(*r));
  else
    store_result(out, ErrorMarker{r.error()});
}

}  // namespace tabulorix::functions::date
