#pragma once
// Walks over the stored cells of a range and over a page's positions. Both visit only what is
// there and stop as soon as the caller has its answer.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "tabulorix/core/references.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::model {

// fn(row, col, const Cell&) for each stored cell inside `range`, row by row and within a row by
// column; positions without a stored cell are skipped, so a whole-column range costs only the rows
// the store spans. fn returns false to stop.
template <class Fn>
void cells_in_range(const CellStore& store, const core::RangeRef& range, Fn&& fn) {
  const core::RangeRef rect{
      {std::min(range.start.row, range.end.row), std::min(range.start.col, range.end.col)},
      {std::max(range.start.row, range.end.row), std::max(range.start.col, range.end.col)}};
  walk_cells_in(store, rect, std::forward<Fn>(fn));
}

// The first of positions[cursor…] whose cell has something to draw, with what `drawable(sheet,
// row, col)` answered for it (an optional display style); `cursor` moves past it, so a page is
// walked one drawable cell at a time. None when no later position qualifies.
template <class Drawable>
auto next_drawable_cell(std::span<const core::CellRef> positions, std::size_t& cursor,
                        const Sheet& sheet, Drawable&& drawable)
    -> std::optional<
        std::pair<core::CellRef, typename decltype(drawable(sheet, std::uint32_t{},
                                                            std::uint32_t{}))::value_type>> {
  while (cursor < positions.size()) {
    const core::CellRef at = positions[cursor++];
    if (auto style = drawable(sheet, at.row, at.col)) return std::make_pair(at, std::move(*style));
  }
  return std::nullopt;
}

}  // namespace tabulorix::model
