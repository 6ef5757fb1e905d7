#pragma once
// The style a cell is drawn with on a page or in the grid: the covering table's style, else the
// stored style of the cell, row or column, with the differential formatting of matching
// conditional formats laid over it, and the colour painted as its background.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "tabulorix/display/cond_format_eval.h"
#include "tabulorix/model/probes.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::display {

// One per sheet of one workbook snapshot (a page plan, a grid pass): the conditional-format
// statistics and the visible extent of each table range met.
struct DisplayStyleCache {
  CfStatsCache cf;
  std::map<std::pair<core::CellRef, core::CellRef>, model::VisibleBounds> table_bounds;
};

struct DisplayStyle {
  model::Style style;
  std::optional<CfDisplay> cf;
  std::optional<std::uint32_t> fill;  // 0xRRGGBB painted as the background, none: nothing
};

DisplayStyle cell_display_style(const model::Workbook& workbook, std::size_t sheet,
                                std::uint32_t row, std::uint32_t col, DisplayStyleCache& cache);

}  // namespace tabulorix::display
