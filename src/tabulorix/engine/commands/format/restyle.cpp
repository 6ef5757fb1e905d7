#include "tabulorix/engine/commands/format/restyle.h"

#include <algorithm>

#include "base/hash.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

namespace {

constexpr std::uint32_t kLastRowIndex = 1'048'575;
constexpr std::uint32_t kLastColIndex = 16'383;

std::uint32_t span_len(std::uint32_t first, std::uint32_t last) {
  if (last < first) return 1;
  const std::uint64_t n = std::uint64_t(last) - first + 1;
  return n > 0xFFFF'FFFFu ? 0xFFFF'FFFFu : std::uint32_t(n);
}

class Restyler {
 public:
  Restyler(EditContext& ctx, const FormatTarget& target, const StyleTransform& transform)
      : ctx_(ctx), target_(target), transform_(transform) {}

  CommandResult run() {
    for (const core::RangeRef& r : target_.ranges) {
      CommandResult step;
      if (r.start.row == 0 && r.end.row == kLastRowIndex)
        step = lines(r, /*columns=*/true);
      else if (r.start.col == 0 && r.end.col == kLastColIndex)
        step = lines(r, /*columns=*/false);
      else
        step = block(r);
      if (!step) return step;
    }
    return base::json::Value();
  }

 private:
  std::uint32_t remap(std::uint32_t old) {
    auto it = memo_.find(old);
    if (it != memo_.end()) return it->second;
    model::Style copy = model::style_at(ctx_.workbook.styles, old);
    transform_(copy);
    const std::uint32_t fresh = model::intern_style(ctx_.workbook.styles, std::move(copy));
    memo_.emplace(old, fresh);
    return fresh;
  }

  bool protection_ok(std::uint32_t old, std::uint32_t fresh) const {
    if (!target_.sheet_protected || old == fresh) return true;
    const model::Protection& a = model::style_at(ctx_.workbook.styles, old).protection;
    const model::Protection& b = model::style_at(ctx_.workbook.styles, fresh).protection;
    return a.locked == b.locked && a.hidden == b.hidden;
  }

  std::expected<model::Sheet*, CommandError> sheet() {
    return sheet_by_index(ctx_.workbook, target_.sheet);
  }

  void queue_row(std::uint32_t row) {
    if (!ctx_.rows_to_fit.empty() && ctx_.rows_to_fit.back().sheet == target_.sheet &&
        ctx_.rows_to_fit.back().row == row)
      return;
    ctx_.rows_to_fit.push_back(RowToFit{target_.sheet, row});
  }

  CommandResult lines(const core::RangeRef& r, bool columns) {
    auto s = sheet();
    if (!s) return std::unexpected(s.error());
    const std::uint32_t first = columns ? r.start.col : r.start.row;
    const std::uint32_t last = columns ? r.end.col : r.end.row;
    // Line records are written even when unchanged: a line without one gains it.
    for (std::uint32_t i = first; i <= last; ++i) {
      model::LineMap& map = columns ? (*s)->cols : (*s)->rows;
      const model::LineInfo* info = map.find(i);
      const std::uint32_t old = info && info->style ? *info->style : 0;
      const std::uint32_t fresh = remap(old);
      if (!protection_ok(old, fresh))
        return std::unexpected(CommandError::message(kProtectionChangeMessage));
      map.get_or_insert(i).style = fresh;
      if (i == last) break;
    }
    // The stored cells inside: one read pass checks protection, fills the memo and queues the
    // rows; the write pass rewrites styles in place, copying only bands that change.
    bool refused = false;
    model::walk_cells_in((*s)->cells, r,
                         [&](std::uint32_t row, std::uint32_t, const model::Cell& cell) {
                           if (!protection_ok(cell.style, remap(cell.style))) {
                             refused = true;
                             return false;
                           }
                           queue_row(row);
                           return true;
                         });
    if (refused) return std::unexpected(CommandError::message(kProtectionChangeMessage));
    model::restyle_cells_in((*s)->cells, r,
                            [this](std::uint32_t old) { return memo_.find(old)->second; });
    return base::json::Value();
  }

  CommandResult block(const core::RangeRef& r) {
    const std::uint32_t rows = span_len(r.start.row, r.end.row);
    const std::uint32_t cols = span_len(r.start.col, r.end.col);
    if (std::uint64_t(rows) * cols > kMaxRestylePositions)
      return std::unexpected(
          CommandError::invalid_params("format", "selection too large to format cell by cell"));
    if (r.end.row < r.start.row || r.end.col < r.start.col) return base::json::Value();
    if (rows <= kMaxRestyleRefitRows)
      for (std::uint32_t row = r.start.row;; ++row) {
        queue_row(row);
        if (row == r.end.row) break;
      }
    auto s = sheet();
    if (!s) return std::unexpected(s.error());
    model::Sheet& sh = **s;
    // Column record styles of the block, looked up once.
    std::vector<std::optional<std::uint32_t>> col_styles(cols);
    for (auto it = sh.cols.lower_bound(r.start.col); it != sh.cols.end() && it->first <= r.end.col;
         ++it)
      col_styles[it->first - r.start.col] = it->second.style;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;  // (col, style) of one row
    for (std::uint32_t row = r.start.row;; ++row) {
      const model::LineInfo* row_info = sh.rows.find(row);
      // 0xFFFFFFFF: the row has no style of its own (no style index comes near it).
      const std::uint32_t row_style = row_info && row_info->style ? *row_info->style : 0xFFFF'FFFFu;
      auto stored = model::row_cells_in_columns(sh.cells, row, r.start.col, r.end.col);
      auto next = stored.begin();
      writes.clear();
      for (std::uint32_t col = r.start.col;; ++col) {
        std::uint32_t old;
        if (next != stored.end() && next->col == col) {
          old = next->cell.style;
          ++next;
        } else if (row_style != 0xFFFF'FFFFu) {
          old = row_style;
        } else {
          old = col_styles[col - r.start.col].value_or(0);
        }
        const std::uint32_t fresh = remap(old);
        if (fresh != old) {
          if (!protection_ok(old, fresh))
            return std::unexpected(CommandError::message(kProtectionChangeMessage));
          writes.emplace_back(col, fresh);
        }
        if (col == r.end.col) break;
      }
      for (const auto& [col, style] : writes) model::set_cell_style(sh, row, col, style);
      if (row == r.end.row) break;
    }
    return base::json::Value();
  }

  EditContext& ctx_;
  const FormatTarget& target_;
  const StyleTransform& transform_;
  base::FlatMap<std::uint32_t, std::uint32_t> memo_;
};

}  // namespace

std::expected<FormatTarget, CommandError> resolve_format_target(EngineState& engine,
                                                                const base::json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto ranges = param_ranges(engine, params);
  if (!ranges) return std::unexpected(ranges.error());
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  FormatTarget t{*sheet, std::move(*ranges), false};
  if (*sheet < d->workbook->sheets.size()) {
    const auto& protection = d->workbook->sheets[*sheet]->protection;
    t.sheet_protected = protection.has_value();
    if (protection && !protection->format_cells)
      return std::unexpected(CommandError::message(kProtectedSheetMessage));
  }
  return t;
}

CommandResult restyle_in_edit(EditContext& ctx, const FormatTarget& target,
                              const StyleTransform& transform) {
  return Restyler(ctx, target, transform).run();
}

CommandResult restyle_ranges(EngineState& engine, const FormatTarget& target,
                             const StyleTransform& transform) {
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    return restyle_in_edit(ctx, target, transform);
  });
}

CommandResult restyle_command(EngineState& engine, const base::json::Value& params,
                              const StyleTransform& transform) {
  auto target = resolve_format_target(engine, params);
  if (!target) return std::unexpected(target.error());
  return restyle_ranges(engine, *target, transform);
}

}  // namespace tabulorix::engine
