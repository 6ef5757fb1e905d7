#pragma once
// Calendar helpers for serial day numbers: a date is a whole number of days counted in the 1900
// system (1 January 1900 is 1, and 29 February 1900 exists as 60) or the 1904 system (1 January
// 1904 is 0); a time of day is a fraction of a day.
#include <cstdint>
#include <optional>

namespace tabulorix::core {

inline constexpr std::int64_t kMaxSerial1900 = 2'958'465;  // 31 December 9999
inline constexpr std::int64_t kMaxSerial1904 = 2'957'003;

// Days of a month in the Gregorian calendar (February 1900 has 28); 0 for a month outside 1-12.
int days_in_month(std::int64_t year, std::int64_t month) noexcept;

// Serial of a date. Any month carries into the year (13 is January of the next year, 0 December
// of the one before); a year 0-1899 has 1900 added first; the day is added to the first of the
// month unchecked (day 0 is the last day of the month before). None when the date falls outside
// the date system (years 1900/1904 to 9999).
std::optional<std::int64_t> date_serial(bool date1904, std::int64_t year, std::int64_t month,
                                        std::int64_t day) noexcept;

struct DateParts {
  std::int32_t year = 0;
  std::uint32_t month = 1;  // 1..12
  std::uint32_t day = 0;    // 0 only for serial 0 of the 1900 system
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
  std::uint32_t millisecond = 0;
  std::uint32_t weekday = 0;  // 0 Sunday .. 6 Saturday
};

// The parts of a serial, its time rounded to the millisecond. None for non-finite or out-of-range
// serials (0 <= x < 2,958,466 in the 1900 system, 0 <= x < 2,957,004 in the 1904 system), also
// when the time rounds past the last day.
std::optional<DateParts> serial_to_date_parts(bool date1904, double x) noexcept;

// The year of today's date in UTC, from the system clock.
std::int64_t current_utc_year() noexcept;

}  // namespace tabulorix::core
