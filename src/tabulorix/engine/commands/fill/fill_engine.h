#pragma once
// The fill engine: extends a source block over a target block that holds it in a corner, as a
// series, a copy, formats only or values only. Used by the fill commands and the data tools.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/engine/edit.h"

namespace tabulorix::engine {

enum class FillMode : std::uint8_t {
  Days,
  Weekdays,
  Months,
  Years,
  Series,
  Alternate,
  Copy,
  Formats,
  Values,
  Extend
};

// Exact lower-case names; anything else is Series.
FillMode fill_mode_from_name(std::optional<std::string_view> name);

inline constexpr std::uint64_t kMaxFillCells = 5'000'000;

// Writes the extension into the edit's workbook and reports the written cells. `skip_rows`
// (ascending) are left alone. "The fill is too large." past 5,000,000 new cells.
std::expected<void, CommandError> fill_series(EditContext& ctx, std::size_t sheet,
                                              const core::RangeRef& source,
                                              const core::RangeRef& target, FillMode mode,
                                              const std::vector<std::uint32_t>& skip_rows);

}  // namespace tabulorix::engine

namespace tabulorix::engine {

// The Series dialog: each row (by_rows) or column of the range whose first cell holds a number
// continues it by the step.
struct SeriesRequest {
  core::RangeRef range;
  bool by_rows = false;
  std::string type = "linear";  // linear | growth | date; anything else is linear
  double step = 1;
  std::optional<double> stop;
  std::string date_unit = "day";  // day | weekday | month | year
};
std::expected<void, CommandError> fill_series_values(EditContext& ctx, std::size_t sheet,
                                                     const SeriesRequest& request);

}  // namespace tabulorix::engine
