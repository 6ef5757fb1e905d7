#include "tabulorix/model/cell_store.h"

#include <algorithm>
#include <limits>

#include "tabulorix/model/detail/band_lookup.h"

namespace tabulorix::model {
namespace {

using namespace detail;
using core::kLastCol;
using core::kLastRow;
constexpr std::uint32_t kMaxKey = std::numeric_limits<std::uint32_t>::max();

const Band* band_at(const CellStore& store, std::uint32_t index) { return store.bands.find(index); }

const BandRow* row_at(const CellStore& store, std::uint32_t row) {
  return row_in(band_at(store, band_of_row(row)), row);
}

// Inserts into a row's cells, growing the vector by a quarter (at least 4) instead of doubling it:
// a row of 20 cells then holds exactly 20, and long rows still grow geometrically.
void insert_cell(std::vector<ColumnCell>& cells, std::vector<ColumnCell>::iterator at,
                 ColumnCell cell) {
  if (cells.size() == cells.capacity()) {
    const auto pos = at - cells.begin();
    cells.reserve(cells.size() + std::max<std::size_t>(4, cells.size() / 4));
    at = cells.begin() + pos;
  }
  cells.insert(at, std::move(cell));
}

// True when a band read from a file can be kept as it is: every row belongs to `index`, rows and
// columns ascend without repeats, no row is empty, nothing lies outside the grid and no record is
// blank.
bool band_is_clean(std::uint32_t index, const Band& band) {
  if (band.rows.empty()) return false;
  std::uint32_t prev_row = 0;
  bool first_row = true;
  for (const auto& r : band.rows) {
    if (band_of_row(r.row) != index || r.row > kLastRow || r.cells.empty()) return false;
    if (!first_row && r.row <= prev_row) return false;
    first_row = false;
    prev_row = r.row;
    for (std::size_t i = 0; i < r.cells.size(); ++i) {
      const ColumnCell& cc = r.cells[i];
      if (cc.col > kLastCol || cell_is_blank(cc.cell)) return false;
      if (i > 0 && cc.col <= r.cells[i - 1].col) return false;
    }
  }
  return true;
}

void shrink_rows(Band& band) {
  for (auto& r : band.rows) r.cells.shrink_to_fit();
}

// A new position from a key and a signed offset; none when it leaves [0, last].
std::optional<std::uint32_t> moved_key(std::uint32_t key, std::int64_t offset, std::uint32_t last) {
  std::int64_t k;
  if (__builtin_add_overflow(static_cast<std::int64_t>(key), offset, &k)) return std::nullopt;
  if (k < 0 || k > static_cast<std::int64_t>(last)) return std::nullopt;
  return static_cast<std::uint32_t>(k);
}

// Writes moved rows destined for one band, as cell_store_set would cell by cell; the band is
// neither created nor copied when nothing would change.
void place_moved_rows(CellStore& store, std::uint32_t band_index, std::vector<BandRow> moved) {
  const Band* existing = band_at(store, band_index);
  bool changes = false;
  for (const auto& r : moved) {
    for (const auto& cc : r.cells) {
      if (!cell_is_blank(cc.cell) ||
          (existing && cell_store_get(store, r.row, cc.col) != nullptr)) {
        changes = true;
        break;
      }
    }
    if (changes) break;
  }
  if (!changes) return;
  Band& band = store.bands.get_or_insert(band_index).band.make_mut();
  for (auto& m : moved) {
    auto rit = find_row(band.rows, m.row);
    if (rit == band.rows.end() || rit->row != m.row) {
      std::erase_if(m.cells, [](const ColumnCell& c) { return cell_is_blank(c.cell); });
      if (m.cells.empty()) continue;
      store.len += m.cells.size();
      band.rows.insert(rit, std::move(m));
      continue;
    }
    auto& cells = rit->cells;
    for (auto& cc : m.cells) {
      auto cit = find_col(cells, cc.col);
      bool occupied = cit != cells.end() && cit->col == cc.col;
      if (cell_is_blank(cc.cell)) {
        if (occupied) {
          cells.erase(cit);
          --store.len;
        }
      } else if (occupied) {
        cit->cell = std::move(cc.cell);
      } else {
        insert_cell(cells, cit, std::move(cc));
        ++store.len;
      }
    }
    if (cells.empty()) band.rows.erase(rit);
  }
  if (band.rows.empty()) store.bands.take(band_index);
}

// Places taken rows (ascending) band by band.
void place_rows_grouped(CellStore& store, std::vector<BandRow> rows) {
  std::size_t i = 0;
  while (i < rows.size()) {
    std::uint32_t band = band_of_row(rows[i].row);
    std::vector<BandRow> run;
    while (i < rows.size() && band_of_row(rows[i].row) == band) run.push_back(std::move(rows[i++]));
    place_moved_rows(store, band, std::move(run));
  }
}

}  // namespace

const Cell* cell_store_get_searched(const CellStore& store, std::uint32_t row,
                                    std::uint32_t col) noexcept {
  const BandRow* r = row_at(store, row);
  if (!r) return nullptr;
  auto it = find_col(r->cells, col);
  return it != r->cells.end() && it->col == col ? &it->cell : nullptr;
}

bool cell_has_content(const CellStore& store, std::uint32_t row, std::uint32_t col) noexcept {
  const Cell* c = cell_store_get(store, row, col);
  return c && cell_has_content(*c);
}

void cell_store_set(CellStore& store, std::uint32_t row, std::uint32_t col, Cell cell) {
  if (cell_is_blank(cell)) {
    cell_store_remove(store, row, col);
    return;
  }
  Band& band = store.bands.get_or_insert(band_of_row(row)).band.make_mut();
  auto rit = find_row(band.rows, row);
  if (rit == band.rows.end() || rit->row != row) rit = band.rows.insert(rit, BandRow{row, {}});
  auto cit = find_col(rit->cells, col);
  if (cit != rit->cells.end() && cit->col == col) {
    cit->cell = std::move(cell);
  } else {
    insert_cell(rit->cells, cit, ColumnCell{col, std::move(cell)});
    ++store.len;
  }
}

std::optional<Cell> cell_store_remove(CellStore& store, std::uint32_t row, std::uint32_t col) {
  if (!cell_store_get(store, row, col)) return std::nullopt;
  Band& band = store.bands.find_mut(band_of_row(row))->band.make_mut();
  auto rit = find_row(band.rows, row);
  auto cit = find_col(rit->cells, col);
  Cell out = std::move(cit->cell);
  rit->cells.erase(cit);
  if (rit->cells.empty()) band.rows.erase(rit);
  if (band.rows.empty()) store.bands.take(band_of_row(row));
  --store.len;
  return out;
}

Cell* cell_store_get_mut(CellStore& store, std::uint32_t row, std::uint32_t col) {
  if (!cell_store_get(store, row, col)) return nullptr;
  Band& band = store.bands.find_mut(band_of_row(row))->band.make_mut();
  auto rit = find_row(band.rows, row);
  return &find_col(rit->cells, col)->cell;
}

std::optional<core::RangeRef> cell_store_extent(const CellStore& store) noexcept {
  bool any = false;
  std::uint32_t r0 = 0, r1 = 0, c0 = kMaxKey, c1 = 0;
  for (const auto& be : store.bands) {
    for (const auto& r : be.band->rows) {
      if (r.cells.empty()) continue;
      if (!any) r0 = r.row;
      any = true;
      r1 = r.row;
      c0 = std::min(c0, r.cells.front().col);
      c1 = std::max(c1, r.cells.back().col);
    }
  }
  if (!any) return std::nullopt;
  return core::RangeRef{{r0, c0}, {r1, c1}};
}

std::span<const ColumnCell> row_cells_in_columns(const CellStore& store, std::uint32_t row,
                                                 std::uint32_t first, std::uint32_t last) noexcept {
  const BandRow* r = row_at(store, row);
  if (!r || last < first) return {};
  auto lo = find_col(r->cells, first);
  auto hi = std::upper_bound(lo, r->cells.end(), last,
                             [](std::uint32_t x, const ColumnCell& c) { return x < c.col; });
  return {lo, hi};
}

std::optional<std::uint32_t> column_run_end(const CellStore& store, std::uint32_t start,
                                            std::uint32_t col, std::uint32_t last) noexcept {
  if (last < start) return std::nullopt;
  const Cell* first = cell_store_get(store, start, col);
  if (!first || first->value.is_empty()) return std::nullopt;
  std::uint32_t r = start;
  while (r < last) {
    // Walk the next band's rows in order, up to the band's last row or `last`.
    const Band* b = band_at(store, band_of_row(r + 1));
    if (!b) return r;
    const std::uint32_t limit = std::min((band_of_row(r + 1) << 6) | 63u, last);
    auto rit = find_row(b->rows, r + 1);
    while (r < limit) {
      if (rit == b->rows.end() || rit->row != r + 1) return r;
      auto cit = find_col(rit->cells, col);
      if (cit == rit->cells.end() || cit->col != col || cit->cell.value.is_empty()) return r;
      ++r;
      ++rit;
    }
  }
  return r;
}

std::uint64_t cell_store_drop_outside_grid(CellStore& store) {
  BandIndex taken = std::move(store.bands);
  store.bands.clear();
  store.len = 0;
  std::uint64_t dropped = 0;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    BandEntry& entry = taken[i];
    base::Arc<Band> band = std::move(entry.band);
    if (band.is_unique()) {
      // This store held the only reference: cells move instead of being copied, and a band that
      // is already in order is kept whole.
      Band& owned = band.make_mut();
      if (band_is_clean(entry.index, owned) && !store.bands.find(entry.index)) {
        shrink_rows(owned);
        for (const auto& r : owned.rows) store.len += r.cells.size();
        store.bands.get_or_insert(entry.index).band = std::move(band);
        continue;
      }
      for (auto& r : owned.rows) {
        for (auto& cc : r.cells) {
          if (r.row > kLastRow || cc.col > kLastCol)
            ++dropped;
          else
            cell_store_set(store, r.row, cc.col, std::move(cc.cell));
        }
      }
      continue;
    }
    for (const auto& r : band->rows) {
      for (const auto& cc : r.cells) {
        if (r.row > kLastRow || cc.col > kLastCol)
          ++dropped;
        else
          cell_store_set(store, r.row, cc.col, cc.cell);
      }
    }
  }
  // A bulk load leaves every band new to this store: trim what growth left over.
  for (std::size_t i = 0; i < store.bands.size(); ++i) shrink_rows(store.bands[i].band.make_mut());
  return dropped;
}

// ---- Moving cells ----

bool band_has_cells_in_rect(const Band& band, std::uint32_t r0, std::uint32_t r1, std::uint32_t c0,
                            std::uint32_t c1) noexcept {
  for (auto rit = find_row(band.rows, r0); rit != band.rows.end() && rit->row <= r1; ++rit) {
    auto cit = find_col(rit->cells, c0);
    if (cit != rit->cells.end() && cit->col <= c1) return true;
  }
  return false;
}

std::vector<BandRow> take_cells_in_rect(CellStore& store, std::uint32_t r0, std::uint32_t r1,
                                        std::uint32_t c0, std::uint32_t c1) {
  std::vector<BandRow> out;
  if (r1 < r0 || c1 < c0) return out;
  const bool all_cols = c0 == 0 && c1 == kMaxKey;
  std::vector<std::uint32_t> hit;
  for (auto it = find_band(store.bands, band_of_row(r0));
       it != store.bands.end() && it->index <= band_of_row(r1); ++it)
    if (band_has_cells_in_rect(*it->band, r0, r1, c0, c1)) hit.push_back(it->index);
  for (std::uint32_t index : hit) {
    const Band& shared = *store.bands.find(index);
    if (all_cols && shared.rows.front().row >= r0 && shared.rows.back().row <= r1) {
      // The whole band goes: reuse its rows when this store held the only reference.
      base::Arc<Band> band = store.bands.take(index);
      BandRows rows;
      if (band.is_unique())
        rows = std::move(band.make_mut().rows);
      else
        rows = band->rows;
      for (auto& r : rows) {
        store.len -= r.cells.size();
        out.push_back(std::move(r));
      }
      continue;
    }
    Band& band = store.bands.find_mut(index)->band.make_mut();
    auto lo = find_row(band.rows, r0);
    auto hi = r1 == kMaxKey
                  ? band.rows.end()
                  : std::upper_bound(lo, band.rows.end(), r1,
                                     [](std::uint32_t x, const BandRow& r) { return x < r.row; });
    std::vector<BandRow> kept;
    for (auto rit = lo; rit != hi; ++rit) {
      if (all_cols) {
        store.len -= rit->cells.size();
        out.push_back(std::move(*rit));
        continue;
      }
      auto& cells = rit->cells;
      auto clo = find_col(cells, c0);
      auto chi =
          c1 == kMaxKey
              ? cells.end()
              : std::upper_bound(clo, cells.end(), c1,
                                 [](std::uint32_t x, const ColumnCell& c) { return x < c.col; });
      if (clo == cells.begin() && chi == cells.end()) {  // the whole row goes: no cell moves
        store.len -= cells.size();
        out.push_back(std::move(*rit));
        continue;
      }
      if (clo != chi) {
        BandRow part{rit->row, {}};
        part.cells.assign(std::make_move_iterator(clo), std::make_move_iterator(chi));
        cells.erase(clo, chi);
        store.len -= part.cells.size();
        out.push_back(std::move(part));
      }
      if (!cells.empty()) kept.push_back(std::move(*rit));
    }
    // Rows below r0, the rows of the middle that kept cells, then rows above r1.
    std::vector<BandRow> rows;
    rows.reserve(band.rows.size());
    rows.insert(rows.end(), std::make_move_iterator(band.rows.begin()),
                std::make_move_iterator(lo));
    rows.insert(rows.end(), std::make_move_iterator(kept.begin()),
                std::make_move_iterator(kept.end()));
    rows.insert(rows.end(), std::make_move_iterator(hi), std::make_move_iterator(band.rows.end()));
    band.rows = std::move(rows);
    if (band.rows.empty()) store.bands.take(index);
  }
  return out;
}

std::vector<TakenCell> take_cells_in_range(CellStore& store, const core::RangeRef& range) {
  std::vector<TakenCell> out;
  if (range.end.col >= kLastCol) {
    for (auto& r :
         take_cells_in_rect(store, range.start.row, range.end.row, range.start.col, range.end.col))
      for (auto& cc : r.cells) out.push_back({r.row, cc.col, std::move(cc.cell)});
    return out;
  }
  std::vector<core::CellRef> positions;
  walk_cells_in(store, range, [&](std::uint32_t r, std::uint32_t c, const Cell&) {
    positions.push_back({r, c});
    return true;
  });
  out.reserve(positions.size());
  for (auto p : positions) out.push_back({p.row, p.col, *cell_store_remove(store, p.row, p.col)});
  return out;
}

std::vector<ColumnCell> shift_column_keys(std::vector<ColumnCell> cells, std::int64_t offset) {
  std::vector<ColumnCell> out;
  out.reserve(cells.size());
  for (auto& cc : cells) {
    auto col = moved_key(cc.col, offset, kLastCol);
    if (!col) continue;
    if (!out.empty() && out.back().col == *col)
      out.back().cell = std::move(cc.cell);
    else
      out.push_back({*col, std::move(cc.cell)});
  }
  return out;
}

void shift_columns(CellStore& store, std::uint32_t first_col, std::int64_t offset) {
  auto rows = take_cells_in_rect(store, 0, kMaxKey, first_col, kMaxKey);
  for (auto& r : rows) r.cells = shift_column_keys(std::move(r.cells), offset);
  std::erase_if(rows, [](const BandRow& r) { return r.cells.empty(); });
  place_rows_grouped(store, std::move(rows));
}

void shift_rows(CellStore& store, std::uint32_t first_row, std::int64_t offset) {
  auto rows = take_cells_in_rect(store, first_row, kMaxKey, 0, kMaxKey);
  std::vector<BandRow> moved;
  moved.reserve(rows.size());
  for (auto& r : rows) {
    auto row = moved_key(r.row, offset, kLastRow);
    if (!row) continue;
    r.row = *row;
    moved.push_back(std::move(r));
  }
  place_rows_grouped(store, std::move(moved));
}

void shift_cells_horizontally(CellStore& store, std::uint32_t row_a, std::uint32_t row_b,
                              std::uint32_t first_col, std::int64_t offset) {
  std::uint32_t c = std::min(first_col, kLastCol);
  auto rows = take_cells_in_rect(store, std::min(row_a, row_b), std::max(row_a, row_b), c,
                                 std::max(first_col, kLastCol));
  for (auto& r : rows) r.cells = shift_column_keys(std::move(r.cells), offset);
  std::erase_if(rows, [](const BandRow& r) { return r.cells.empty(); });
  place_rows_grouped(store, std::move(rows));
}

void shift_cells_vertically(CellStore& store, std::uint32_t col_a, std::uint32_t col_b,
                            std::uint32_t first_row, std::int64_t offset) {
  core::RangeRef range{{std::min(first_row, kLastRow), std::min(col_a, col_b)},
                       {std::max(first_row, kLastRow), std::max(col_a, col_b)}};
  for (auto& t : take_cells_in_range(store, range)) {
    auto row = moved_key(t.row, offset, kLastRow);
    if (row) cell_store_set(store, *row, t.col, std::move(t.cell));
  }
}

void delete_lines(CellStore& store, std::span<const LineSpan> spans, LineAxis axis) {
  if (spans.empty()) return;
  std::vector<std::uint32_t> cumulative(spans.size());
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (__builtin_add_overflow(sum, spans[i].count, &sum)) sum = kMaxKey;
    cumulative[i] = sum;
  }
  // Every affected cell is taken out before any is written back, and the mapping keeps survivors
  // in order, so moving whole rows (or column runs) gives the same result as cell by cell.
  auto new_key = [&](std::uint32_t k) -> std::optional<std::uint32_t> {
    auto u = static_cast<std::size_t>(
        std::upper_bound(spans.begin(), spans.end(), k,
                         [](std::uint32_t x, const LineSpan& s) { return x < s.start; }) -
        spans.begin());
    if (u == 0) return k;
    if (k - spans[u - 1].start < spans[u - 1].count) return std::nullopt;  // a deleted line
    return k - cumulative[u - 1];
  };
  const std::uint32_t start = spans.front().start;
  // A band whose every cell lies in deleted lines (inside the taken rectangle) is detached whole:
  // nothing in it is copied, emptied or moved, and a version sharing it keeps it as it is.
  const std::uint32_t row_lo = axis == LineAxis::Rows ? std::min(start, kLastRow) : 0;
  const std::uint32_t row_hi = axis == LineAxis::Rows ? std::max(start, kLastRow) : kMaxKey;
  auto deleted = [&](std::uint32_t k) { return !new_key(k); };
  std::vector<std::uint32_t> doomed;
  for (auto it = find_band(store.bands, band_of_row(row_lo)); it != store.bands.end(); ++it) {
    const Band& band = *it->band;
    if (band.rows.empty() || band.rows.front().row < row_lo) continue;
    if (band.rows.back().row > row_hi) break;
    const bool all = std::all_of(band.rows.begin(), band.rows.end(), [&](const BandRow& r) {
      if (axis == LineAxis::Rows)
        return deleted(r.row) && (r.cells.empty() || r.cells.back().col <= kLastCol);
      return std::all_of(r.cells.begin(), r.cells.end(),
                         [&](const ColumnCell& cc) { return cc.col >= start && deleted(cc.col); });
    });
    if (all) doomed.push_back(it->index);
  }
  for (std::uint32_t index : doomed) {
    base::Arc<Band> band = store.bands.take(index);
    for (const auto& r : band->rows) store.len -= r.cells.size();
  }
  std::vector<BandRow> moved;
  if (axis == LineAxis::Rows) {
    const std::uint32_t lo = std::min(start, kLastRow), hi = std::max(start, kLastRow);
    for (auto& r : take_cells_in_rect(store, lo, hi, 0, kLastCol)) {
      if (auto row = new_key(r.row)) {
        r.row = *row;
        moved.push_back(std::move(r));
      }
    }
  } else {
    for (auto& r : take_cells_in_rect(store, 0, kMaxKey, start, kMaxKey)) {
      std::vector<ColumnCell> kept;
      kept.reserve(r.cells.size());
      for (auto& cc : r.cells)
        if (auto col = new_key(cc.col)) kept.push_back({*col, std::move(cc.cell)});
      if (kept.empty()) continue;
      r.cells = std::move(kept);
      moved.push_back(std::move(r));
    }
  }
  place_rows_grouped(store, std::move(moved));
}

}  // namespace tabulorix::model
