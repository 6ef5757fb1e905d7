#include "tabulorix/engine/commands/fill/fill_commands.h"

#include <algorithm>

#include "tabulorix/engine/commands/edit/filtered_rows.h"
#include "tabulorix/engine/commands/fill/fill_engine.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using core::RangeRef;

std::uint64_t cell_count(const RangeRef& r) {
  return (std::uint64_t(r.end.row) - r.start.row + 1) *
         (std::uint64_t(r.end.col) - r.start.col + 1);
}

CommandResult edit_fill(EngineState& engine, const base::json::Value& params, int dr, int dc) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto ranges = param_ranges(engine, params);
  if (!ranges) return std::unexpected(ranges.error());
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  RangeRef range = ranges->empty() ? RangeRef{} : ranges->front();
  const bool whole_cols = range.start.row == 0 && range.end.row == core::kLastRow;
  const bool whole_rows = range.start.col == 0 && range.end.col == core::kLastCol;
  if (whole_cols || whole_rows) {
    const model::Sheet* s =
        *sheet < d->workbook->sheets.size() ? d->workbook->sheets[*sheet].get() : nullptr;
    const auto used = s ? model::sheet_used_range(*s) : std::nullopt;
    if (!used) return base::json::Value();
    RangeRef cut{
        {std::max(range.start.row, used->start.row), std::max(range.start.col, used->start.col)},
        {std::min(range.end.row, used->end.row), std::min(range.end.col, used->end.col)}};
    if (cut.end.row < cut.start.row || cut.end.col < cut.start.col) return base::json::Value();
    range = cut;
  }
  if (cell_count(range) > kMaxFillCells)
    return std::unexpected(CommandError::invalid_params("edit.fill", "range too large"));
  RangeRef source = range;
  if (dr == 1) {
    if (range.start.row == range.end.row && range.start.row > 0) --range.start.row;
    source = {range.start, {range.start.row, range.end.col}};
  } else if (dc == 1) {
    if (range.start.col == range.end.col && range.start.col > 0) --range.start.col;
    source = {range.start, {range.end.row, range.start.col}};
  } else if (dr == -1) {
    source = {{range.end.row, range.start.col}, range.end};
  } else {
    source = {{range.start.row, range.end.col}, range.end};
  }
  const RangeRef target = range;
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    if (*sheet >= ctx.workbook.sheets.size())
      return std::unexpected(CommandError::message("no such sheet"));
    const auto skip = filtered_rows_in_range(*ctx.workbook.sheets[*sheet], target);
    auto done = fill_series(ctx, *sheet, source, target, FillMode::Copy, skip);
    if (!done) return std::unexpected(done.error());
    return base::json::Value();
  });
}

}  // namespace

CommandResult edit_fill_down(EngineState& e, const base::json::Value& p) {
  return edit_fill(e, p, 1, 0);
}
CommandResult edit_fill_right(EngineState& e, const base::json::Value& p) {
  return edit_fill(e, p, 0, 1);
}
CommandResult edit_fill_up(EngineState& e, const base::json::Value& p) {
  return edit_fill(e, p, -1, 0);
}
CommandResult edit_fill_left(EngineState& e, const base::json::Value& p) {
  return edit_fill(e, p, 0, -1);
}

CommandResult edit_auto_fill(EngineState& engine, const base::json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  std::optional<RangeRef> source;
  if (auto text = param_str(params, "source")) source = core::parse_range_a1(*text);
  if (!source) {
    auto ranges = param_ranges(engine, params);
    if (!ranges) return std::unexpected(ranges.error());
    source = ranges->empty() ? RangeRef{} : ranges->front();
  }
  std::optional<RangeRef> target;
  if (auto text = param_str(params, "target")) target = core::parse_range_a1(*text);
  if (!target)
    return std::unexpected(CommandError::invalid_params("edit.autoFill", "missing `target`"));
  if (cell_count(*source) > kMaxFillCells || cell_count(*target) > kMaxFillCells)
    return std::unexpected(CommandError::invalid_params("edit.autoFill", "range too large"));
  const RangeRef s = *source, t = *target;
  const bool inside = t.start.row <= s.start.row && s.end.row <= t.end.row &&
                      t.start.col <= s.start.col && s.end.col <= t.end.col;
  const bool corner = (s.start.row == t.start.row || s.end.row == t.end.row) &&
                      (s.start.col == t.start.col || s.end.col == t.end.col);
  if (!inside || !corner)
    return std::unexpected(CommandError::invalid_params(
        "edit.autoFill", "the target must contain the source in one of its corners"));
  const FillMode mode = fill_mode_from_name(param_str(params, "mode"));
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    if (*sheet >= ctx.workbook.sheets.size())
      return std::unexpected(CommandError::message("no such sheet"));
    auto done = fill_series(ctx, *sheet, s, t, mode, {});
    if (!done) return std::unexpected(done.error());
    ctx.selection = Selection{{t}, s.start, s.start};
    return base::json::Value();
  });
}

}  // namespace tabulorix::engine

namespace tabulorix::engine {

CommandResult edit_fill_series(EngineState& engine, const base::json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto ranges = param_ranges(engine, params);
  if (!ranges) return std::unexpected(ranges.error());
  SeriesRequest request;
  request.range = ranges->empty() ? RangeRef{} : ranges->front();
  const RangeRef& r = request.range;
  if (auto dir = param_str(params, "direction"))
    request.by_rows = *dir == "rows";
  else
    request.by_rows =
        (std::uint64_t(r.end.row) - r.start.row) < (std::uint64_t(r.end.col) - r.start.col);
  if (auto type = param_str(params, "type")) request.type = std::string(*type);
  if (auto step = param_number(params, "step")) request.step = *step;
  request.stop = param_number(params, "stop");
  if (auto unit = param_str(params, "dateUnit")) request.date_unit = std::string(*unit);
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    if (*sheet >= ctx.workbook.sheets.size())
      return std::unexpected(CommandError::message("no such sheet"));
    auto done = fill_series_values(ctx, *sheet, request);
    if (!done) return std::unexpected(done.error());
    return base::json::Value();
  });
}

}  // namespace tabulorix::engine
