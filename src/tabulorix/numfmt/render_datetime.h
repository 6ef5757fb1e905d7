#pragma once
// Serial date numbers back to calendar dates and times, and showing a serial through a DateTime
// section (dates, month and weekday names, 12/24-hour clocks, fractions of a second, elapsed time).
#include <cstdint>
#include <optional>

#include "tabulorix/numfmt/number_format.h"
#include "tabulorix/numfmt/render_number.h"

namespace tabulorix::numfmt {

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

// None for non-finite or out-of-range serials (0 <= x < 2,958,466 in the 1900 system,
// 0 <= x < 2,957,004 in the 1904 system), also when the time rounds past the last day.
std::optional<DateParts> serial_to_date(bool date1904, double x);

// x >= 0; section.kind == DateTime. None when the value cannot be shown.
std::optional<RenderedSection> render_datetime_section(const FormatSection& section, double x,
                                                       bool date1904);

}  // namespace tabulorix::numfmt
