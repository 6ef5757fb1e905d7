#pragma once
// Walks over the part of a sheet inside a rectangle, touching only what is stored there: the cells
// through their 64-row bands, the spilled values through their ordered map. Costs follow the
// stored content, never the rectangle's size.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tabulorix/core/references.h"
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

// Asks the processor to start loading the cache lines of [p, p + bytes), at most four: the pass
// walks stores and formula trees far larger than the caches, one pointer at a time, and loads
// started a few cells ahead hide part of the memory latency.
inline void prefetch_lines(const void* p, std::size_t bytes) noexcept {
  if (bytes == 0) return;
  const auto first = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{63};
  const auto last = (reinterpret_cast<std::uintptr_t>(p) + bytes - 1) & ~std::uintptr_t{63};
  const std::uintptr_t end = std::min(last, first + 3 * 64);
  for (std::uintptr_t line = first; line <= end; line += 64)
    __builtin_prefetch(reinterpret_cast<const void*>(line));
}

// Rows ahead whose cells a walk asks for: enough to cover a memory load at a few ns per row.
inline constexpr std::size_t kWalkRowsAhead = 32;

// fn(row, col, const model::Cell&) -> bool (false stops); row-major. Returns false when stopped.
template <class Fn>
bool walk_stored_cells(const model::CellStore& store, const core::RangeRef& rect, Fn&& fn) {
  const std::uint32_t first_band = model::band_of_row(rect.start.row);
  const std::uint32_t last_band = model::band_of_row(rect.end.row);
  auto band = std::lower_bound(
      store.bands.begin(), store.bands.end(), first_band,
      [](const model::BandEntry& b, std::uint32_t index) { return b.index < index; });
  for (; band != store.bands.end() && band->index <= last_band; ++band) {
    const auto& rows = band->band->rows;
    // Every row's cells are a block of their own: ask for the one some rows ahead, reaching into
    // the next band near the end of this one.
    auto next = band;
    ++next;
    const model::Band* following =
        next != store.bands.end() && next->index <= last_band ? next->band.get() : nullptr;
    if (following) __builtin_prefetch(following->rows.data());
    auto row = std::lower_bound(
        rows.begin(), rows.end(), rect.start.row,
        [](const model::BandRow& r, std::uint32_t value) { return r.row < value; });
    for (; row != rows.end() && row->row <= rect.end.row; ++row) {
      const std::size_t ahead = static_cast<std::size_t>(row - rows.begin()) + kWalkRowsAhead;
      if (ahead < rows.size())
        __builtin_prefetch(rows[ahead].cells.data());
      else if (following && ahead - rows.size() < following->rows.size())
        __builtin_prefetch(following->rows[ahead - rows.size()].cells.data());
      auto cell = std::lower_bound(
          row->cells.begin(), row->cells.end(), rect.start.col,
          [](const model::ColumnCell& c, std::uint32_t value) { return c.col < value; });
      for (; cell != row->cells.end() && cell->col <= rect.end.col; ++cell)
        if (!fn(row->row, cell->col, cell->cell)) return false;
    }
  }
  return true;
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

// Finds stored cells of one store, remembering the band and row of the last lookup: reads of
// neighbouring cells (the usual pattern while a pass walks a sheet row by row) cost a comparison
// or two instead of a search from the top. Holds pointers into the store, so it is valid only
// while the store is not changed; forget() drops them.
class StoredCellReader {
 public:
  const model::Cell* find(const model::CellStore& store, std::uint32_t row, std::uint32_t col) {
    if (!find_row(store, row)) return nullptr;
    const auto& cells = row_->cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), col,
                               [](const model::ColumnCell& c, std::uint32_t v) { return c.col < v; });
    return it == cells.end() || it->col != col ? nullptr : &it->cell;
  }
  // The stored row, or null.
  const model::BandRow* find_row(const model::CellStore& store, std::uint32_t row) {
    if (&store != store_) {
      forget();
      store_ = &store;
    }
    const std::uint32_t index = model::band_of_row(row);
    if (index != band_index_ || !band_known_) seek_band(store, index);
    if (!band_) return nullptr;
    if (!row_ || row_->row != row) {
      const auto& rows = band_->rows;
      auto it = std::lower_bound(rows.begin(), rows.end(), row,
                                 [](const model::BandRow& r, std::uint32_t v) { return r.row < v; });
      if (it == rows.end() || it->row != row) return nullptr;
      row_ = &*it;
    }
    return row_;
  }
  void forget() noexcept {
    store_ = nullptr;
    band_ = nullptr;
    row_ = nullptr;
    band_known_ = false;
    position_ = 0;
  }

 private:
  void seek_band(const model::CellStore& store, std::uint32_t index) {
    const auto& bands = store.bands;
    const std::size_t n = bands.size();
    band_index_ = index;
    band_known_ = true;
    band_ = nullptr;
    row_ = nullptr;
    // Walking down a sheet the next band is usually the next entry.
    std::size_t pos = n;
    if (position_ + 1 < n && bands[position_ + 1].index == index) {
      pos = position_ + 1;
    } else if (position_ < n && bands[position_].index == index) {
      pos = position_;
    } else {
      std::size_t lo = 0, hi = n;
      while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (bands[mid].index < index)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (lo < n && bands[lo].index == index) pos = lo;
    }
    if (pos == n) return;
    position_ = pos;
    band_ = bands[pos].band.get();
  }

  const model::CellStore* store_ = nullptr;
  const model::Band* band_ = nullptr;
  const model::BandRow* row_ = nullptr;
  std::size_t position_ = 0;
  std::uint32_t band_index_ = 0;
  bool band_known_ = false;
};

inline bool has_spilled_value_in(const model::Sheet& sheet, const core::RangeRef& rect) {
  return !walk_spilled_values(sheet, rect,
                              [](const core::CellRef&, const core::Value&) { return false; });
}

}  // namespace tabulorix::calc::detail
