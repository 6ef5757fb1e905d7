#include "tabulorix/core/date.h"

#include <chrono>

#include "base/calendar.h"
#include "base/saturating.h"

namespace tabulorix::core {
int days_in_month(std::int64_t year, std::int64_t month) noexcept {
  return base::days_in_month(year, month);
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
  std::int64_t base_days = base::days_from_civil(*y, m, 1);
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
