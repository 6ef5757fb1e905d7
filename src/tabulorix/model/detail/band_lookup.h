#pragma once
// Binary searches over the sorted vectors of a cell store.

#include <algorithm>
#include <cstdint>

#include "tabulorix/model/cell_store.h"

namespace tabulorix::model::detail {

template <class Bands>
auto find_band(Bands& bands, std::uint32_t index) {
  return std::lower_bound(bands.begin(), bands.end(), index,
                          [](const BandEntry& e, std::uint32_t i) { return e.index < i; });
}
template <class Rows>
auto find_row(Rows& rows, std::uint32_t row) {
  return std::lower_bound(rows.begin(), rows.end(), row,
                          [](const BandRow& r, std::uint32_t x) { return r.row < x; });
}
template <class Cells>
auto find_col(Cells& cells, std::uint32_t col) {
  return std::lower_bound(cells.begin(), cells.end(), col,
                          [](const ColumnCell& c, std::uint32_t x) { return c.col < x; });
}

inline const Band* band_at(const CellStore& store, std::uint32_t index) {
  auto it = find_band(store.bands, index);
  return it != store.bands.end() && it->index == index ? it->band.get() : nullptr;
}
inline const BandRow* row_in(const Band* b, std::uint32_t row) {
  if (!b) return nullptr;
  auto it = find_row(b->rows, row);
  return it != b->rows.end() && it->row == row ? &*it : nullptr;
}
inline const Cell* cell_in(const BandRow* r, std::uint32_t col) {
  if (!r) return nullptr;
  auto it = find_col(r->cells, col);
  return it != r->cells.end() && it->col == col ? &it->cell : nullptr;
}

}  // namespace tabulorix::model::detail
