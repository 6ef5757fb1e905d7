#include "tabulorix/engine/commands/clipboard/format_painter.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "tabulorix/engine/commands/format/restyle.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

std::uint32_t count(std::uint32_t first, std::uint32_t last) {
  return last < first ? 1 : last - first + 1;
}

class Painter {
 public:
  Painter(EditContext& ctx, const FormatPainterApply& a)
      : ctx_(ctx),
        a_(a),
        src_(*a.snapshot->sheets[a.source_sheet]),
        h_(count(a.source.start.row, a.source.end.row)),
        w_(count(a.source.start.col, a.source.end.col)) {}

  CommandResult run() {
    if (a_.target_sheet >= ctx_.workbook.sheets.size())
      return std::unexpected(CommandError::message("no such sheet"));
    core::RangeRef t = a_.target;
    if (t.start == t.end) {
      t.end.row = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(std::uint64_t(t.start.row) + h_ - 1, core::kLastRow));
      t.end.col = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(std::uint64_t(t.start.col) + w_ - 1, core::kLastCol));
    }
    const bool all_cols = t.start.col == 0 && t.end.col == core::kLastCol;
    const bool all_rows = t.start.row == 0 && t.end.row == core::kLastRow;
    CommandResult done = base::json::Value();
    if (all_rows)
      done = lines(t, false);
    else if (all_cols)
      done = lines(t, true);
    else
      done = block(t);
    if (!done) return done;
    ctx_.selection = Selection{{t}, t.start, t.start};
    return base::json::Value();
  }

 private:
  std::uint32_t source_style(std::uint32_t r, std::uint32_t c) {
    return transfer(model::cell_style_index(src_, r, c));
  }

  std::uint32_t transfer(std::uint32_t index) {
    if (a_.same_styles) return index;
    auto it = memo_.find(index);
    if (it != memo_.end()) return it->second;
    const std::uint32_t mapped =
        model::intern_style(ctx_.workbook.styles, model::style_at(a_.snapshot->styles, index));
    memo_.emplace(index, mapped);
    return mapped;
  }

  bool protection_ok(std::uint32_t old, std::uint32_t fresh) const {
    if (!a_.sheet_protected || old == fresh) return true;
    const auto& x = model::style_at(ctx_.workbook.styles, old).protection;
    const auto& y = model::style_at(ctx_.workbook.styles, fresh).protection;
    return x.locked == y.locked && x.hidden == y.hidden;
  }

  CommandResult refuse_protection() const {
    return std::unexpected(CommandError::message(kProtectionChangeMessage));
  }

  CommandResult paint(model::Sheet& s, std::uint32_t r, std::uint32_t c, std::uint32_t style) {
    if (!protection_ok(model::cell_style_index(s, r, c), style)) return refuse_protection();
    model::set_cell_style(s, r, c, style);
    ctx_.changed_cells.push_back(ChangedCell{a_.target_sheet, r, c});
    return base::json::Value();
  }

  CommandResult block(const core::RangeRef& t) {
    if (std::uint64_t(count(t.start.row, t.end.row)) * count(t.start.col, t.end.col) >
        kMaxPaintedCells)
      return std::unexpected(
          CommandError::invalid_params("format", "selection too large to format cell by cell"));
    model::Sheet& s = model::sheet_make_mut(ctx_.workbook, a_.target_sheet);
    for (std::uint32_t r = t.start.row;; ++r) {
      const std::uint32_t sr = a_.source.start.row + (r - t.start.row) % h_;
      for (std::uint32_t c = t.start.col;; ++c) {
        const std::uint32_t sc = a_.source.start.col + (c - t.start.col) % w_;
        if (auto ok = paint(s, r, c, source_style(sr, sc)); !ok) return ok;
        if (c == t.end.col) break;
      }
      if (r == t.end.row) break;
    }
    return base::json::Value();
  }

  // Row mode (rows) or column mode: each target line takes a line style and its cells restyled.
  CommandResult lines(const core::RangeRef& t, bool rows) {
    const bool source_whole =
        rows ? (a_.source.start.col == 0 && a_.source.end.col == core::kLastCol)
             : (a_.source.start.row == 0 && a_.source.end.row == core::kLastRow);
    const std::uint32_t first = rows ? t.start.row : t.start.col;
    const std::uint32_t last = rows ? t.end.row : t.end.col;
    const std::uint32_t src_first = rows ? a_.source.start.row : a_.source.start.col;
    const std::uint32_t period = rows ? h_ : w_;
    for (std::uint32_t i = first;; ++i) {
      const std::uint32_t line = src_first + (i - first) % period;
      std::optional<std::uint32_t> line_style;
      if (source_whole) {
        const model::LineInfo* info = (rows ? src_.rows : src_.cols).find(line);
        if (info && info->style) line_style = transfer(*info->style);
      } else {
        line_style = rows ? source_style(line, a_.source.start.col)
                          : source_style(a_.source.start.row, line);
      }
      std::vector<core::CellRef> positions;
      const model::Sheet& before = *ctx_.workbook.sheets[a_.target_sheet];
      const core::RangeRef target_line = rows ? core::RangeRef{{i, 0}, {i, core::kLastCol}}
                                              : core::RangeRef{{0, i}, {core::kLastRow, i}};
      model::walk_cells_in(before.cells, target_line,
                           [&](std::uint32_t r, std::uint32_t c, const model::Cell&) {
                             positions.push_back({r, c});
                             return true;
                           });
      if (source_whole) {
        const core::RangeRef source_line = rows ? core::RangeRef{{line, 0}, {line, core::kLastCol}}
                                                : core::RangeRef{{0, line}, {core::kLastRow, line}};
        model::walk_cells_in(
            src_.cells, source_line, [&](std::uint32_t r, std::uint32_t c, const model::Cell&) {
              positions.push_back(rows ? core::CellRef{i, c} : core::CellRef{r, i});
              return true;
            });
      }
      if (!rows)
        for (const auto& [r, info] : before.rows)
          if (info.style) positions.push_back({r, i});
      model::Sheet& s = model::sheet_make_mut(ctx_.workbook, a_.target_sheet);
      model::LineMap& map = rows ? s.rows : s.cols;
      const model::LineInfo* old = map.find(i);
      const std::uint32_t old_style = old && old->style ? *old->style : 0;
      if (!protection_ok(old_style, line_style.value_or(0))) return refuse_protection();
      map.get_or_insert(i).style = line_style;
      for (const core::CellRef& p : positions) {
        const std::uint32_t style = rows ? source_style(line, a_.source.start.col + p.col % w_)
                                         : source_style(a_.source.start.row + p.row % h_, line);
        if (auto ok = paint(s, p.row, p.col, style); !ok) return ok;
      }
      if (i == last) break;
    }
    return base::json::Value();
  }

  EditContext& ctx_;
  const FormatPainterApply& a_;
  const model::Sheet& src_;
  std::uint32_t h_, w_;
  absl::flat_hash_map<std::uint32_t, std::uint32_t> memo_;
};

}  // namespace

bool style_tables_equal(const model::StyleTable& a, const model::StyleTable& b) {
  const auto& x = a.styles();
  const auto& y = b.styles();
  if (&x == &y) return true;
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!model::style_eq(x[i], y[i])) return false;
  return true;
}

CommandResult commit_format_painter(EditContext& ctx, const FormatPainterApply& apply) {
  if (apply.source_sheet >= apply.snapshot->sheets.size())
    return std::unexpected(CommandError::message("no such sheet"));
  return Painter(ctx, apply).run();
}

CommandResult edit_format_painter(EngineState& engine, const base::json::Value& params) {
  const auto apply_text = param_str(params, "apply");
  const auto target = apply_text ? core::parse_range_a1(*apply_text) : std::nullopt;
  if (!target) {
    const bool sticky = param_bool(params, "sticky").value_or(false);
    const Document* d = active_document_or_null(engine);
    if (!d) return std::unexpected(CommandError::no_workbook());
    const core::RangeRef source = d->selection.ranges.empty()
                                      ? core::RangeRef{d->selection.active, d->selection.active}
                                      : d->selection.ranges.back();
    engine.format_painter =
        PickedUpFormat{d->workbook, snapshot_active_sheet(*d->workbook), source, sticky};
    return base::json::Value();
  }
  if (!engine.format_painter)
    return std::unexpected(CommandError::message("Pick up a format first."));
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const PickedUpFormat picked = *engine.format_painter;
  FormatPainterApply apply;
  apply.snapshot = picked.source;
  apply.source_sheet = static_cast<std::size_t>(picked.sheet);
  apply.source = picked.range;
  apply.target = *target;
  apply.target_sheet = snapshot_active_sheet(*d->workbook);
  apply.same_styles = ptr_eq(picked.source, d->workbook) ||
                      style_tables_equal(picked.source->styles, d->workbook->styles);
  if (apply.target_sheet < d->workbook->sheets.size()) {
    const auto& protection = d->workbook->sheets[apply.target_sheet]->protection;
    if (protection && !protection->format_cells)
      return std::unexpected(CommandError::message(kProtectedSheetMessage));
    apply.sheet_protected = protection.has_value();
  }
  auto done =
      commit_edit(engine, [&](EditContext& ctx) { return commit_format_painter(ctx, apply); });
  if (!done) return done;
  if (engine.format_painter && !engine.format_painter->sticky) engine.format_painter.reset();
  return base::json::Value();
}

}  // namespace tabulorix::engine
