#pragma once
// The cells of one sheet, grouped in bands of 64 rows. Workbook versions share bands by reference
// count; a band is copied the first time a version writes into it, so an edit copies at most one
// band per touched 64-row span. Everything iterates in row-major order.
//
// Layout: sorted vectors rather than node maps (a cell costs its 40-byte record, a column key and
// its share of the row header), so lookups are three short searches; the band index is chunked
// (cell_store_bands.h) so a store copy costs one pointer per 64 bands.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/model/cell.h"
#include "tabulorix/model/cell_store_bands.h"
#include "tabulorix/model/detail/band_lookup.h"

namespace tabulorix::model {

struct CellStore {
  BandIndex bands;        // ascending by index
  std::uint64_t len = 0;  // number of stored cells
};

// Reads out of their placed band, row and column on a dense sheet; everything else searches.
const Cell* cell_store_get_searched(const CellStore& store, std::uint32_t row,
                                    std::uint32_t col) noexcept;
// Inline so that random reads stay a few instructions: the fewer there are, the more reads the
// processor keeps in flight while each waits on memory.
inline const Cell* cell_store_get(const CellStore& store, std::uint32_t row,
                                  std::uint32_t col) noexcept {
  if (const Band* b = store.bands.find_placed(band_of_row(row))) {
    const BandRow& r = b->rows[row & (kBandRows - 1)];
    if (r.row == row && col < r.cells.size() && r.cells[col].col == col) return &r.cells[col].cell;
  }
  return cell_store_get_searched(store, row, col);
}
bool cell_has_content(const CellStore& store, std::uint32_t row, std::uint32_t col) noexcept;
// Writes a cell (a blank record removes what is there).
void cell_store_set(CellStore& store, std::uint32_t row, std::uint32_t col, Cell cell);
std::optional<Cell> cell_store_remove(CellStore& store, std::uint32_t row, std::uint32_t col);
// A writable stored cell (its band made unique first), or null; nothing is created.
Cell* cell_store_get_mut(CellStore& store, std::uint32_t row, std::uint32_t col);
// Bounds of all stored cells (style-only ones too), or none for an empty store.
std::optional<core::RangeRef> cell_store_extent(const CellStore& store) noexcept;
// The cells of one row with first <= column <= last, ascending.
std::span<const ColumnCell> row_cells_in_columns(const CellStore& store, std::uint32_t row,
                                                 std::uint32_t first, std::uint32_t last) noexcept;
// Last row of the run of non-Empty values going down from `start` in `col`, at most `last`.
std::optional<std::uint32_t> column_run_end(const CellStore& store, std::uint32_t start,
                                            std::uint32_t col, std::uint32_t last) noexcept;
// Removes cells outside the grid (after a file reader filled the store directly), drops blank
// records, recounts len. Returns the number of cells dropped for being outside the grid.
std::uint64_t cell_store_drop_outside_grid(CellStore& store);

// The one walk over stored cells (every other walk is built on it): fn(row, col, const Cell&) ->
// bool (false stops) for each stored cell with rect.start <= (row, col) <= rect.end, row by row
// and within a row by column. Returns false when fn stopped it. An empty rectangle (end before
// start either way) visits nothing. Costs follow the stored cells, not the rectangle's size.
template <class Fn>
bool walk_cells_in(const CellStore& store, const core::RangeRef& rect, Fn&& fn) {
  if (rect.end.row < rect.start.row || rect.end.col < rect.start.col) return true;
  const std::uint32_t last_band = band_of_row(rect.end.row);
  for (auto band = store.bands.lower_bound(band_of_row(rect.start.row));
       band != store.bands.end() && band->index <= last_band; ++band) {
    const auto& rows = band->band->rows;
    auto row = detail::find_row(rows, rect.start.row);
    for (; row != rows.end() && row->row <= rect.end.row; ++row) {
      for (auto cell = detail::find_col(row->cells, rect.start.col);
           cell != row->cells.end() && cell->col <= rect.end.col; ++cell)
        if (!fn(row->row, cell->col, cell->cell)) return false;
    }
  }
  return true;
}

// Gives every stored cell inside the rectangle the style `restyle(old style)`, in place. Bands
// where no style changes are not copied; a cell left without content and with style 0 is removed,
// as a blank record never stays in the store.
template <class Fn>
void restyle_cells_in(CellStore& store, const core::RangeRef& rect, Fn&& restyle) {
  if (rect.end.row < rect.start.row || rect.end.col < rect.start.col) return;
  const std::uint32_t last_band = band_of_row(rect.end.row);
  std::vector<std::uint32_t> touched;
  walk_cells_in(store, rect, [&](std::uint32_t row, std::uint32_t, const Cell& cell) {
    if (restyle(cell.style) != cell.style &&
        (touched.empty() || touched.back() != band_of_row(row)))
      touched.push_back(band_of_row(row));
    return true;
  });
  std::vector<std::pair<std::uint32_t, std::uint32_t>> blank;
  for (std::uint32_t index : touched) {
    if (index > last_band) break;
    Band& band = store.bands.find_mut(index)->band.make_mut();
    for (auto row = detail::find_row(band.rows, rect.start.row);
         row != band.rows.end() && row->row <= rect.end.row; ++row)
      for (auto cell = detail::find_col(row->cells, rect.start.col);
           cell != row->cells.end() && cell->col <= rect.end.col; ++cell) {
        cell->cell.style = restyle(cell->cell.style);
        if (cell_is_blank(cell->cell)) blank.emplace_back(row->row, cell->col);
      }
  }
  for (const auto& [row, col] : blank) cell_store_remove(store, row, col);
}

// Every position a store can hold.
inline constexpr core::RangeRef kWholeStore{{0, 0}, {0xFFFF'FFFFu, 0xFFFF'FFFFu}};

// Visits every stored cell in row-major order: fn(row, col, const Cell&).
template <class Fn>
void cell_store_for_each(const CellStore& store, Fn&& fn) {
  walk_cells_in(store, kWholeStore, [&](std::uint32_t r, std::uint32_t c, const Cell& cell) {
    fn(r, c, cell);
    return true;
  });
}

// ---- Moving cells for structural edits ----

struct TakenCell {
  std::uint32_t row;
  std::uint32_t col;
  Cell cell;
};

// True when the band holds a cell inside the rectangle.
bool band_has_cells_in_rect(const Band& band, std::uint32_t r0, std::uint32_t r1, std::uint32_t c0,
                            std::uint32_t c1) noexcept;
// Removes and returns, row by row ascending, every cell inside the rectangle.
std::vector<BandRow> take_cells_in_rect(CellStore& store, std::uint32_t r0, std::uint32_t r1,
                                        std::uint32_t c0, std::uint32_t c1);
// Removes and returns, in row-major order, every cell of the range.
std::vector<TakenCell> take_cells_in_range(CellStore& store, const core::RangeRef& range);
// Every column moved by the offset; cells leaving the grid are dropped.
std::vector<ColumnCell> shift_column_keys(std::vector<ColumnCell> cells, std::int64_t offset);
void shift_columns(CellStore& store, std::uint32_t first_col, std::int64_t offset);
void shift_rows(CellStore& store, std::uint32_t first_row, std::int64_t offset);
void shift_cells_horizontally(CellStore& store, std::uint32_t row_a, std::uint32_t row_b,
                              std::uint32_t first_col, std::int64_t offset);
void shift_cells_vertically(CellStore& store, std::uint32_t col_a, std::uint32_t col_b,
                            std::uint32_t first_row, std::int64_t offset);

struct LineSpan {
  std::uint32_t start;
  std::uint32_t count;
};
enum class LineAxis : std::uint8_t { Columns, Rows };
// Drops the cells of the spans (sorted, disjoint) and moves later cells back.
void delete_lines(CellStore& store, std::span<const LineSpan> spans, LineAxis axis);

// ---- Comparing versions ----

// Positions whose cells differ between two versions; shared bands are skipped unvisited.
std::vector<core::CellRef> diff_cell_stores(const CellStore& older, const CellStore& newer);
// Size estimate of what `measured` holds that `other` does not share (undo budget).
std::uint64_t cell_store_unshared_bytes(const CellStore& measured, const CellStore& other);
// The value identity used for change detection: same kind; NaN equals nothing, 0 equals -0; texts
// byte for byte; arrays by shape and elements.
bool values_identical(const core::Value& a, const core::Value& b);
// The first `count` values of both lists pairwise identical (false when a list is shorter).
bool value_lists_identical(std::span<const core::Value> a, std::span<const core::Value> b,
                           std::size_t count);
bool cells_equal(const Cell& a, const Cell& b);

}  // namespace tabulorix::model
