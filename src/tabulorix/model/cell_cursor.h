#pragma once
// The cursor over a cell store: point lookups that remember where the last one landed, so
// neighbouring questions (a pass walking a sheet row by row) cost a comparison or two instead of
// a search from the top. Walks over a rectangle are `walk_cells_in` (cell_store.h).

#include <cstddef>
#include <cstdint>

#include "tabulorix/model/cell_store.h"

namespace tabulorix::model {

// Point lookups in one store at a time, resuming from the band and row of the previous answer.
// Holds pointers into the store: valid while the store's bands keep their shape (cell values may
// be written through writable()); forget() drops them, and asking about another store does too.
class CellCursor {
 public:
  // The stored cell at (row, col), or null; any order of questions is answered.
  const Cell* find(const CellStore& store, std::uint32_t row, std::uint32_t col) {
    const BandRow* r = find_row(store, row);
    if (!r) return nullptr;
    const auto& cells = r->cells;
    if (col < cells.size() && cells[col].col == col) {  // a row filled from column A
      column_ = col;
      return &cells[col].cell;
    }
    auto it = detail::find_col(cells, col);
    if (it == cells.end() || it->col != col) return nullptr;
    column_ = static_cast<std::size_t>(it - cells.begin());
    return &it->cell;
  }

  // The stored row, or null.
  const BandRow* find_row(const CellStore& store, std::uint32_t row) {
    if (&store != store_) {
      forget();
      store_ = &store;
    }
    const std::uint32_t index = band_of_row(row);
    if (!band_known_ || index != band_index_) enter_band(store, index);
    if (!band_) return nullptr;
    if (row_ && row_->row == row) return row_;
    const auto& rows = band_->rows;
    const BandRow* found = rows.at_own_place(row);
    if (!found) {
      auto it = detail::find_row(rows, row);
      if (it == rows.end() || it->row != row) return nullptr;
      found = &*it;
    }
    row_ = found;
    return row_;
  }

  // The cell the last successful find returned, in `store` (the store it was found in, or a copy
  // of it sharing its bands), its band made unique first.
  Cell& writable(CellStore& store) {
    if (!writable_ || store_ != &store) {
      const std::size_t row_at = static_cast<std::size_t>(row_ - band_->rows.begin());
      Band& band = store.bands.find_mut(band_index_)->band.make_mut();
      store_ = &store;
      band_ = &band;
      writable_ = &band;
      row_ = &band.rows[row_at];
    }
    return writable_->rows[static_cast<std::size_t>(row_ - writable_->rows.begin())]
        .cells[column_]
        .cell;
  }

  void forget() noexcept { *this = CellCursor{}; }

 private:
  void enter_band(const CellStore& store, std::uint32_t index) {
    band_index_ = index;
    band_known_ = true;
    band_ = store.bands.find(index);
    writable_ = nullptr;
    row_ = nullptr;
  }

  const CellStore* store_ = nullptr;
  const Band* band_ = nullptr;
  Band* writable_ = nullptr;  // the current band, once made unique through writable()
  const BandRow* row_ = nullptr;
  std::size_t column_ = 0;
  std::uint32_t band_index_ = 0;
  bool band_known_ = false;
};

}  // namespace tabulorix::model
