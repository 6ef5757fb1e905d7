#include "tabulorix/engine/commands/data/data_args.h"

#include <algorithm>
#include <string>

#include "base/unicode.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace {

using base::json::Value;

const Value* member(const Value& params, std::string_view key) {
  const auto* obj = params.as_object();
  return obj ? obj->find(key) : nullptr;
}

CommandError with_id(CommandError error, std::string_view id) {
  if (error.kind == CommandErrorKind::InvalidParams && error.id.empty()) error.id = id;
  return error;
}

bool spans_more_than_one_cell(const core::RangeRef& r) {
  return r.start.row != r.end.row || r.start.col != r.end.col;
}

// The larger start and smaller end when the two meet; none otherwise.
std::optional<core::RangeRef> intersect(const core::RangeRef& a, const core::RangeRef& b) {
  core::RangeRef r{{std::max(a.start.row, b.start.row), std::max(a.start.col, b.start.col)},
                   {std::min(a.end.row, b.end.row), std::min(a.end.col, b.end.col)}};
  if (r.start.row > r.end.row || r.start.col > r.end.col) return std::nullopt;
  return r;
}

bool block_has_content(const model::Sheet& sheet, const core::RangeRef& block) {
  bool found = !model::walk_cells_in(sheet.cells, block,
                                     [](std::uint32_t, std::uint32_t, const model::Cell& c) {
                                       return !model::cell_has_content(c);
                                     });
  if (found) return true;
  model::spilled_values_in(sheet.spill_values, block,
                           [&](const core::CellRef&, const core::Value&) {
                             found = true;
                             return false;
                           });
  return found;
}

}  // namespace

CommandError protected_action_error(std::string_view subject) {
  return CommandError::message(
      std::string(subject) +
      " isn't allowed on this protected sheet (Review \xE2\x80\xBA Unprotect Sheet).");
}

core::RangeRef current_region(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  core::RangeRef r{{row, col}, {row, col}};
  for (bool changed = true; changed;) {
    changed = false;
    const std::uint32_t c0 = r.start.col == 0 ? 0 : r.start.col - 1;
    const std::uint32_t c1 = std::min(r.end.col + 1, core::kLastCol);
    while (r.start.row > 0 &&
           block_has_content(sheet, {{r.start.row - 1, c0}, {r.start.row - 1, c1}})) {
      --r.start.row;
      changed = true;
    }
    while (r.end.row < core::kLastRow &&
           block_has_content(sheet, {{r.end.row + 1, c0}, {r.end.row + 1, c1}})) {
      ++r.end.row;
      changed = true;
    }
    const std::uint32_t r0 = r.start.row == 0 ? 0 : r.start.row - 1;
    const std::uint32_t r1 = std::min(r.end.row + 1, core::kLastRow);
    while (r.start.col > 0 &&
           block_has_content(sheet, {{r0, r.start.col - 1}, {r1, r.start.col - 1}})) {
      --r.start.col;
      changed = true;
    }
    while (r.end.col < core::kLastCol &&
           block_has_content(sheet, {{r0, r.end.col + 1}, {r1, r.end.col + 1}})) {
      ++r.end.col;
      changed = true;
    }
  }
  return r;
}

std::expected<core::RangeRef, CommandError> resolve_data_range(EngineState& engine,
                                                               const Value& params) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  if (member(params, "range")) {
    auto ranges = param_ranges(engine, params);
    if (!ranges) return std::unexpected(ranges.error());
    if (ranges->empty()) return core::RangeRef{{0, 0}, {0, 0}};
    return ranges->front();
  }
  auto found = read_sheet_by_index(*d->workbook, snapshot_active_sheet(*d->workbook));
  if (!found) return std::unexpected(found.error());
  const model::Sheet& sheet = **found;
  const core::CellRef active = d->selection.active;
  for (const model::Table& t : sheet.tables) {
    if (!model::range_contains(t.range, active.row, active.col)) continue;
    const std::uint32_t h = t.header_row ? 1 : 0, k = t.totals_row ? 1 : 0;
    core::RangeRef r = t.range;
    // A table of only a header and a totals row keeps both.
    if (std::uint64_t(r.end.row) >= std::uint64_t(r.start.row) + h + k) r.end.row -= k;
    return r;
  }
  if (!d->selection.ranges.empty() && spans_more_than_one_cell(d->selection.ranges.back())) {
    const core::RangeRef area = d->selection.ranges.back();
    auto used = model::sheet_used_range(sheet);
    if (!used) return core::RangeRef{active, active};
    return intersect(area, *used).value_or(area);
  }
  return current_region(sheet, active.row, active.col);
}

std::expected<DataTarget, CommandError> read_data_range(EngineState& engine, const Value& params,
                                                        std::string_view command_id) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(with_id(sheet.error(), command_id));
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const model::Workbook& wb = *d->workbook;
  auto found = read_sheet_by_index(wb, *sheet);
  if (!found) return std::unexpected(found.error());
  const Value* range = member(params, "range");
  if (const std::string* text = range ? range->as_string() : nullptr) {
    if (auto bang = text->rfind('!'); bang != std::string::npos) {
      std::string_view part = base::trim_white_space(std::string_view(*text).substr(0, bang));
      const std::string name = core::unquote_sheet_name(part);
      if (!base::ascii_eq_ignore_case((*found)->name, name))
        return std::unexpected(CommandError::invalid_params(
            std::string(command_id), "`" + *text + "` names a sheet other than `sheet`"));
    }
  }
  if (*sheet != snapshot_active_sheet(wb) && !range)
    return std::unexpected(CommandError::invalid_params(
        std::string(command_id), "missing `range`: the selection is on the active sheet"));
  auto r = resolve_data_range(engine, params);
  if (!r) return std::unexpected(with_id(r.error(), command_id));
  return DataTarget{*sheet, *r};
}

std::optional<std::uint32_t> parse_column_arg(const Value* value, std::uint32_t base) {
  if (!value) return std::nullopt;
  if (const auto* n = value->as_number()) {
    if (n->repr != base::json::Number::Repr::U64 || n->u > UINT32_MAX) return std::nullopt;
    const std::uint64_t sum = std::uint64_t(base) + n->u;
    if (sum > UINT32_MAX) return std::nullopt;
    return std::uint32_t(sum);
  }
  const std::string* text = value->as_string();
  if (!text) return std::nullopt;
  std::string_view s = *text;
  while (!s.empty() && s.front() == '$') s.remove_prefix(1);
  if (s.empty() || s.size() > 3) return std::nullopt;
  std::uint32_t col = 0;
  for (char c : s) {
    const char up = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    if (up < 'A' || up > 'Z') return std::nullopt;
    col = col * 26 + std::uint32_t(up - 'A' + 1);
  }
  if (col - 1 >= core::kGridCols) return std::nullopt;
  return col - 1;
}

bool guess_has_header(const model::Workbook& workbook, const model::Sheet& sheet,
                      const core::RangeRef& range) {
  for (const model::Table& t : sheet.tables)
    if (model::range_contains(t.range, range.start.row, range.start.col))
      return range.start.row == t.range.start.row && t.header_row;
  if (range.start.row >= range.end.row) return false;
  const std::uint32_t r = range.start.row;
  auto bold = [&](std::uint32_t row, std::uint32_t col) {
    return model::style_at(workbook.styles, model::cell_style_index(sheet, row, col)).font.bold;
  };
  for (std::uint32_t c = range.start.col; c <= range.end.col; ++c) {
    const core::Value top = model::cell_value(sheet, r, c);
    const core::Value below = model::cell_value(sheet, r + 1, c);
    if (top.is_text() &&
        (below.is_number() || below.is_bool() || below.is_error() || below.is_array()))
      return true;
    if (bold(r, c) != bold(r + 1, c)) return true;
    if (c == core::kLastCol) break;
  }
  return false;
}

}  // namespace tabulorix::engine
