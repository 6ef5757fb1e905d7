#pragma once
// Precision as displayed: a number stored by a formula becomes the number its cell shows (1/3
// under "0.00" is stored as 0.33). Callers keep one FormatMemo per recalculation or command, so
// each style's format is parsed once and style changes are seen by the next one.
#include <cstdint>
#include <optional>

#include "base/hash.h"
#include "tabulorix/core/value.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/numfmt/number_format.h"

namespace tabulorix::calc {

// Style index -> its parsed number format; none stands for General.
struct FormatMemo {
  base::FlatMap<std::uint32_t, std::optional<numfmt::SharedNumberFormat>> formats;
};

// x as the cell (sheet index, 0-based row and column) shows it; unchanged under General, date,
// time and text sections, for non-finite x and for a sheet index outside the workbook.
double round_to_displayed_precision(FormatMemo& memo, const model::Workbook& workbook,
                                    std::uint64_t sheet, std::uint32_t row, std::uint32_t col,
                                    double x);

// Numbers rounded as above; every other value, arrays included, returned unchanged.
core::Value apply_displayed_precision(FormatMemo& memo, const model::Workbook& workbook,
                                      std::uint64_t sheet, std::uint32_t row, std::uint32_t col,
                                      core::Value value);

}  // namespace tabulorix::calc
