#pragma once
// Walks over the part of a sheet inside a rectangle, touching only what is stored there: the cells
// through their 64-row bands, the spilled values through their ordered map. Costs follow the
// stored content, never the rectangle's size.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "tabulorix/core/references.h"
#include "tabulorix/model/cell_cursor.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::calc::detail {

inline bool rect_contains(const core::RangeRef& r, std::uint32_t row, std::uint32_t col) noexcept {
  return r.start.row <= row && row <= r.end.row && r.start.col <= col && col <= r.end.col;
}

inline bool rects_intersect(const core::RangeRef& a, const core::RangeRef& b) noexcept {
  return a.start.row <= b.end.row && b.start.row <= a.end.row && a.start.col <= b.end.col &&
         b.start.col <= a.end.col;
}

// a ⊆ b
inline bool rect_inside(const core::RangeRef& a, const core::RangeRef& b) noexcept {
  return b.start.row <= a.start.row && a.end.row <= b.end.row && b.start.col <= a.start.col &&
         a.end.col <= b.end.col;
}

inline std::uint32_t saturating_end(std::uint32_t start, std::uint64_t count) noexcept {
  if (count == 0) return start;
  const std::uint64_t end = std::uint64_t{start} + (count - 1);
  return end > 0xFFFF'FFFFull ? 0xFFFF'FFFFu : static_cast<std::uint32_t>(end);
}

// fn(row, col, const model::Cell&) -> bool (false stops); row-major. Returns false when stopped.
template <class Fn>
bool walk_stored_cells(const model::CellStore& store, const core::RangeRef& rect, Fn&& fn) {
  return model::walk_cells_in(store, rect, std::forward<Fn>(fn));
}

// fn(const core::CellRef&, const core::Value&) -> bool (false stops); ascending (row, col). One
// query over the whole key span when the rectangle has at least as many rows as the map has
// entries, one query per row otherwise. Returns false when stopped.
template <class Fn>
bool walk_spilled_values(const model::Sheet& sheet, const core::RangeRef& rect, Fn&& fn) {
  const auto& map = sheet.spill_values;
  if (map.empty()) return true;
  const std::uint64_t rows = std::uint64_t{rect.end.row} - rect.start.row + 1;
  if (rows >= map.size()) {
    auto it = map.lower_bound(core::CellRef{rect.start.row, rect.start.col});
    for (; it != map.end() && it->first <= core::CellRef{rect.end.row, rect.end.col}; ++it)
      if (it->first.col >= rect.start.col && it->first.col <= rect.end.col)
        if (!fn(it->first, it->second)) return false;
    return true;
  }
  for (std::uint32_t r = rect.start.row;; ++r) {
    auto it = map.lower_bound(core::CellRef{r, rect.start.col});
    for (; it != map.end() && it->first <= core::CellRef{r, rect.end.col}; ++it)
      if (!fn(it->first, it->second)) return false;
    if (r == rect.end.row) break;
  }
  return true;
}

// Finds stored cells of one store, remembering the band and row of the last lookup.
using StoredCellReader = model::CellCursor;

inline bool has_spilled_value_in(const model::Sheet& sheet, const core::RangeRef& rect) {
  return !walk_spilled_values(sheet, rect,
                              [](const core::CellRef&, const core::Value&) { return false; });
}

}  // namespace tabulorix::calc::detail
