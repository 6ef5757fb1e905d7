#pragma once
// What commands collect from the stored cells of a rectangle before they change anything: one
// walk (model::walk_cells_in, row-major, stored cells only) and one collector per need. The store
// is never changed while it is walked; collectors copy values and share formula handles.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/arc.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/cell.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

struct CellPosition {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend constexpr bool operator==(const CellPosition&, const CellPosition&) = default;
};
struct CellStyleItem {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::uint32_t style = 0;
  friend constexpr bool operator==(const CellStyleItem&, const CellStyleItem&) = default;
};
struct SnapshotCell {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  model::Cell cell;
};
struct SheetCellItem {
  std::uint64_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend constexpr bool operator==(const SheetCellItem&, const SheetCellItem&) = default;
};
struct ArrayFormulaCell {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  base::Arc<model::CellFormula> formula;
};
struct CellTextItem {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string text;
};

// Rows a clear or paste leaves alone (rows hidden by a filter); empty skips nothing.
using SkipRows = std::set<std::uint32_t>;

std::vector<CellStyleItem> collect_cell_styles(const model::Sheet& sheet,
                                               const core::RangeRef& rect);
// (fixed, column) when `to_row` is set, else (row, fixed); appended.
void project_cells_to_line(const model::Sheet& sheet, const core::RangeRef& rect, bool to_row,
                           std::uint32_t fixed, std::vector<CellPosition>& out);
// (row, fixed) for each row record that carries a style; appended.
void collect_styled_rows(const model::Sheet* sheet, std::uint32_t fixed,
                         std::vector<CellPosition>& out);
std::vector<CellPosition> collect_merge_followers(const model::Sheet& sheet,
                                                  const core::RangeRef& rect, core::CellRef anchor);
std::vector<SnapshotCell> snapshot_cells_for_clear(const model::Sheet& sheet,
                                                   const core::RangeRef& rect,
                                                   const SkipRows& skip);
// Formula cells showing #SPILL! from the sheet's first cell to (r1, c1).
std::vector<SheetCellItem> collect_spill_error_cells(const model::Sheet& sheet,
                                                     std::uint64_t sheet_index, std::uint32_t r1,
                                                     std::uint32_t c1);
// Keys of the comments map, then of the hyperlinks map (either may be absent).
std::vector<CellPosition> collect_note_and_link_keys(
    const std::map<core::CellRef, model::Comment>* comments,
    const std::map<core::CellRef, model::Hyperlink>* hyperlinks, const core::RangeRef& rect,
    const SkipRows& skip);
// Stored cells, then in-cell pictures: a cell that also holds a picture comes twice.
std::vector<CellPosition> collect_paste_targets(const model::Sheet* sheet,
                                                const core::RangeRef& rect);
std::vector<ArrayFormulaCell> collect_array_formula_cells(const model::Sheet& sheet);
// Source texts of the stored cells, except formula and Python cells whose formula is hidden;
// an in-cell picture gives an empty text.
std::vector<CellTextItem> collect_replace_candidates(const model::Workbook& workbook,
                                                     const model::Sheet& sheet,
                                                     const core::RangeRef& rect);

// What edit.find looks for.
struct FindSettings {
  std::string text;
  bool match_case = false;
  bool whole_cell = false;
  bool look_in_values = true;                         // else formulas
  std::optional<std::vector<core::RangeRef>> within;  // the selection, when limited to it
};
// "*" any run, "?" one character, "~" makes the next literal; without those the find text must
// equal the cell text (whole cell) or occur in it. Letter case is ignored unless match_case.
bool find_text_matches(std::string_view cell_text, const FindSettings& settings);
// Cells whose tested text matches: the display text when looking in values, for constants and
// for hidden formulas; else "=" and the formula.
std::vector<CellTextItem> collect_find_matches(const model::Workbook& workbook,
                                               const model::Sheet& sheet,
                                               const core::RangeRef& rect,
                                               const FindSettings& settings);

// Every position of each range, stored or not, row-major, at most this many per range.
inline constexpr std::uint64_t kMaxPositionsPerRange = 100'000;
std::vector<CellPosition> collect_range_positions(const std::vector<core::RangeRef>& ranges);

}  // namespace tabulorix::engine
