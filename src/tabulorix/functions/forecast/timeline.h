#pragma once
// The regular x-axis of an exponential-smoothing forecast: numbers a constant step apart, or
// dates a whole number of months apart (on a fixed day of the month, clamped to the month's
// length, or on every month's last day). Used by the FORECAST.ETS functions and by the forecast
// sheet, which places its rows with detect_timeline, timeline_steps_beyond and timeline_point.
// Pure functions; every failure (non-finite input, irregular or too sparse values, dates the date
// system cannot hold, overflow) is std::nullopt.
#include <cstdint>
#include <optional>
#include <span>

namespace tabulorix::functions {

enum class TimelineKind : std::uint8_t {
  MonthEnd = 0,    // the last day of every step-th month
  DayOfMonth = 1,  // day `day_of_month` of every step-th month, clamped to the month's length
  Numeric = 2,     // start + i * step
};

// Grid index 0 is the first known point. Numeric timelines use `start` and `step`; monthly ones
// `start_month` (year * 12 + month - 1 of the first date) and `step_months` (at least 1).
struct Timeline {
  TimelineKind kind = TimelineKind::Numeric;
  std::uint32_t day_of_month = 0;
  double start = 0;
  double step = 1;
  std::int64_t start_month = 0;
  std::int64_t step_months = 1;
  bool date_1904 = false;
  std::int64_t last_index = 0;  // grid index of the last known point; set by detect_timeline
};

// Detected timelines hold fewer than this many grid points.
inline constexpr std::int64_t kMaxTimelinePoints = 200'000;

// The grid behind x values sorted ascending without repeats; last_index stays 0.
std::optional<Timeline> build_timeline(std::span<const double> xs, bool date_1904);
// The grid behind x values in any order (repeats allowed) with its last known point, when at most
// 30 % of the grid points up to the last value lack a value.
std::optional<Timeline> detect_timeline(std::span<const double> xs, bool date_1904);
// The fractional grid index of x (a date's time of day and day within its month included).
std::optional<double> timeline_position(const Timeline& timeline, double x);
// timeline_position - last_index: 1 is the grid point right after the last known one.
std::optional<double> timeline_steps_beyond(const Timeline& timeline, double x);
// The x value (number or date serial) k steps after the last known point.
std::optional<double> timeline_point(const Timeline& timeline, std::uint32_t k);

}  // namespace tabulorix::functions
