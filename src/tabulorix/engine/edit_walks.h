#pragma once
// Steps the editing commands hand to the generic walks: leaf rewrites of formula trees, the
// positions paste, clear and page drawing walk, the anchors of a sheet's drawing objects, the
// matchers of macro references and the undo depth an open group protects.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tabulorix/display/display_style.h"
#include "tabulorix/engine/cell_collectors.h"
#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

struct EngineState;

// A Ref leaf without a sheet part gets one naming `sheet`; other leaves come back unchanged.
formula::FormulaExpr qualify_unqualified_refs(std::string_view sheet, formula::FormulaExpr leaf);
// StructRef leaves naming the table, and Name leaves of that name unless a defined name of it is
// visible where the formula lives (`name_visible`).
formula::FormulaExpr rename_table_refs(std::string_view old_name, std::string_view new_name,
                                       bool name_visible, formula::FormulaExpr leaf);

// One reference edit as a formula on `host_sheet` sees an edit of `edited_sheet`.
struct FormulaMove {
  std::string host_sheet;
  std::string edited_sheet;
  formula::RefEdit edit;
};
formula::FormulaExpr apply_moves_to_formula(std::span<const FormulaMove> moves,
                                            formula::FormulaExpr tree);

// Offsets from `corner` of every key inside `source` of the four tables, without repeats.
std::set<std::pair<std::uint32_t, std::uint32_t>> paste_attachment_offsets(
    const core::RangeRef& source, core::CellRef corner,
    const std::map<core::CellRef, core::Value>& values, const model::CellMap& pictures,
    const std::map<core::CellRef, model::Comment>& comments,
    const std::map<core::CellRef, model::Hyperlink>& hyperlinks);

// The comment and hyperlink keys a clear removes (either table may be left out).
inline std::vector<CellPosition> clear_target_positions(
    const core::RangeRef& target, const std::map<core::CellRef, model::Comment>* comments,
    const std::map<core::CellRef, model::Hyperlink>* hyperlinks, const SkipRows& skip) {
  return collect_note_and_link_keys(comments, hyperlinks, target, skip);
}

// Whether a page position has anything to draw: conditional formats on the sheet, a value, a
// spilled value, a style (the cell's, else its row's or column's) or a table around it.
bool page_cell_has_content(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col);
// The positions that have something to draw, each with its display style, that `keep` accepts,
// in page order.
struct PageCell {
  core::CellRef cell;
  display::DisplayStyle style;
};
std::vector<PageCell> page_cells_to_draw(
    const model::Workbook& workbook, std::size_t sheet, std::span<const core::CellRef> positions,
    display::DisplayStyleCache& cache,
    const std::function<bool(core::CellRef, const display::DisplayStyle&)>& keep);

// Charts, pictures, shapes, slicers, form controls.
std::vector<model::Anchor> object_anchors(const model::Sheet& sheet);

// Where an object's end point (anchor cell plus offset plus size, negative sizes as 0) falls:
// the cell and the point's offset inside it, in pixels. Charts, pictures, shapes, slicers, form
// controls.
struct ObjectEnd {
  core::CellRef cell;
  double dx = 0;
  double dy = 0;
};
std::vector<ObjectEnd> object_end_cells(const model::Sheet& sheet);

// Whether the export text at `index` along the fixed line matches `wanted` (trimmed, ASCII case
// ignored); each cell examined without a match adds one to `count`.
bool header_text_matches(const model::Workbook& workbook, const model::Sheet& sheet,
                         std::uint32_t fixed, bool fixed_is_row, std::string_view wanted,
                         std::uint32_t index, std::uint64_t& count);

// Length of the longest known name that begins `text` (ASCII case ignored) and is followed by
// the end or "."; 0 when none.
std::size_t longest_name_prefix(std::string_view text,
                                std::span<const std::vector<std::string>> name_lists);

bool has_non_scheme_char(std::string_view text);

// Undo entries below this mark belong to running commands, open groups or the coalescing record
// and are never trimmed.
std::size_t protected_undo_depth(const EngineState& engine, std::uint64_t document,
                                 std::optional<std::size_t> coalescing_undo_len);

}  // namespace tabulorix::engine
