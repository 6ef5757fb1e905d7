#pragma once
// The rows a filter hides inside a range: fill, clear and paste special leave them alone.

#include <cstdint>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::engine {

// Hidden rows of the range that lie in the data rows of a filter with at least one criterion
// (the sheet's AutoFilter or a table's), ascending. Rows hidden by hand are not among them.
std::vector<std::uint32_t> filtered_rows_in_range(const model::Sheet& sheet,
                                                  const core::RangeRef& range);

}  // namespace tabulorix::engine
