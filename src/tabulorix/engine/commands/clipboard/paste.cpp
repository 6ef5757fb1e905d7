#include "tabulorix/engine/commands/clipboard/paste.h"

#include <algorithm>
#include <utility>

#include "tabulorix/engine/commands/clipboard/copy.h"
#include "tabulorix/engine/commands/clipboard/paste_options.h"
#include "tabulorix/engine/commands/clipboard/range_routines.h"
#include "tabulorix/engine/commands/edit/entry.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

std::string_view trim_line_ends(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

CommandResult text_road(EngineState& engine, const base::json::Value& params,
                        std::string_view text) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto at = param_cell(engine, params, "at", *sheet);
  if (!at) return std::unexpected(at.error());
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const core::CellRef origin = at->value_or(
      d->selection.ranges.empty() ? d->selection.active : d->selection.ranges.back().start);
  const TsvRows rows = parse_tab_separated(text);
  std::size_t cols = 0;
  for (const auto& r : rows) cols = std::max(cols, r.size());
  HtmlGrid grid;
  bool truncated = false;
  if (auto html = param_str(params, "html")) {
    const auto cap = [](std::size_t n) {
      return static_cast<std::uint32_t>(std::min<std::size_t>(n, files::kMaxHtmlTableRows));
    };
    // Too long a flavour is read no further than its limit; the answer says so.
    truncated = html->size() > files::kMaxHtmlTableBytes;
    auto table = files::read_html_table(html->substr(0, files::kMaxHtmlTableBytes),
                                        cap(rows.size()), cap(cols));
    truncated = truncated || table.truncated;
    grid = std::move(table.rows);
  }
  auto done = commit_edit(engine, [&](EditContext& ctx) {
    return paste_text_edit(ctx, *sheet, origin, rows, cols, grid);
  });
  if (!done) return done;
  base::json::Object answer;
  answer.set("cols", base::json::Value::u64(cols));
  answer.set("rows", base::json::Value::u64(rows.size()));
  if (truncated) answer.set("truncated", true);
  return base::json::Value(std::move(answer));
}

}  // namespace

CommandResult paste_text_edit(EditContext& ctx, std::size_t sheet, core::CellRef origin,
                              const TsvRows& rows, std::size_t cols, const HtmlGrid& grid) {
  if (sheet >= ctx.workbook.sheets.size()) return std::unexpected(no_such_sheet());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::uint64_t row = std::uint64_t(origin.row) + r;
    if (row > core::kLastRow) break;
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const std::uint64_t col = std::uint64_t(origin.col) + c;
      if (col > core::kLastCol) break;
      const auto rr = static_cast<std::uint32_t>(row), cc = static_cast<std::uint32_t>(col);
      const std::string& field = rows[r][c];
      std::optional<model::Cell> cell;
      if (auto typed = parse_cell_input(field, sheet, rr, cc, ctx.workbook)) {
        cell = std::move(*typed);
      } else {
        // Refused input (a formula that does not parse) arrives as text in the cell's own style.
        const model::Cell* present =
            model::cell_store_get(ctx.workbook.sheets[sheet]->cells, rr, cc);
        cell = model::Cell{core::Value::text(field), {}, present ? present->style : 0, {}};
      }
      model::Sheet& s = model::sheet_make_mut(ctx.workbook, sheet);
      if (cell) {
        const files::HtmlCell* html = r < grid.size() && c < grid[r].size() ? &grid[r][c] : nullptr;
        if (html) apply_html_number(*cell, field, html, ctx.workbook);
        model::set_cell(s, rr, cc, std::move(*cell));
      } else {
        model::remove_cell(s, rr, cc);
      }
      ctx.changed_cells.push_back(ChangedCell{sheet, rr, cc});
    }
  }
  if (!rows.empty() && cols > 0) {
    const core::CellRef end{
        static_cast<std::uint32_t>(
            std::min<std::uint64_t>(origin.row + rows.size() - 1, core::kLastRow)),
        static_cast<std::uint32_t>(std::min<std::uint64_t>(origin.col + cols - 1, core::kLastCol))};
    ctx.selection = Selection{{core::RangeRef{origin, end}}, origin, origin};
  }
  return base::json::Value();
}

CommandResult handle_edit_paste(EngineState& engine, const base::json::Value& params) {
  const auto text = param_str(params, "text");
  const bool clipboard_road =
      !text ||
      (engine.clipboard && trim_line_ends(*text) == trim_line_ends(engine.clipboard->text));
  if (!clipboard_road) return text_road(engine, params, *text);
  if (!engine.clipboard) return std::unexpected(CommandError::message("Nothing to paste."));
  base::json::Object request;
  request.set("what", "all");
  const base::json::Value* at = params.as_object() ? params.as_object()->find("at") : nullptr;
  request.set("at", at ? *at : base::json::Value());
  return handle_paste_special(engine, base::json::Value(std::move(request)));
}

CommandResult handle_range_move(EngineState& engine, const base::json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto to = param_cell(engine, params, "to", *sheet);
  if (!to) return std::unexpected(to.error());
  if (!to->has_value())
    return std::unexpected(CommandError::invalid_params("range.move", "missing `to`"));
  std::optional<ClipboardState> aside = std::move(engine.clipboard);
  engine.clipboard.reset();
  auto restore = [&] { engine.clipboard = std::move(aside); };
  if (auto cut = copy_or_cut(engine, params, true); !cut) {
    restore();
    return cut;
  }
  const core::RangeRef source = engine.clipboard->range;
  const core::CellRef dest_start = **to;
  const std::uint64_t last_row = dest_start.row + std::uint64_t(source.end.row - source.start.row);
  const std::uint64_t last_col = dest_start.col + std::uint64_t(source.end.col - source.start.col);
  Document* d = active_document_or_null(engine);
  if (!d) {
    restore();
    return std::unexpected(CommandError::no_workbook());
  }
  if (last_row <= core::kLastRow && last_col <= core::kLastCol &&
      !param_bool(params, "overwrite").value_or(false) && *sheet < d->workbook->sheets.size()) {
    const model::Sheet& s = *d->workbook->sheets[*sheet];
    const core::RangeRef dest{
        dest_start, {static_cast<std::uint32_t>(last_row), static_cast<std::uint32_t>(last_col)}};
    bool spilled = false;
    model::spilled_values_in(
        s.spill_values, dest, [&](const core::CellRef& at, const core::Value& v) {
          spilled = !v.is_empty() && !model::range_contains(source, at.row, at.col);
          return !spilled;
        });
    if (spilled || destination_has_other_data(s, dest, source)) {
      restore();
      return std::unexpected(
          CommandError::confirm("There's already data here. Do you want to replace it?"));
    }
  }
  const Selection before = d->selection;
  base::json::Object request;
  request.set("what", "all");
  request.set("at", core::cell_to_a1(dest_start));
  request.set("sheet", base::json::Value::u64(*sheet));
  auto pasted = handle_paste_special(engine, base::json::Value(std::move(request)));
  if (!pasted) {
    restore();
    return pasted;
  }
  d = active_document_or_null(engine);
  if (d && *sheet != snapshot_active_sheet(*d->workbook)) d->selection = before;
  return pasted;
}

}  // namespace tabulorix::engine
