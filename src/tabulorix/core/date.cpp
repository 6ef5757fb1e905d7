#include "tabulorix/core/date.h"

#include <chrono>

#include "base/saturating.h"

namespace tabulorix::core {
namespace {

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days from 1 January 1970 to the given Gregorian date; year is within 1900..9999 here.
constexpr std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) noexcept {
  y -= m <= 2;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

constexpr bool is_leap(std::int64_t y) noexcept {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

}  // namespace

int days_in_month(std::int64_t year, std::int64_t month) noexcept {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap(year)) return 29;
  return kDays[month - 1];
}

std::optional<std::int64_t> date_serial(bool date1904, std::int64_t year, std::int64_t month,
                                        std::int64_t day) noexcept {
  if (year >= 0 && year <= 1899) year += 1900;
  // Carry the month into 1..12 without overflow for any 64-bit month.
  std::int64_t carry, m;
  if (month >= 1) {
    carry = (month - 1) / 12;
    m = (month - 1) % 12 + 1;
  } else {
    const std::int64_t r = month % 12;  // -11..0
    m = r + 12;
    carry = (month - r) / 12 - 1;
  }
  auto y = base::checked_add(year, carry);
  if (!y) return std::nullopt;
  if (*y < (date1904 ? 1904 : 1900) || *y > 9999) return std::nullopt;
  std::int64_t base_days = days_from_civil(*y, m, 1);
  if (date1904) {
    base_days += 24'107;
  } else {
    base_days += (*y == 1900 && m <= 2) ? 25'568 : 25'569;
  }
  auto serial = base::checked_add(base_days, day);
  if (!serial) return std::nullopt;
  *serial -= 1;
  if (*serial < 0 || *serial > (date1904 ? kMaxSerial1904 : kMaxSerial1900)) return std::nullopt;
  return *serial;
}

std::int64_t current_utc_year() noexcept {
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  return static_cast<int>(std::chrono::year_month_day(today).year());
}

}  // namespace tabulorix::core
