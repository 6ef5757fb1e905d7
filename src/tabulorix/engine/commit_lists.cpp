#include "tabulorix/engine/commit_lists.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "tabulorix/engine/check.h"
#include "tabulorix/engine/protection.h"
#include "tabulorix/model/cell_store.h"

namespace tabulorix::engine {

namespace {

bool single_cell(const core::RangeRef& r) { return r.start == r.end; }

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

}  // namespace

std::vector<PrecisionUpdate> displayed_precision_updates(const std::vector<core::CellRef>& changed,
                                                         const model::Sheet& sheet,
                                                         const model::Workbook& workbook,
                                                         std::uint64_t sheet_index,
                                                         calc::FormatMemo& memo) {
  std::vector<PrecisionUpdate> out;
  for (const core::CellRef& at : changed) {
    if (sheet.protection && cell_locked(workbook, sheet, at.row, at.col)) continue;
    const model::Cell* cell = model::cell_store_get(sheet.cells, at.row, at.col);
    if (!cell || !cell->value.is_number() || cell->formula) continue;
    const double x = cell->value.as_number();
    const double rounded =
        calc::round_to_displayed_precision(memo, workbook, sheet_index, at.row, at.col, x);
    if (bits_of(rounded) != bits_of(x)) out.push_back({at.row, at.col, rounded});
  }
  return out;
}

std::vector<core::CellRef> all_cell_positions(const model::Sheet& sheet) {
  std::vector<core::CellRef> out;
  model::cell_store_for_each(sheet.cells,
                             [&](std::uint32_t r, std::uint32_t c, const model::Cell&) {
                               out.push_back({r, c});
                             });
  return out;
}

std::vector<std::uint32_t> rows_with_cells(const model::Sheet& sheet) {
  std::vector<std::uint32_t> out;
  model::cell_store_for_each(
      sheet.cells, [&](std::uint32_t r, std::uint32_t, const model::Cell&) { out.push_back(r); });
  return out;
}

std::vector<core::RangeRef> multi_cell_merges(const std::vector<core::RangeRef>& merges) {
  std::vector<core::RangeRef> out;
  for (const auto& m : merges)
    if (!single_cell(m)) out.push_back(m);
  return out;
}

std::vector<core::RangeRef> merges_covering_row(const std::vector<core::RangeRef>& merges,
                                                std::uint32_t row) {
  std::vector<core::RangeRef> out;
  for (const auto& m : merges)
    if (!single_cell(m) && m.start.row <= row && row <= m.end.row) out.push_back(m);
  return out;
}

std::vector<HeaderRange> table_header_ranges(const std::vector<base::Arc<model::Sheet>>& sheets,
                                             std::size_t first, std::size_t last) {
  std::vector<HeaderRange> out;
  for (std::size_t i = first; i < last && i < sheets.size(); ++i)
    for (const model::Table& t : checked_at(sheets, i)->tables)
      if (t.header_row) {
        const std::uint32_t row = t.range.start.row;
        out.push_back({i,
                       {{row, std::min(t.range.start.col, t.range.end.col)},
                        {row, std::max(t.range.start.col, t.range.end.col)}}});
      }
  return out;
}

std::vector<ChangedCell> changed_header_cells(const std::vector<ChangedCell>& changed,
                                              const std::vector<HeaderRange>& headers) {
  std::vector<ChangedCell> out;
  for (const ChangedCell& c : changed)
    for (const HeaderRange& h : headers)
      if (h.sheet == c.sheet && h.range.start.row <= c.row && c.row <= h.range.end.row &&
          h.range.start.col <= c.col && c.col <= h.range.end.col) {
        out.push_back(c);
        break;
      }
  return out;
}

std::vector<ChangedCell> all_header_cells(const std::vector<HeaderRange>& headers) {
  std::vector<ChangedCell> out;
  for (const HeaderRange& h : headers)
    for (std::uint32_t r = h.range.start.row; r <= h.range.end.row; ++r)
      for (std::uint64_t c = h.range.start.col; c <= h.range.end.col; ++c)
        out.push_back(ChangedCell{h.sheet, r, std::uint32_t(c)});
  return out;
}

std::vector<std::pair<core::CellRef, base::Arc<model::CellFormula>>> formula_cells(
    const model::Sheet& sheet) {
  std::vector<std::pair<core::CellRef, base::Arc<model::CellFormula>>> out;
  model::cell_store_for_each(sheet.cells,
                             [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
                               if (cell.formula)
                                 out.emplace_back(core::CellRef{r, c}, cell.formula);
                             });
  return out;
}

}  // namespace tabulorix::engine
