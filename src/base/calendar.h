#pragma once
// The proleptic Gregorian calendar as day counts from 1 January 1970, for every date reader and
// writer of both trees.

#include <cstdint>

namespace base {

struct CivilDate {
  std::int64_t year = 1970;
  std::uint32_t month = 1;  // 1..12
  std::uint32_t day = 1;    // 1..31
};

constexpr bool is_leap_year(std::int64_t y) noexcept {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days of a month (February 1900 has 28); 0 for a month outside 1..12.
constexpr int days_in_month(std::int64_t year, std::int64_t month) noexcept {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

// Days from 1 January 1970 to the date; month 1..12, the day added unchecked. Exact for years
// within ±2^50.
constexpr std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) noexcept {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The date `z` days after 1 January 1970.
constexpr CivilDate civil_from_days(std::int64_t z) noexcept {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<std::uint64_t>(z - era * 146097);
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint64_t mp = (5 * doy + 2) / 153;
  CivilDate out;
  out.day = static_cast<std::uint32_t>(doy - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<std::uint32_t>(mp < 10 ? mp + 3 : mp - 9);
  out.year = year + (out.month <= 2 ? 1 : 0);
  return out;
}

}  // namespace base
