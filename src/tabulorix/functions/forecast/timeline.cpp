#include "tabulorix/functions/forecast/timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "base/calendar.h"
#include "base/saturating.h"
#include "tabulorix/core/date.h"

namespace tabulorix::functions {

namespace {

struct DateParts {
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::int64_t day = 0;  // 0 only for serial 0 of the 1900 system
};

// The date of a whole serial; none outside the date system's range.
std::optional<DateParts> serial_to_date_parts(bool date_1904, double serial) {
  const double limit = static_cast<double>(date_1904 ? core::kMaxSerial1904 : core::kMaxSerial1900);
  if (!(serial >= 0 && serial <= limit)) return std::nullopt;
  const auto s = static_cast<std::int64_t>(serial);
  std::int64_t days;
  if (date_1904) {
    days = base::days_from_civil(1904, 1, 1) + s;
  } else if (s == 0) {
    return DateParts{1900, 1, 0};
  } else if (s == 60) {
    return DateParts{1900, 2, 29};  // the 1900 system counts a 29 February 1900
  } else if (s < 60) {
    days = base::days_from_civil(1899, 12, 31) + s;
  } else {
    days = base::days_from_civil(1899, 12, 30) + s;
  }
  const base::CivilDate c = base::civil_from_days(days);
  return DateParts{c.year, c.month, c.day};
}

std::int64_t month_length(bool date_1904, std::int64_t year, std::int64_t month) {
  if (!date_1904 && year == 1900 && month == 2) return 29;
  return core::days_in_month(year, month);
}

std::int64_t month_index(const DateParts& d) { return d.year * 12 + d.month - 1; }

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

std::optional<Timeline> build_timeline(std::span<const double> xs, bool date_1904) {
  const std::size_t n = xs.size();
  if (n <= 1) return std::nullopt;
  double d = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < n; ++i) d = std::min(d, xs[i] - xs[i - 1]);
  if (d > 0 && std::isfinite(d)) {
    bool regular = true;
    for (std::size_t i = 1; i < n && regular; ++i) {
      const double q = (xs[i] - xs[i - 1]) / d;
      regular = std::fabs(q - std::round(q)) <= 1e-6;
    }
    if (regular) {
      Timeline t;
      t.kind = TimelineKind::Numeric;
      t.start = xs[0];
      t.step = d;
      t.date_1904 = date_1904;
      return t;
    }
  }
  std::vector<std::int64_t> months;
  months.reserve(n);
  bool same_day = true;
  bool month_end = true;
  std::int64_t first_day = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = xs[i];
    if (!(x - std::trunc(x) == 0)) return std::nullopt;
    auto parts = serial_to_date_parts(date_1904, x);
    if (!parts || parts->day == 0) return std::nullopt;
    if (i == 0) first_day = parts->day;
    months.push_back(month_index(*parts));
    same_day = same_day && parts->day == first_day;
    month_end = month_end && parts->day == month_length(date_1904, parts->year, parts->month);
  }
  if (!same_day && !month_end) return std::nullopt;
  std::int64_t step = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const std::int64_t diff = months[i] - months[i - 1];
    if (diff <= 0) return std::nullopt;
    step = std::gcd(step, diff);
  }
  Timeline t;
  t.kind = same_day ? TimelineKind::DayOfMonth : TimelineKind::MonthEnd;
  t.day_of_month = static_cast<std::uint32_t>(first_day);
  t.start_month = months[0];
  t.step_months = step;
  t.date_1904 = date_1904;
  return t;
}

std::optional<Timeline> detect_timeline(std::span<const double> xs, bool date_1904) {
  for (double x : xs)
    if (!std::isfinite(x)) return std::nullopt;
  std::vector<double> distinct(xs.begin(), xs.end());
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  auto t = build_timeline(distinct, date_1904);
  if (!t) return std::nullopt;
  auto p = timeline_position(*t, distinct.back());
  if (!p) return std::nullopt;
  const double h = std::round(*p);
  const double m = static_cast<double>(distinct.size());
  if (!(h >= 0 && h < static_cast<double>(kMaxTimelinePoints) && (h + 1 - m) <= 0.3 * (h + 1)))
    return std::nullopt;
  t->last_index = base::saturating_cast<std::int64_t>(h);
  return t;
}

std::optional<double> timeline_position(const Timeline& timeline, double x) {
  if (timeline.kind == TimelineKind::Numeric) return (x - timeline.start) / timeline.step;
  const double f = std::floor(x);
  auto parts = serial_to_date_parts(timeline.date_1904, f);
  if (!parts || parts->day == 0) return std::nullopt;
  const std::int64_t length = month_length(timeline.date_1904, parts->year, parts->month);
  if (length == 0) return std::nullopt;
  const std::int64_t anchor = timeline.kind == TimelineKind::DayOfMonth
                                  ? std::min<std::int64_t>(timeline.day_of_month, length)
                                  : length;
  const double whole_months = static_cast<double>(month_index(*parts) - timeline.start_month);
  const double within =
      ((x - f) + static_cast<double>(parts->day - anchor)) / static_cast<double>(length);
  return (whole_months + within) / static_cast<double>(timeline.step_months);
}

std::optional<double> timeline_steps_beyond(const Timeline& timeline, double x) {
  auto p = timeline_position(timeline, x);
  if (!p) return std::nullopt;
  const double h = *p - static_cast<double>(timeline.last_index);
  if (!std::isfinite(h)) return std::nullopt;
  return h;
}

std::optional<double> timeline_point(const Timeline& timeline, std::uint32_t k) {
  std::int64_t i = 0;
  if (__builtin_add_overflow(timeline.last_index, static_cast<std::int64_t>(k), &i))
    return std::nullopt;
  if (timeline.kind == TimelineKind::Numeric) {
    const double v = static_cast<double>(i) * timeline.step + timeline.start;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  }
  std::int64_t mi = 0;
  if (__builtin_mul_overflow(i, timeline.step_months, &mi) ||
      __builtin_add_overflow(mi, timeline.start_month, &mi))
    return std::nullopt;
  const std::int64_t year = floor_div(mi, 12);
  const std::int64_t month = mi - year * 12 + 1;
  if (year < std::numeric_limits<std::int32_t>::min() ||
      year > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  if (year < 1900) return std::nullopt;
  const std::int64_t length = month_length(timeline.date_1904, year, month);
  const std::int64_t day = timeline.kind == TimelineKind::DayOfMonth
                               ? std::min<std::int64_t>(timeline.day_of_month, length)
                               : length;
  auto serial = core::date_serial(timeline.date_1904, year, month, day);
  if (!serial) return std::nullopt;
  return static_cast<double>(*serial);
}

}  // namespace tabulorix::functions
