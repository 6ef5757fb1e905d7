#include "tabulorix/engine/commands/structure/moves.h"

#include <algorithm>

#include "tabulorix/calc/recalc/dependency_graph.h"
#include "tabulorix/calc/recalc/snapshot_graph.h"
#include "tabulorix/core/references.h"
#include "tabulorix/engine/check.h"
#include "tabulorix/engine/commands/clipboard/rule_carry.h"
#include "tabulorix/engine/commands/structure/lines.h"
#include "tabulorix/engine/commands/structure/shifts.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/rewrite.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace json = base::json;

namespace {

constexpr std::uint32_t kRows = 1'048'576;
constexpr std::uint32_t kCols = 16'384;

std::string columns_a1(std::uint32_t first, std::uint32_t last) {
  return core::range_to_a1(core::RangeRef{{0, first}, {kRows - 1, last}});
}

std::string rows_text(std::uint32_t first, std::uint32_t last) {
  return std::to_string(std::uint64_t(first) + 1) + ":" + std::to_string(std::uint64_t(last) + 1);
}

json::Value cols_answer(std::uint32_t first, std::uint32_t count) {
  json::Object o;
  o.set("cols", columns_a1(first, first + count - 1));
  return json::Value(std::move(o));
}

CommandError move_error(std::string message) {
  return CommandError::invalid_params("sheet.moveColumns", std::move(message));
}

// Journals one change and brings every reference of the workbook along.
std::expected<void, CommandError> record_change_and_rewrite(EditContext& ctx,
                                                            const std::string& sheet,
                                                            const StructuralEdit& change) {
  ctx.journal.push_back(structural_journal_record(sheet, change));
  if (auto ok = model::rewrite_workbook_refs(ctx.workbook, sheet, std::span(&change, 1)); !ok)
    return std::unexpected(CommandError::message(ok.error().message));
  return {};
}

struct ColumnMove {
  std::size_t sheet;
  std::uint32_t first, count, before, shifted_first, final_first, active_row;
};

CommandResult commit_move_columns(EditContext& ctx, const ColumnMove& m) {
  model::Workbook& wb = ctx.workbook;
  if (m.sheet >= wb.sheets.size()) return std::unexpected(move_error("no such sheet"));
  const std::string name = wb.sheets[m.sheet]->name;
  ctx.skip_protection = true;
  ctx.structural = true;
  ctx.full_recalc = true;
  // The rules that go with the block, cut to it and set at the destination; their formulas are
  // still written for the source, so the three rewrites below carry them like every other one.
  const model::Sheet& before_edit = *wb.sheets[m.sheet];
  const core::RangeRef source{{0, m.first}, {kRows - 1, m.first + m.count - 1}};
  auto moved_cfs = carry_cond_formats(before_edit.cond_formats, source, {0, m.before});
  auto moved_vals = carry_validations(before_edit.validations, source, {0, m.before});
  const StructuralEdit insert = formula::InsertLines{m.before, m.count, formula::Axis::Columns};
  auto through_insert = [&](formula::FormulaExpr tree) {
    return formula::adjust_formula_references(std::move(tree), name, name, insert);
  };
  rewrite_cond_format_formulas(moved_cfs, through_insert);
  rewrite_validation_formulas(moved_vals, through_insert);

  {
    model::Sheet& s = model::sheet_make_mut(wb, m.sheet);
    model::shift_columns(s.cells, m.before, m.count);
    shift_sheet_lines(s, true, m.before, m.count, true);
  }
  if (auto ok = record_change_and_rewrite(ctx, name, insert); !ok)
    return std::unexpected(ok.error());

  const core::RangeRef block{{0, m.shifted_first}, {kRows - 1, m.shifted_first + m.count - 1}};
  if (auto ok = apply_moved_area_rules(wb, m.sheet, m.sheet, block, 0, m.before,
                                       std::move(moved_cfs), std::move(moved_vals));
      !ok)
    return std::unexpected(ok.error());

  model::Sheet& s = model::sheet_make_mut(wb, m.sheet);
  std::vector<std::pair<core::CellRef, base::Arc<model::CellPicture>>> pictures;
  for (const auto& [at, picture] : s.cell_pictures)
    if (at.col >= m.shifted_first && at.col < m.shifted_first + m.count)
      pictures.emplace_back(at, picture);
  std::vector<model::TakenCell> cells = model::remove_cells_in_range(s, block);
  std::vector<std::pair<std::uint32_t, model::LineInfo>> records;
  for (auto it = s.cols.lower_bound(m.shifted_first);
       it != s.cols.end() && it->first < m.shifted_first + m.count; ++it)
    records.emplace_back(it->first - m.shifted_first, it->second);
  for (const auto& [offset, info] : records) s.cols.erase(m.shifted_first + offset);

  const StructuralEdit move =
      formula::MoveBlock{0, m.shifted_first, kRows - 1, m.shifted_first + m.count - 1, 0, m.before};
  shift_sheet_cells(s, move);
  auto to_column = [&](std::uint32_t col) { return m.before + (col - m.shifted_first); };
  auto follow = [&](model::Anchor& a) {
    if (a.mode != model::AnchorMode::Absolute && a.cell.col >= m.shifted_first &&
        a.cell.col < m.shifted_first + m.count)
      a.cell.col = to_column(a.cell.col);
  };
  for (auto& o : s.charts) follow(o.anchor);
  for (auto& o : s.images) follow(o.anchor);
  for (auto& o : s.shapes) follow(o.anchor);
  for (auto& taken : cells) {
    const std::uint32_t col = to_column(taken.col);
    ctx.changed_cells.push_back(ChangedCell{m.sheet, taken.row, taken.col});
    ctx.changed_cells.push_back(ChangedCell{m.sheet, taken.row, col});
    model::cell_store_set(s.cells, taken.row, col, std::move(taken.cell));
  }
  for (auto& [at, picture] : pictures)
    s.cell_pictures[core::CellRef{at.row, to_column(at.col)}] = std::move(picture);
  for (const auto& [offset, info] : records) s.cols.set(m.before + offset, info);
  if (auto ok = record_change_and_rewrite(ctx, name, move); !ok) return std::unexpected(ok.error());

  auto again = sheet_by_index(wb, m.sheet);
  if (!again) return std::unexpected(again.error());
  model::shift_columns((*again)->cells, m.shifted_first + m.count, -std::int64_t(m.count));
  shift_sheet_lines(**again, true, m.shifted_first, m.count, false);
  const StructuralEdit remove =
      formula::DeleteLines{m.shifted_first, m.count, formula::Axis::Columns};
  if (auto ok = record_change_and_rewrite(ctx, name, remove); !ok)
    return std::unexpected(ok.error());

  const core::CellRef active{m.active_row, m.final_first};
  ctx.selection.ranges = {
      core::RangeRef{{0, m.final_first}, {kRows - 1, m.final_first + m.count - 1}}};
  ctx.selection.active = active;
  ctx.selection.anchor = active;
  return cols_answer(m.final_first, m.count);
}

}  // namespace

CommandResult move_columns(EngineState& engine, const json::Value& params) {
  auto span = param_line_span(engine, params, true);
  if (!span) return std::unexpected(span.error());
  const auto [first, count] = *span;
  const auto* obj = params.as_object();
  const json::Value* b = obj ? obj->find("before") : nullptr;
  const auto* n = b ? b->as_number() : nullptr;
  if (!n || n->repr != json::Number::Repr::U64)
    return std::unexpected(move_error("missing `before`"));
  const std::uint32_t before = std::uint32_t(std::min<std::uint64_t>(n->u, UINT32_MAX));
  const std::uint64_t end = std::uint64_t(first) + count;
  if (end > kCols) return std::unexpected(move_error("source columns are outside the worksheet"));
  if (before > kCols - 1 || std::uint64_t(before) + count > kCols)
    return std::unexpected(move_error("destination columns are outside the worksheet"));
  if (first <= before && before <= end) return cols_answer(first, count);
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto d = active_document(engine);
  if (!d) return std::unexpected(d.error());
  if (*sheet < (*d)->workbook->sheets.size()) {
    if (auto used = model::sheet_used_range(*checked_at((*d)->workbook->sheets, *sheet));
        used && used->end.col >= before && std::uint64_t(used->end.col) + count >= kCols)
      return std::unexpected(CommandError::message(
          "To prevent possible loss of data, columns cannot be shifted off of the worksheet."));
  }
  auto protection_params = [&](std::string cols) {
    json::Object p;
    p.set("cols", std::move(cols));
    p.set("sheet", json::Value::u64(*sheet));
    return json::Value(std::move(p));
  };
  if (auto ok = check_line_protection(engine, protection_params(columns_a1(before, before)), true,
                                      before, count, true);
      !ok)
    return std::unexpected(ok.error());
  if (auto ok = check_line_protection(engine, protection_params(columns_a1(first, end - 1)), true,
                                      first, count, false);
      !ok)
    return std::unexpected(ok.error());
  const std::uint32_t shifted_first = first < before ? first : first + count;
  if (std::uint64_t(shifted_first) + count > kCols)
    return std::unexpected(move_error("the move is too close to the worksheet boundary"));
  const ColumnMove m{*sheet,
                     first,
                     count,
                     before,
                     shifted_first,
                     first < before ? before - count : before,
                     (*d)->selection.active.row};
  auto r = commit_edit(engine, [&](EditContext& ctx) { return commit_move_columns(ctx, m); });
  if (r) clear_copy_marker(engine);
  return r;
}

namespace {

struct InsertedCopy {
  core::RangeRef inserted;
  json::Value paste;
};

bool covers_all_rows(const core::RangeRef& r) { return r.start.row == 0 && r.end.row == kRows - 1; }
bool covers_all_cols(const core::RangeRef& r) { return r.start.col == 0 && r.end.col == kCols - 1; }

std::expected<InsertedCopy, CommandError> insert_copied_cells_core(
    EngineState& engine, ClipboardState clip, std::size_t sheet, core::CellRef at,
    const std::string& shift, bool move) {
  const core::RangeRef a = clip.range, s = clip.selected;
  const bool whole_rows = covers_all_cols(s) && !covers_all_rows(s);
  const bool whole_cols = covers_all_rows(s) && !covers_all_cols(s);
  auto with_sheet = [&](json::Object p, std::uint64_t index) {
    p.set("sheet", json::Value::u64(index));
    return json::Value(std::move(p));
  };
  core::CellRef paste_at;
  core::RangeRef inserted;
  std::uint32_t h = 0, w = 0;
  CommandResult step;
  if (whole_rows) {
    h = s.end.row - s.start.row + 1;
    json::Object p;
    p.set("rows", rows_text(at.row, std::uint32_t(std::min<std::uint64_t>(
                                        std::uint64_t(at.row) + h - 1, UINT32_MAX))));
    step = execute_command(engine, "home.insertRows", with_sheet(std::move(p), sheet));
    paste_at = {at.row + (a.start.row > s.start.row ? a.start.row - s.start.row : 0), a.start.col};
    inserted = {{at.row, 0},
                {std::uint32_t(std::min<std::uint64_t>(std::uint64_t(at.row) + h - 1, kRows - 1)),
                 kCols - 1}};
  } else if (whole_cols) {
    w = s.end.col - s.start.col + 1;
    const std::uint32_t last =
        std::uint32_t(std::min<std::uint64_t>(std::uint64_t(at.col) + w - 1, kCols - 1));
    json::Object p;
    p.set("cols", columns_a1(at.col, last));
    step = execute_command(engine, "home.insertColumns", with_sheet(std::move(p), sheet));
    paste_at = {a.start.row, at.col + (a.start.col > s.start.col ? a.start.col - s.start.col : 0)};
    inserted = {{0, at.col}, {kRows - 1, last}};
  } else {
    const std::uint64_t bh = std::uint64_t(a.end.row) - a.start.row + 1;
    const std::uint64_t bw = std::uint64_t(a.end.col) - a.start.col + 1;
    if (at.row + bh - 1 > kRows - 1 || at.col + bw - 1 > kCols - 1)
      return std::unexpected(
          CommandError::message("The copied cells don't fit on the sheet at this position."));
    inserted = {at, {std::uint32_t(at.row + bh - 1), std::uint32_t(at.col + bw - 1)}};
    json::Object p;
    p.set("range", core::range_to_a1(inserted));
    p.set("shift", shift);
    step = execute_command(engine, "home.insertCells", with_sheet(std::move(p), sheet));
    paste_at = at;
  }
  if (!step) return std::unexpected(step.error());
  if (move) {
    if (clip.sheet == sheet) {
      if (whole_rows && at.row <= s.start.row) {
        auto down = [&](core::RangeRef& r) {
          r.start.row =
              std::uint32_t(std::min<std::uint64_t>(r.start.row + std::uint64_t(h), kRows - 1));
          r.end.row =
              std::uint32_t(std::min<std::uint64_t>(r.end.row + std::uint64_t(h), kRows - 1));
        };
        down(clip.range);
        down(clip.selected);
      } else if (whole_cols && at.col <= s.start.col) {
        auto right = [&](core::RangeRef& r) {
          r.start.col =
              std::uint32_t(std::min<std::uint64_t>(r.start.col + std::uint64_t(w), kCols - 1));
          r.end.col =
              std::uint32_t(std::min<std::uint64_t>(r.end.col + std::uint64_t(w), kCols - 1));
        };
        right(clip.range);
        right(clip.selected);
      }
    }
    const Document* d = active_document_or_null(engine);
    if (!d) return std::unexpected(CommandError::no_workbook());
    clip.snapshot = d->workbook;
  }
  const core::RangeRef moved_selection = clip.selected;
  const std::uint64_t source_sheet = clip.sheet;
  engine.clipboard = std::move(clip);
  json::Object p;
  p.set("what", "all");
  p.set("at", core::cell_to_a1(paste_at));
  auto paste = execute_command(engine, "edit.pasteSpecial", with_sheet(std::move(p), sheet));
  if (!paste) return std::unexpected(paste.error());
  if (!move) return InsertedCopy{inserted, std::move(*paste)};
  json::Object del;
  CommandResult removed;
  if (whole_rows) {
    del.set("rows", rows_text(moved_selection.start.row, moved_selection.end.row));
    removed = execute_command(engine, "home.deleteRows", with_sheet(std::move(del), source_sheet));
    const std::uint32_t n = moved_selection.end.row - moved_selection.start.row + 1;
    if (source_sheet == sheet && moved_selection.start.row < inserted.start.row) {
      inserted.start.row = inserted.start.row >= n ? inserted.start.row - n : 0;
      inserted.end.row = inserted.end.row >= n ? inserted.end.row - n : 0;
    }
  } else {
    del.set("cols", columns_a1(moved_selection.start.col, moved_selection.end.col));
    removed =
        execute_command(engine, "home.deleteColumns", with_sheet(std::move(del), source_sheet));
    const std::uint32_t n = moved_selection.end.col - moved_selection.start.col + 1;
    if (source_sheet == sheet && moved_selection.start.col < inserted.start.col) {
      inserted.start.col = inserted.start.col >= n ? inserted.start.col - n : 0;
      inserted.end.col = inserted.end.col >= n ? inserted.end.col - n : 0;
    }
  }
  if (!removed) return std::unexpected(removed.error());
  return InsertedCopy{inserted, std::move(*paste)};
}

}  // namespace

CommandResult insert_copied_cells(EngineState& engine, const json::Value& params) {
  if (!engine.clipboard) return std::unexpected(CommandError::message("Nothing to paste."));
  const ClipboardState clip = *engine.clipboard;
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  auto cell = param_cell(engine, params, "at", *sheet);
  if (!cell) return std::unexpected(cell.error());
  core::CellRef at =
      d->selection.ranges.empty()
          ? d->selection.active
          : core::CellRef{
                std::min(d->selection.ranges.back().start.row, d->selection.ranges.back().end.row),
                std::min(d->selection.ranges.back().start.col, d->selection.ranges.back().end.col)};
  if (*cell) at = **cell;
  std::string shift = "down";
  if (auto text = param_str(params, "shift")) {
    if (*text != "down" && *text != "right")
      return std::unexpected(CommandError::invalid_params(
          "home.insertCopiedCells", "unknown `shift`: " + std::string(*text) + " (down or right)"));
    shift = std::string(*text);
  }
  const core::RangeRef s = clip.selected;
  if (covers_all_rows(s) && covers_all_cols(s))
    return std::unexpected(
        CommandError::message("The copy area is the whole sheet; there is no room to insert it."));
  const bool same_document = clip.document_id == d->id;
  const bool whole_rows = covers_all_cols(s), whole_cols = covers_all_rows(s);
  if (clip.cut && same_document) {
    if (!whole_rows && !whole_cols)
      return std::unexpected(CommandError::message(
          "Insert Cut Cells works on whole rows or columns; cut whole rows or columns, or use "
          "Paste."));
    if (clip.sheet == *sheet && ((whole_cols && s.start.col < at.col && at.col <= s.end.col) ||
                                 (whole_rows && s.start.row < at.row && at.row <= s.end.row)))
      return std::unexpected(
          CommandError::message("The cut rows or columns can't be inserted inside themselves."));
  }
  const bool move = clip.cut && same_document;
  // What a failure puts back: the inner commands each made an undo entry, advanced the change
  // counter and emptied the redo stack.
  const std::uint64_t doc_id = d->id;
  const base::Arc<model::Workbook> workbook = d->workbook;
  const Selection selection = d->selection;
  const std::size_t undo_depth = d->undo.size();
  const std::vector<HistoryEntry> redo = d->redo;
  const std::uint64_t counter = d->change_counter;
  auto core_result = insert_copied_cells_core(engine, clip, *sheet, at, shift, move);
  d = find_document(engine, doc_id);
  if (!d)
    return core_result ? CommandResult(std::move(core_result->paste))
                       : CommandResult(std::unexpected(core_result.error()));
  if (!core_result) {
    const base::Arc<model::Workbook> failed = d->workbook;
    d->workbook = workbook;
    d->selection = selection;
    if (d->undo.size() > undo_depth) d->undo.resize(undo_depth);
    d->redo = redo;
    d->change_counter = counter;
    if (!calc::follow_snapshot(d->calc, *failed, *d->workbook))
      calc::rebuild_dependency_graph(d->calc, *d->workbook);
    engine.clipboard = clip;
    return std::unexpected(core_result.error());
  }
  const core::RangeRef inserted = core_result->inserted;
  d->selection.ranges = {inserted};
  d->selection.active = inserted.start;
  d->selection.anchor = inserted.start;
  clear_copy_marker(engine);
  return std::move(core_result->paste);
}

}  // namespace tabulorix::engine
