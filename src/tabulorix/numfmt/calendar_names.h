#pragma once
// Month and weekday names of a date: English for the Gregorian calendar, Arabic with the date
// converted to the tabular Hijri calendar. The names are static texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tabulorix::numfmt {

// A proleptic Gregorian date; day 0 of January 1900 comes from serial 0 of the 1900 system.
struct CalendarDate {
  std::int64_t year = 0;
  std::uint32_t month = 1;    // 1..12
  std::uint32_t day = 1;      // 0..31
  std::uint32_t weekday = 0;  // 0 Sunday .. 6 Saturday
};

struct CalendarNames {
  std::string_view month_name;
  std::string_view month_short_name;
  std::string_view weekday_name;
  std::string_view weekday_short_name;
  std::int64_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;
};

// Gregorian: always a result (empty names out of range). Hijri: none for a day beyond its month,
// a date before 0622-07-18 or a weekday above 6.
std::optional<CalendarNames> calendar_names(bool hijri, const CalendarDate& date);

// Appends the first n characters (Unicode scalar values) of source, or all of it when shorter.
void push_prefix_chars(std::string& out, std::string_view source, unsigned n);

}  // namespace tabulorix::numfmt
