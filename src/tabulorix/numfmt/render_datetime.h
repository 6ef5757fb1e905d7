#pragma once
// Showing a serial through a DateTime section (dates, month and weekday names, 12/24-hour clocks,
// fractions of a second, elapsed time).
#include <cstdint>
#include <optional>

#include "tabulorix/numfmt/number_format.h"
#include "tabulorix/numfmt/render_number.h"

namespace tabulorix::numfmt {

// x >= 0; section.kind == DateTime. None when the value cannot be shown.
std::optional<RenderedSection> render_datetime_section(const FormatSection& section, double x,
                                                       bool date1904);

}  // namespace tabulorix::numfmt
