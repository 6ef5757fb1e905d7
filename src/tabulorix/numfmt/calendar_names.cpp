#include "tabulorix/numfmt/calendar_names.h"

#include "base/calendar.h"
#include "base/utf8.h"

namespace tabulorix::numfmt {

namespace {

constexpr std::string_view kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
constexpr std::string_view kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
// Two-word names are joined by U+00A0 so that they never break across lines.
constexpr std::string_view kHijriMonths[] = {
    "محرم",
    "صفر",
    "ربيع\u00A0الأول",
    "ربيع\u00A0الثاني",
    "جمادى\u00A0الأولى",
    "جمادى\u00A0الثانية",
    "رجب",
    "شعبان",
    "رمضان",
    "شوال",
    "ذو\u00A0القعدة",
    "ذو\u00A0الحجة",
};
constexpr std::string_view kArabicWeekdays[] = {
    "الأحد", "الإثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت",
};

// The first three bytes when they end on a character boundary, else the whole name.
std::string_view short_name(std::string_view name) {
  if (name.size() > 3 && base::utf8_is_boundary(name, 3)) return name.substr(0, 3);
  return name;
}

std::uint32_t month_length(std::int64_t y, std::uint32_t m) {
  return static_cast<std::uint32_t>(base::days_in_month(y, m));
}

// Days from 0001-01-01 (day 1), proleptic Gregorian.
std::int64_t rata_die(std::int64_t y, std::uint32_t m, std::uint32_t d) {
  const std::int64_t yy = y - 1;
  std::int64_t days = yy * 365 + yy / 4 - yy / 100 + yy / 400;
  for (std::uint32_t i = 1; i < m; ++i) days += month_length(y, i);
  return days + d;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

std::optional<CalendarNames> calendar_names(bool hijri, const CalendarDate& date) {
  CalendarNames out;
  if (!hijri) {
    if (date.month >= 1 && date.month <= 12) {
      out.month_name = kMonths[date.month - 1];
      out.month_short_name = short_name(out.month_name);
    }
    if (date.weekday <= 6) {
      out.weekday_name = kWeekdays[date.weekday];
      out.weekday_short_name = short_name(out.weekday_name);
    }
    out.year = date.year;
    out.month = date.month;
    out.day = date.day;
    return out;
  }
  if (date.day > month_length(date.year, date.month)) return std::nullopt;
  // Years far outside the calendar range cannot name a Hijri date; keep the arithmetic bounded.
  if (date.year < 1 || date.year > 1'000'000) return std::nullopt;
  const std::int64_t r = rata_die(date.year, date.month, date.day == 0 ? 1 : date.day);
  if (r < 227014) return std::nullopt;
  const std::int64_t n = r - 227014;
  auto b = [](std::int64_t y) { return 354 * (y - 1) + floor_div(11 * y + 4, 30); };
  const std::int64_t y0 = floor_div(30 * n + 10646, 10631);
  const std::int64_t y = n < b(y0) ? y0 - 1 : n < b(y0 + 1) ? y0 : y0 + 1;
  const std::int64_t t = n - 354 * y - floor_div(11 * y + 4, 30);
  std::int64_t m = floor_div(11 * t + 4224, 325);
  if (m < 2) m = 1;
  if (m > 12) m = 12;
  const std::int64_t d = t - 29 * m - floor_div(m, 2) + 384;
  if (date.weekday > 6 || d < 0) return std::nullopt;
  out.month_name = kHijriMonths[m - 1];
  out.month_short_name = out.month_name;
  out.weekday_name = kArabicWeekdays[date.weekday];
  out.weekday_short_name = out.weekday_name;
  out.year = y;
  out.month = std::uint32_t(m);
  out.day = std::uint32_t(d);
  return out;
}

void push_prefix_chars(std::string& out, std::string_view source, unsigned n) {
  std::size_t i = 0;
  for (unsigned k = 0; k < n && i < source.size(); ++k) base::utf8_next(source, i);
  out.append(source.substr(0, i));
}

}  // namespace tabulorix::numfmt
