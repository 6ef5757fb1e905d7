#include "tabulorix/engine/edit_walks.h"

#include <algorithm>

#include "base/unicode.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace {

bool inside(const core::RangeRef& r, core::CellRef at) {
  return r.start.row <= at.row && at.row <= r.end.row && r.start.col <= at.col &&
         at.col <= r.end.col;
}

}  // namespace

formula::FormulaExpr qualify_unqualified_refs(std::string_view sheet, formula::FormulaExpr leaf) {
  auto* ref = leaf.get_if<formula::RefNode>();
  if (!ref || ref->sheet.kind() != formula::RefSheet::Kind::None) return leaf;
  ref->sheet = formula::RefSheet::one(std::string(sheet));
  return leaf;
}

formula::FormulaExpr rename_table_refs(std::string_view old_name, std::string_view new_name,
                                       bool name_visible, formula::FormulaExpr leaf) {
  if (auto* ref = leaf.get_if<formula::StructRefNode>()) {
    if (ref->parts && base::ascii_eq_ignore_case(ref->parts->table, old_name)) {
      formula::StructRefParts parts = *ref->parts;
      parts.table = std::string(new_name);
      ref->parts = base::make_arc<formula::StructRefParts>(std::move(parts));
    }
  } else if (auto* name = leaf.get_if<formula::NameNode>()) {
    if (!name_visible && base::ascii_eq_ignore_case(name->name, old_name))
      name->name = std::string(new_name);
  }
  return leaf;
}

formula::FormulaExpr apply_moves_to_formula(std::span<const FormulaMove> moves,
                                            formula::FormulaExpr tree) {
  for (const FormulaMove& m : moves)
    tree =
        formula::adjust_formula_references(std::move(tree), m.host_sheet, m.edited_sheet, m.edit);
  return tree;
}

std::set<std::pair<std::uint32_t, std::uint32_t>> paste_attachment_offsets(
    const core::RangeRef& source, core::CellRef corner,
    const std::map<core::CellRef, core::Value>& values, const model::CellMap& pictures,
    const std::map<core::CellRef, model::Comment>& comments,
    const std::map<core::CellRef, model::Hyperlink>& hyperlinks) {
  std::set<std::pair<std::uint32_t, std::uint32_t>> out;
  auto take = [&](const auto& map) {
    for (auto it = map.lower_bound(source.start);
         it != map.end() && it->first.row <= source.end.row; ++it)
      if (inside(source, it->first) && it->first.row >= corner.row && it->first.col >= corner.col)
        out.emplace(it->first.row - corner.row, it->first.col - corner.col);
  };
  take(values);
  take(pictures);
  take(comments);
  take(hyperlinks);
  return out;
}

bool page_cell_has_content(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  if (!sheet.cond_formats.empty()) return true;
  const model::Cell* cell = model::cell_store_get(sheet.cells, row, col);
  if (cell && !cell->value.is_empty()) return true;
  if (!cell || !cell->formula) {
    auto spilled = sheet.spill_values.find(core::CellRef{row, col});
    if (spilled != sheet.spill_values.end() && !spilled->second.is_empty()) return true;
  }
  if (cell) {
    if (cell->style != 0) return true;
  } else {
    const model::LineInfo* r = sheet.rows.find(row);
    if (r && r->style) {
      if (*r->style != 0) return true;
    } else if (const model::LineInfo* c = sheet.cols.find(col); c && c->style && *c->style != 0) {
      return true;
    }
  }
  return std::any_of(sheet.tables.begin(), sheet.tables.end(), [&](const model::Table& t) {
    return inside(t.range, {row, col});
  });
}

std::vector<PageCell> page_cells_to_draw(
    const model::Workbook& workbook, std::size_t sheet, std::span<const core::CellRef> positions,
    display::DisplayStyleCache& cache,
    const std::function<bool(core::CellRef, const display::DisplayStyle&)>& keep) {
  std::vector<PageCell> out;
  if (sheet >= workbook.sheets.size()) return out;
  const model::Sheet& s = *workbook.sheets[sheet];
  for (core::CellRef at : positions) {
    if (!page_cell_has_content(s, at.row, at.col)) continue;
    display::DisplayStyle style =
        display::cell_display_style(workbook, sheet, at.row, at.col, cache);
    if (!keep || keep(at, style)) out.push_back({at, std::move(style)});
  }
  return out;
}

std::vector<model::Anchor> object_anchors(const model::Sheet& sheet) {
  std::vector<model::Anchor> out;
  for (const auto& o : sheet.charts) out.push_back(o.anchor);
  for (const auto& o : sheet.images) out.push_back(o.anchor);
  for (const auto& o : sheet.shapes) out.push_back(o.anchor);
  for (const auto& o : sheet.slicers) out.push_back(o.anchor);
  for (const auto& o : sheet.controls) out.push_back(o.anchor);
  return out;
}

std::vector<ObjectEnd> object_end_cells(const model::Sheet& sheet) {
  std::vector<ObjectEnd> out;
  for (const model::Anchor& a : object_anchors(sheet)) {
    const double x = model::column_offset(sheet, std::min(a.cell.col, core::kLastCol)) + a.dx +
                     std::max(a.width, 0.0f);
    const double y = model::row_offset(sheet, std::min(a.cell.row, core::kLastRow)) + a.dy +
                     std::max(a.height, 0.0f);
    const std::uint32_t col =
        std::min(model::line_at_offset(x, sheet.default_col_width, sheet.cols, core::kGridCols),
                 core::kLastCol);
    const std::uint32_t row =
        std::min(model::line_at_offset(y, sheet.default_row_height, sheet.rows, core::kGridRows),
                 core::kLastRow);
    out.push_back(
        {{row, col}, x - model::column_offset(sheet, col), y - model::row_offset(sheet, row)});
  }
  return out;
}

bool header_text_matches(const model::Workbook& workbook, const model::Sheet& sheet,
                         std::uint32_t fixed, bool fixed_is_row, std::string_view wanted,
                         std::uint32_t index, std::uint64_t& count) {
  const std::uint32_t row = fixed_is_row ? fixed : index;
  const std::uint32_t col = fixed_is_row ? index : fixed;
  const std::string text = display::cell_export_text(workbook, sheet, row, col);
  if (base::ascii_eq_ignore_case(base::trim_white_space(text), base::trim_white_space(wanted)))
    return true;
  ++count;
  return false;
}

std::size_t longest_name_prefix(std::string_view text,
                                std::span<const std::vector<std::string>> name_lists) {
  std::size_t best = 0;
  for (const auto& names : name_lists)
    for (const std::string& name : names) {
      if (name.empty() || name.size() > text.size()) continue;
      if (!base::ascii_eq_ignore_case(text.substr(0, name.size()), name)) continue;
      if (name.size() < text.size() && text[name.size()] != '.') continue;
      best = std::max(best, name.size());
    }
  return best;
}

bool has_non_scheme_char(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return !(base::ascii_is_alpha(c) || base::ascii_is_digit(c) || c == '+' || c == '-' ||
             c == '.');
  });
}

std::size_t protected_undo_depth(const EngineState& engine, std::uint64_t document,
                                 std::optional<std::size_t> coalescing_undo_len) {
  std::size_t mark = 0;
  for (const auto& r : engine.running_commands)
    if (r.document == document) mark = std::max(mark, r.undo_len);
  for (const auto& g : engine.undo_groups)
    if (g.document == document) mark = std::max(mark, g.undo_depth);
  if (coalescing_undo_len && *coalescing_undo_len >= mark) return *coalescing_undo_len;
  return mark;
}

}  // namespace tabulorix::engine
