#include "tabulorix/engine/commands/edit/checkbox.h"

#include <vector>

#include "tabulorix/engine/document.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

constexpr std::uint64_t kMaxCheckboxRange = 100'000;

std::uint64_t cell_count(const core::RangeRef& r) {
  const std::uint64_t rows =
      r.end.row < r.start.row ? 1 : std::uint64_t(r.end.row) - r.start.row + 1;
  const std::uint64_t cols =
      r.end.col < r.start.col ? 1 : std::uint64_t(r.end.col) - r.start.col + 1;
  return rows * cols;
}

}  // namespace

bool is_checkbox_cell(const model::Workbook& workbook, const model::Sheet& sheet, std::uint32_t row,
                      std::uint32_t col) {
  return model::style_at(workbook.styles, model::cell_style_index(sheet, row, col))
             .num_fmt.view() == "checkbox";
}

CommandResult insert_checkbox(EngineState& engine, const base::json::Value& params) {
  auto ranges = param_ranges(engine, params);
  if (!ranges) return std::unexpected(ranges.error());
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    for (const core::RangeRef& r : *ranges) {
      if (cell_count(r) > kMaxCheckboxRange)
        return std::unexpected(CommandError::invalid_params("insert.checkbox", "range too large"));
      if (r.end.row < r.start.row || r.end.col < r.start.col) continue;
      for (std::uint32_t row = r.start.row;; ++row) {
        for (std::uint32_t col = r.start.col;; ++col) {
          if (*sheet >= ctx.workbook.sheets.size())
            return std::unexpected(CommandError::message("no such sheet"));
          const model::Sheet& s = *ctx.workbook.sheets[*sheet];
          const std::uint32_t style =
              model::checkbox_style(ctx.workbook.styles, model::cell_style_index(s, row, col));
          model::Cell cell;
          if (const model::Cell* old = model::cell_store_get(s.cells, row, col)) cell = *old;
          if (cell.value.is_empty() && !cell.formula) cell.value = core::Value::boolean(false);
          cell.style = style;
          model::set_cell(model::sheet_make_mut(ctx.workbook, *sheet), row, col, std::move(cell));
          ctx.changed_cells.push_back(ChangedCell{*sheet, row, col});
          if (col == r.end.col) break;
        }
        if (row == r.end.row) break;
      }
    }
    return base::json::Value();
  });
}

CommandResult cell_toggle_checkbox(EngineState& engine, const base::json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  auto cell = param_cell(engine, params, "cell", *sheet);
  if (!cell) return std::unexpected(cell.error());
  std::vector<core::RangeRef> areas;
  if (*cell)
    areas.push_back({**cell, **cell});
  else
    areas = d->selection.ranges;
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    if (*sheet >= ctx.workbook.sheets.size())
      return std::unexpected(CommandError::message("no such sheet"));
    // Only stored cells can flip, so each area visits its stored cells; a cell in two areas
    // flips twice.
    for (const core::RangeRef& area : areas) {
      std::vector<core::CellRef> targets;
      model::walk_cells_in(ctx.workbook.sheets[*sheet]->cells, area,
                           [&](std::uint32_t r, std::uint32_t c, const model::Cell&) {
                             targets.push_back({r, c});
                             return true;
                           });
      for (core::CellRef at : targets) {
        const model::Sheet& s = *ctx.workbook.sheets[*sheet];
        if (!is_checkbox_cell(ctx.workbook, s, at.row, at.col)) continue;
        const model::Cell* c = model::cell_store_get(s.cells, at.row, at.col);
        if (!c || c->formula || c->py) continue;
        if (!c->value.is_empty() && !c->value.is_bool()) continue;
        const bool ticked = c->value.is_bool() && c->value.as_bool();
        model::Cell* w = model::cell_store_get_mut(
            model::sheet_make_mut(ctx.workbook, *sheet).cells, at.row, at.col);
        w->value = core::Value::boolean(!ticked);
        ctx.changed_cells.push_back(ChangedCell{*sheet, at.row, at.col});
      }
    }
    return base::json::Value();
  });
}

}  // namespace tabulorix::engine
