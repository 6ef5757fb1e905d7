#include "tabulorix/numfmt/render_datetime.h"

#include <algorithm>
#include <cmath>

#include "tabulorix/core/date.h"
#include "tabulorix/numfmt/calendar_names.h"

namespace tabulorix::numfmt {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr unsigned kMaxPadding = 20;

bool serial_in_range(bool date1904, double x) {
  return std::isfinite(x) && x >= 0 &&
         x < double((date1904 ? core::kMaxSerial1904 : core::kMaxSerial1900) + 1);
}

void append_number(std::string& out, std::uint64_t v, unsigned width) {
  char buf[24];
  unsigned n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (unsigned i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(buf[--n]);
}

unsigned pad_width(std::uint8_t count) {
  return count <= 1 ? 0 : std::min<unsigned>(count, kMaxPadding);
}

}  // namespace

std::optional<RenderedSection> render_datetime_section(const FormatSection& section, double x,
                                                       bool date1904) {
  if (!serial_in_range(date1904, x)) return std::nullopt;
  static constexpr std::int64_t kUnits[] = {1000, 100, 10, 1};
  const std::int64_t unit = kUnits[std::min<unsigned>(section.subsecond_digits, 3)];
  const double fday = std::floor(x);
  auto day = static_cast<std::int64_t>(fday);
  auto ms =
      static_cast<std::int64_t>(std::round((x - fday) * double(kMsPerDay) / double(unit))) * unit;
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++day;
  }
  const std::int64_t total = day * kMsPerDay + ms;

  // 29 February 1900 has no Hijri date; only durations can be shown for it.
  if (!date1904 && day == 60 && section.hijri) {
    for (const FormatToken& t : section.tokens) {
      if (t.is(FormatTokenKind::DateTime) && t.part != DateTimePart::ElapsedHours &&
          t.part != DateTimePart::ElapsedMinutes && t.part != DateTimePart::ElapsedSeconds)
        return std::nullopt;
    }
  }
  std::optional<core::DateParts> date =
      core::serial_to_date_parts(date1904, section.has_date ? double(day) : 0.0);
  if (!date) return std::nullopt;
  const std::optional<CalendarNames> names = calendar_names(
      section.hijri, CalendarDate{date->year, date->month, date->day, date->weekday});
  if (!names) return std::nullopt;

  const std::int64_t hour24 = ms / 3'600'000;
  const std::int64_t minute = (ms / 60'000) % 60;
  const std::int64_t second = (ms / 1'000) % 60;
  const std::int64_t millisecond = ms % 1'000;
  std::int64_t hour = hour24;
  if (section.has_ampm) {
    hour = hour24 % 12;
    if (hour == 0) hour = 12;
  }
  const bool afternoon = ms >= 43'200'000;

  RenderedSection out;
  bool filled = false;
  for (const FormatToken& t : section.tokens) {
    if (t.is(FormatTokenKind::Fill)) {
      if (!filled) {
        filled = true;
        out.fill_char = t.ch;
        out.fill_at = std::uint32_t(out.text.size());
      }
      continue;
    }
    if (!t.is(FormatTokenKind::DateTime)) {
      format_token_text(t, out.text);
      continue;
    }
    switch (t.part) {
      case DateTimePart::Year:
        if (t.count <= 2)
          append_number(out.text, std::uint64_t(((names->year % 100) + 100) % 100), 2);
        else
          append_number(out.text, std::uint64_t(std::max<std::int64_t>(names->year, 0)), 4);
        break;
      case DateTimePart::Month:
        if (t.count == 1)
          append_number(out.text, names->month, 0);
        else if (t.count == 2)
          append_number(out.text, names->month, 2);
        else if (t.count == 3)
          out.text.append(names->month_short_name);
        else if (t.count == 5)
          push_prefix_chars(out.text, names->month_name, 1);
        else
          out.text.append(names->month_name);
        break;
      case DateTimePart::Day:
        if (t.count == 1)
          append_number(out.text, names->day, 0);
        else if (t.count == 2)
          append_number(out.text, names->day, 2);
        else if (t.count == 3)
          out.text.append(names->weekday_short_name);
        else
          out.text.append(names->weekday_name);
        break;
      case DateTimePart::Hour:
        append_number(out.text, std::uint64_t(hour), pad_width(t.count));
        break;
      case DateTimePart::Minute:
        append_number(out.text, std::uint64_t(minute), pad_width(t.count));
        break;
      case DateTimePart::Second:
        append_number(out.text, std::uint64_t(second), pad_width(t.count));
        break;
      case DateTimePart::ElapsedHours:
        append_number(out.text, std::uint64_t(total / 3'600'000), pad_width(t.count));
        break;
      case DateTimePart::ElapsedMinutes:
        append_number(out.text, std::uint64_t(total / 60'000), pad_width(t.count));
        break;
      case DateTimePart::ElapsedSeconds:
        append_number(out.text, std::uint64_t(total / 1'000), pad_width(t.count));
        break;
      case DateTimePart::SubSecond: {
        out.text.push_back('.');
        const char digits[3] = {char('0' + millisecond / 100), char('0' + millisecond / 10 % 10),
                                char('0' + millisecond % 10)};
        for (unsigned i = 0; i < t.count; ++i) out.text.push_back(i < 3 ? digits[i] : '0');
        break;
      }
      case DateTimePart::AmPm:
        out.text.append(afternoon ? "PM" : "AM");
        break;
      case DateTimePart::AP:
        out.text.push_back(afternoon ? t.ap_p : t.ap_a);
        break;
    }
  }
  return out;
}

}  // namespace tabulorix::numfmt
