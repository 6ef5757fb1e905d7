#include "tabulorix/core/date.h"

#include <chrono>
#include <cmath>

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

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

std::int64_t last_serial(bool date1904) { return date1904 ? kMaxSerial1904 : kMaxSerial1900; }

void set_civil(DateParts& p, std::int64_t days_since_1970) {
  const base::CivilDate c = base::civil_from_days(days_since_1970);
  p.year = static_cast<std::int32_t>(c.year);
  p.month = c.month;
  p.day = c.day;
}

DateParts date_of_day(bool date1904, std::int64_t day) {
  DateParts p;
  if (date1904) {
    set_civil(p, day - 24107);
    p.weekday = static_cast<std::uint32_t>(((day - 24103) % 7 + 7) % 7);
    return p;
  }
  p.weekday = static_cast<std::uint32_t>((day + 6) % 7);
  if (day == 0) {
    p.year = 1900;
    p.month = 1;
    p.day = 0;
  } else if (day == 60) {
    p.year = 1900;
    p.month = 2;
    p.day = 29;
  } else {
    set_civil(p, day - 25569 + (day < 60 ? 1 : 0));
  }
  return p;
}

}  // namespace

std::optional<DateParts> serial_to_date_parts(bool date1904, double x) noexcept {
  if (!(std::isfinite(x) && x >= 0 && x < double(last_serial(date1904) + 1))) return std::nullopt;
  const double fday = std::floor(x);
  auto day = static_cast<std::int64_t>(fday);
  auto ms = static_cast<std::int64_t>(std::round((x - fday) * double(kMsPerDay)));
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++day;
    if (day > last_serial(date1904)) return std::nullopt;
  }
  DateParts p = date_of_day(date1904, day);
  p.hour = static_cast<std::uint32_t>(ms / 3'600'000);
  p.minute = static_cast<std::uint32_t>((ms / 60'000) % 60);
  p.second = static_cast<std::uint32_t>((ms / 1'000) % 60);
  p.millisecond = static_cast<std::uint32_t>(ms % 1'000);
  return p;
}

std::int64_t current_utc_year() noexcept {
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  return static_cast<int>(std::chrono::year_month_day(today).year());
}

}  // namespace tabulorix::core
