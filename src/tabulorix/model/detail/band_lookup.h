#pragma once
// Searches over the sorted vectors of a cell store. Keys are unique and ascending, so each search
// probes first where a dense run would hold the key (probe_lower_bound): a band's rows start at
// or after its first row, a row's cells at or after column 0.

#include <cstdint>

#include "tabulorix/model/cell_store_bands.h"

namespace tabulorix::model::detail {

inline BandIndex::const_iterator find_band(const BandIndex& bands, std::uint32_t index) {
  return bands.lower_bound(index);
}
template <class Rows>
auto find_row(Rows& rows, std::uint32_t row) {
  return probe_lower_bound(rows.begin(), rows.end(), row, row & ~(kBandRows - 1),
                           [](const BandRow& r) { return r.row; });
}
template <class Cells>
auto find_col(Cells& cells, std::uint32_t col) {
  return probe_lower_bound(cells.begin(), cells.end(), col, 0u,
                           [](const ColumnCell& c) { return c.col; });
}

inline const BandRow* row_in(const Band* b, std::uint32_t row) {
  if (!b) return nullptr;
  if (const BandRow* own = b->rows.at_own_place(row)) return own;
  auto it = find_row(b->rows, row);
  return it != b->rows.end() && it->row == row ? &*it : nullptr;
}
inline const Cell* cell_in(const BandRow* r, std::uint32_t col) {
  if (!r) return nullptr;
  auto it = find_col(r->cells, col);
  return it != r->cells.end() && it->col == col ? &it->cell : nullptr;
}

}  // namespace tabulorix::model::detail
