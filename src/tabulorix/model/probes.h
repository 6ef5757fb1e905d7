#pragma once
// Questions about the stored cells of a region, answered without stepping through empty positions,
// and the visible bounds of a table's range.

#include <cstdint>

#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/model/style.h"

namespace tabulorix::model {

// Visits the stored cells of a region in row-major order until fn(row, col, cell) returns true;
// returns whether it did.
template <class Fn>
bool any_stored_cell_in(const CellStore& store, const core::RangeRef& region, Fn&& fn) {
  return !walk_cells_in(store, region, [&](std::uint32_t r, std::uint32_t c, const Cell& cell) {
    return !fn(r, c, cell);
  });
}

// A stored cell with a value, a formula or Python code (a style alone is blank).
bool region_has_nonblank_cell(const Sheet& sheet, const core::RangeRef& region);
// A stored cell whose effective style is locked (row and column styles do not count).
bool region_has_locked_cell(const Sheet& sheet, const StyleTable& styles,
                            const core::RangeRef& region);
// A stored cell of the row with a font above 11 points (or not a number) or wrapped text.
bool row_needs_measuring(const Sheet& sheet, std::uint32_t row, const StyleTable& styles);

// Visits the formula cells in row-major order until fn(row, col, formula) returns true.
template <class Fn>
void formula_cells(const Sheet& sheet, Fn&& fn) {
  walk_cells_in(sheet.cells, kWholeStore, [&](std::uint32_t r, std::uint32_t c, const Cell& cell) {
    return !(cell.formula && fn(r, c, cell.formula));
  });
}

struct VisibleBounds {
  std::uint32_t first_row, last_row, first_col, last_col;
  bool operator==(const VisibleBounds&) const = default;
};
// First and last visible row and column of the range; first > last when none is visible.
VisibleBounds visible_range_bounds(const Sheet& sheet, const core::RangeRef& range);

}  // namespace tabulorix::model
