#include "tabulorix/engine/commands/structure/line_sizes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "base/hash.h"
#include "tabulorix/core/references.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/display/text_width.h"
#include "tabulorix/engine/check.h"
#include "tabulorix/engine/commands/data/data_args.h"
#include "tabulorix/engine/commands/structure/lines.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace json = base::json;

namespace {

constexpr double kMaxRowPixels = 546;
constexpr double kMaxRowPoints = 409.5;
constexpr double kMaxColumnPixels = 1800;
constexpr double kMaxColumnChars = 255;
constexpr float kMinFittedWidth = 8;
constexpr float kMaxFittedWidth = 1785;
constexpr std::uint32_t kLastLine32 = 1'048'575;  // a span visits at most the whole grid
constexpr std::size_t kDetailedMeasures = 2'000;
constexpr std::size_t kManyRuns = 5;

std::optional<double> number_member(const json::Value& params, std::string_view key) {
  return param_number(params, key);
}

double chars_to_pixels(double chars) {
  if (chars <= 0) return 0;
  return std::round(chars < 1 ? chars * 12 : chars * 7 + 5);
}

std::uint32_t capped_last(const LineSpan32& span, std::uint32_t extra) {
  const std::uint64_t end = std::uint64_t(span.first) + extra;
  return std::uint32_t(std::min<std::uint64_t>(span.second, end));
}

template <class Fn>
CommandResult with_target(EngineState& engine, const json::Value& params, bool rows, Fn&& body) {
  auto target = format_rows_or_columns(engine, params, rows);
  if (!target) return std::unexpected(target.error());
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult { return body(ctx, *target); });
}

// The cell's row is the first row of a filter whose columns hold the cell.
bool filter_header_cell(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  auto in_header = [&](const core::RangeRef& r) {
    return r.start.row == row && col >= r.start.col && col <= r.end.col;
  };
  if (sheet.autofilter && in_header(sheet.autofilter->range)) return true;
  return std::any_of(sheet.tables.begin(), sheet.tables.end(), [&](const model::Table& t) {
    return t.header_row && t.filter_button && in_header(t.range);
  });
}

struct Measurer {
  const TextMeasurer* measure = nullptr;
  base::FlatMap<std::uint32_t, base::FlatMap<std::string, float>> cache;
  std::size_t cached = 0;

  float width(std::string_view line, std::uint32_t style_index, const model::Style& style) {
    if (!measure) return display::estimate_text_width(line, style.font.size, style.font.bold);
    auto& by_text = cache[style_index];
    std::string key(line);
    if (auto it = by_text.find(key); it != by_text.end()) return it->second;
    const float w = (*measure)(line, style, cached < kDetailedMeasures);
    by_text.emplace(std::move(key), w);
    ++cached;
    return w;
  }
};

CommandResult commit_autofit_column_width(EditContext& ctx, const LinesTarget& target,
                                          const TextMeasurer* measure) {
  model::Workbook& wb = ctx.workbook;
  if (target.sheet >= wb.sheets.size()) return std::unexpected(no_such_sheet());
  std::set<std::uint32_t> columns;
  for (const auto& span : target.spans) {
    if (span.second < span.first) continue;
    const std::uint32_t last = capped_last(span, core::kLastCol);
    for (std::uint32_t c = span.first;; ++c) {
      columns.insert(c);
      if (c == last) break;
    }
  }
  const model::Sheet& sheet = *wb.sheets[target.sheet];
  auto used = model::sheet_used_range(sheet);
  if (!used || columns.empty()) return json::Value();
  std::vector<LineSpan32> runs;
  for (std::uint32_t c : columns) {
    if (!runs.empty() && runs.back().second + 1 == c)
      runs.back().second = c;
    else
      runs.emplace_back(c, c);
  }
  if (runs.size() >= kManyRuns) runs = {{*columns.begin(), *columns.rbegin()}};
  std::vector<core::RangeRef> merges;
  for (const auto& m : sheet.merges)
    if (m.start != m.end) merges.push_back(m);
  const float zoom = std::min(1.0f, std::max(0.1f, float(sheet.zoom) / 100.0f));
  const float filter_allowance = (50.0f / 3.0f) / zoom;
  Measurer measurer{measure, {}, 0};
  std::map<std::uint32_t, float> widest;
  for (const auto& run : runs) {
    const core::RangeRef rect{{used->start.row, run.first}, {used->end.row, run.second}};
    model::walk_cells_in(
        sheet.cells, rect, [&](std::uint32_t row, std::uint32_t col, const model::Cell& cell) {
          if (!columns.contains(col)) return true;
          const core::CellRef at{row, col};
          if (std::any_of(merges.begin(), merges.end(), [&](const core::RangeRef& m) {
                return at.row >= m.start.row && at.row <= m.end.row && at.col >= m.start.col &&
                       at.col <= m.end.col;
              }))
            return true;
          const model::Style& style = model::style_at(wb.styles, cell.style);
          const std::string text = display::cell_display_text(wb, sheet, row, col);
          const float extra = 6.0f + 9.0f * float(style.align.indent) +
                              (filter_header_cell(sheet, row, col) ? filter_allowance : 0.0f);
          std::string_view rest = text;
          while (!rest.empty()) {
            const auto nl = rest.find('\n');
            std::string_view line = rest.substr(0, nl);
            rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
            if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
            const float w = measurer.width(line, cell.style, style) + extra;
            if (std::isnan(w)) continue;
            float& best = widest[col];
            best = std::max(best, w);
          }
          return true;
        });
  }
  if (widest.empty()) return json::Value();
  model::Sheet& out = model::sheet_make_mut(wb, target.sheet);
  for (const auto& [col, value] : widest) {
    if (!(value > 0)) continue;
    model::LineInfo& info = out.cols.get_or_insert(col);
    info.size = std::ceil(std::min(kMaxFittedWidth, std::max(kMinFittedWidth, value)));
    info.hidden = false;
  }
  return json::Value();
}

CommandResult commit_line_visibility(EditContext& ctx, const LinesTarget& target, bool hide,
                                     bool on_rows) {
  auto sheet = sheet_by_index(ctx.workbook, target.sheet);
  if (!sheet) return std::unexpected(sheet.error());
  model::LineMap& lines = on_rows ? (*sheet)->rows : (*sheet)->cols;
  for (LineSpan32 span : target.spans) {
    if (!hide && span.first == span.second)
      span = {span.first == 0 ? 0 : span.first - 1,
              std::uint32_t(std::min<std::uint64_t>(std::uint64_t(span.first) + 1, UINT32_MAX))};
    if (span.second < span.first) continue;
    const std::uint32_t last = capped_last(span, kLastLine32);
    if (hide) {
      for (std::uint32_t i = span.first;; ++i) {
        lines.get_or_insert(i).hidden = true;
        if (i == last) break;
      }
      continue;
    }
    // Unhiding visits only the records there are.
    std::vector<std::uint32_t> present;
    for (auto it = lines.lower_bound(span.first); it != lines.end() && it->first <= last; ++it)
      present.push_back(it->first);
    for (std::uint32_t i : present) {
      model::LineInfo& info = lines.get_or_insert(i);
      info.hidden = false;
      if (info.size && *info.size == 0) info.size.reset();
    }
  }
  ctx.full_recalc = true;
  return json::Value();
}

CommandResult line_visibility(EngineState& engine, const json::Value& params, bool hide,
                              bool rows) {
  return with_target(engine, params, rows, [&](EditContext& ctx, const LinesTarget& t) {
    return commit_line_visibility(ctx, t, hide, rows);
  });
}

}  // namespace

std::expected<LinesTarget, CommandError> format_rows_or_columns(EngineState& engine,
                                                                const json::Value& params,
                                                                bool rows) {
  auto resolved = param_sheet(engine, params);
  if (!resolved) return std::unexpected(resolved.error());
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const model::Workbook& wb = *d->workbook;
  const std::string key = rows ? "rows" : "cols";
  auto bad = [&](std::string message) {
    return std::unexpected(CommandError::invalid_params(key, std::move(message)));
  };
  LinesTarget target{*resolved, {}};
  auto add = [&](const core::RangeRef& r) {
    target.spans.emplace_back(rows ? r.start.row : r.start.col, rows ? r.end.row : r.end.col);
  };
  if (auto text = param_str(params, key)) {
    std::string_view list = *text;
    if (auto bang = list.find('!'); bang != std::string_view::npos) {
      const std::string name = core::unquote_sheet_name(list.substr(0, bang));
      auto index = model::sheet_index_by_name(wb.sheets, name);
      if (!index) return bad("no sheet named `" + name + "`");
      const auto* obj = params.as_object();
      const json::Value* given = obj ? obj->find("sheet") : nullptr;
      if (given && !given->is_null() && *index != *resolved)
        return bad("`" + std::string(*text) + "` names a sheet other than `sheet`");
      target.sheet = *index;
      list = list.substr(bang + 1);
    }
    auto spans = parse_span_list(list, key, !rows);
    if (!spans) return std::unexpected(spans.error());
    target.spans = std::move(*spans);
  } else {
    if (*resolved != snapshot_active_sheet(wb))
      return bad("missing `" + key + "`: the selection is on the active sheet");
    if (d->selection.ranges.empty()) add(core::RangeRef{d->selection.active, d->selection.active});
    for (const auto& r : d->selection.ranges) add(r);
  }
  if (target.sheet < wb.sheets.size()) {
    const model::Sheet& sheet = *checked_at(wb.sheets, target.sheet);
    if (sheet.protection &&
        !(rows ? sheet.protection->format_rows : sheet.protection->format_columns))
      return std::unexpected(
          protected_action_error(rows ? "Formatting rows" : "Formatting columns"));
  }
  return target;
}

CommandResult row_height_command(EngineState& engine, const json::Value& params) {
  double height = 0;
  if (auto px = number_member(params, "height")) {
    if (!(*px >= 0 && *px <= kMaxRowPixels))
      return std::unexpected(
          CommandError::message("Row height must be between 0 and 546 pixels (409.5 points)."));
    height = *px;
  } else if (auto pt = number_member(params, "points")) {
    if (!(*pt >= 0 && *pt <= kMaxRowPoints))
      return std::unexpected(
          CommandError::message("Row height must be between 0 and 409.5 points."));
    height = *pt * 4 / 3;
  } else {
    return std::unexpected(
        CommandError::invalid_params("home.rowHeight", "missing `height` (pixels) or `points`"));
  }
  return with_target(engine, params, true, [&](EditContext& ctx, const LinesTarget& t) {
    auto sheet = sheet_by_index(ctx.workbook, t.sheet);
    if (!sheet) return CommandResult(std::unexpected(sheet.error()));
    for (const auto& span : t.spans) {
      if (span.second < span.first) continue;
      const std::uint32_t last = capped_last(span, kLastLine32);
      for (std::uint32_t r = span.first;; ++r) {
        model::LineInfo& info = (*sheet)->rows.get_or_insert(r);
        info.size = float(height);
        info.hidden = height == 0;
        info.custom = true;
        if (r == last) break;
      }
    }
    ctx.full_recalc = true;
    return CommandResult(json::Value());
  });
}

CommandResult column_width_command(EngineState& engine, const json::Value& params) {
  double width = 0;
  if (auto px = number_member(params, "width")) {
    if (!(*px >= 0 && *px <= kMaxColumnPixels))
      return std::unexpected(
          CommandError::message("Column width must be between 0 and 1800 pixels."));
    width = *px;
  } else if (auto chars = number_member(params, "chars")) {
    if (!(*chars >= 0 && *chars <= kMaxColumnChars))
      return std::unexpected(
          CommandError::message("Column width must be between 0 and 255 characters."));
    width = chars_to_pixels(*chars);
  } else {
    return std::unexpected(
        CommandError::invalid_params("home.columnWidth", "missing `width` (pixels) or `chars`"));
  }
  return with_target(engine, params, false, [&](EditContext& ctx, const LinesTarget& t) {
    auto sheet = sheet_by_index(ctx.workbook, t.sheet);
    if (!sheet) return CommandResult(std::unexpected(sheet.error()));
    for (const auto& span : t.spans) {
      if (span.second < span.first) continue;
      for (std::uint32_t c = span.first;; ++c) {
        model::LineInfo& info = (*sheet)->cols.get_or_insert(c);
        info.size = float(width);
        info.hidden = width == 0;
        if (c == span.second) break;
      }
    }
    return CommandResult(json::Value());
  });
}

CommandResult default_width_command(EngineState& engine, const json::Value& params) {
  auto width = number_member(params, "width");
  if (!width)
    return std::unexpected(CommandError::invalid_params("home.defaultWidth", "missing `width`"));
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  const float w = float(std::min(kMaxColumnPixels, std::max(0.0, *width)));
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    auto s = sheet_by_index(ctx.workbook, *sheet);
    if (!s) return std::unexpected(s.error());
    (*s)->default_col_width = w;
    return json::Value();
  });
}

CommandResult autofit_row_height_command(EngineState& engine, const json::Value& params) {
  return with_target(engine, params, true, [&](EditContext& ctx, const LinesTarget& t) {
    if (t.sheet >= ctx.workbook.sheets.size()) return CommandResult(json::Value());
    // Only rows with a record or with stored cells can change: the rest keep the default
    // height, so a span of any length costs what the sheet holds.
    std::set<std::uint32_t> rows;
    const model::Sheet& before = *ctx.workbook.sheets[t.sheet];
    for (const auto& span : t.spans) {
      if (span.second < span.first) continue;
      for (auto it = before.rows.lower_bound(span.first);
           it != before.rows.end() && it->first <= span.second; ++it)
        rows.insert(it->first);
      model::walk_cells_in(before.cells,
                           core::RangeRef{{span.first, 0}, {span.second, core::kLastCol}},
                           [&](std::uint32_t row, std::uint32_t, const model::Cell&) {
                             rows.insert(row);
                             return true;
                           });
    }
    const bool any_record = std::any_of(
        rows.begin(), rows.end(), [&](std::uint32_t r) { return before.rows.find(r) != nullptr; });
    if (any_record) {
      model::Sheet& sheet = model::sheet_make_mut(ctx.workbook, t.sheet);
      for (std::uint32_t r : rows)
        if (sheet.rows.find(r)) {
          model::LineInfo& info = sheet.rows.get_or_insert(r);
          info.hidden = false;
          info.custom = false;
        }
    }
    for (std::uint32_t r : rows) ctx.rows_to_fit.push_back(RowToFit{t.sheet, r});
    ctx.full_recalc = true;
    return CommandResult(json::Value());
  });
}

CommandResult autofit_column_width_command(EngineState& engine, const json::Value& params) {
  std::shared_ptr<const TextMeasurer> measurer = engine.text_measurer;
  return with_target(engine, params, false, [&](EditContext& ctx, const LinesTarget& t) {
    return commit_autofit_column_width(ctx, t, measurer ? measurer.get() : nullptr);
  });
}

CommandResult hide_rows_command(EngineState& engine, const json::Value& params) {
  return line_visibility(engine, params, true, true);
}
CommandResult hide_columns_command(EngineState& engine, const json::Value& params) {
  return line_visibility(engine, params, true, false);
}
CommandResult unhide_rows_command(EngineState& engine, const json::Value& params) {
  return line_visibility(engine, params, false, true);
}
CommandResult unhide_columns_command(EngineState& engine, const json::Value& params) {
  return line_visibility(engine, params, false, false);
}

}  // namespace tabulorix::engine
