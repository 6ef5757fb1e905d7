#include "tabulorix/engine/commands/clipboard/copy.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/commands/clipboard/html_form.h"
#include "tabulorix/engine/commands/clipboard/range_routines.h"
#include "tabulorix/engine/commands/edit/filtered_rows.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/rule_ranges.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

// The text form keeps at most this many cells: 2,000 rows by 1,000 columns of a larger block.
constexpr std::uint64_t kMaxTextCells = 2'000'000;

std::uint64_t height(const core::RangeRef& r) { return std::uint64_t(r.end.row) - r.start.row + 1; }
std::uint64_t width(const core::RangeRef& r) { return std::uint64_t(r.end.col) - r.start.col + 1; }

bool overlap(const core::RangeRef& a, const core::RangeRef& b) {
  return a.start.row <= b.end.row && b.start.row <= a.end.row && a.start.col <= b.end.col &&
         b.start.col <= a.end.col;
}

template <class Map>
void erase_keys_in(Map& map, const core::RangeRef& block) {
  std::erase_if(
      map, [&](const auto& e) { return model::range_contains(block, e.first.row, e.first.col); });
}

}  // namespace

std::optional<std::pair<base::Arc<model::Workbook>, core::RangeRef>> compact_areas(
    const base::Arc<model::Workbook>& workbook, std::size_t sheet_index,
    std::span<const core::RangeRef> input) {
  if (input.empty() || sheet_index >= workbook->sheets.size()) return std::nullopt;
  std::vector<core::RangeRef> areas(input.begin(), input.end());
  const core::RangeRef& first = areas.front();
  const bool side_by_side = std::all_of(areas.begin(), areas.end(), [&](const auto& a) {
    return a.start.row == first.start.row && a.end.row == first.end.row;
  });
  const bool stacked = !side_by_side && std::all_of(areas.begin(), areas.end(), [&](const auto& a) {
    return a.start.col == first.start.col && a.end.col == first.end.col;
  });
  if (!side_by_side && !stacked) return std::nullopt;
  std::stable_sort(areas.begin(), areas.end(), [&](const auto& a, const auto& b) {
    return side_by_side ? a.start.col < b.start.col : a.start.row < b.start.row;
  });
  for (std::size_t i = 1; i < areas.size(); ++i)
    if (overlap(areas[i - 1], areas[i])) return std::nullopt;
  std::uint64_t along = 0;
  for (const auto& a : areas) along += side_by_side ? width(a) : height(a);
  const core::CellRef top_left = areas.front().start;
  const std::uint64_t last_row = top_left.row + (side_by_side ? height(first) : along) - 1;
  const std::uint64_t last_col = top_left.col + (side_by_side ? along : width(first)) - 1;
  if (last_row > core::kLastRow || last_col > core::kLastCol) return std::nullopt;
  const core::RangeRef block{
      top_left, {static_cast<std::uint32_t>(last_row), static_cast<std::uint32_t>(last_col)}};

  const model::Sheet& source = *workbook->sheets[sheet_index];
  model::Workbook copy = *workbook;
  model::Sheet& out = model::sheet_make_mut(copy, sheet_index);
  model::remove_cells_in_range(out, block);
  model::clear_spill_values_in_range(out, block);
  out.spill_areas.erase_range_if(block.start, block.end, [&](const auto& e) {
    return model::range_contains(block, e.first.row, e.first.col);
  });
  erase_keys_in(out.comments, block);
  erase_keys_in(out.hyperlinks, block);
  model::update_validation_ranges(out.validations, std::span(&block, 1));
  std::erase_if(out.merges, [&](const auto& m) { return overlap(m, block); });
  if (side_by_side)
    remove_line_infos_in_span(out.cols, block.start.col, block.end.col);
  else
    remove_line_infos_in_span(out.rows, block.start.row, block.end.row);

  std::uint64_t offset = 0;
  for (const core::RangeRef& area : areas) {
    const std::int64_t dr =
        side_by_side ? 0 : std::int64_t(top_left.row + offset) - std::int64_t(area.start.row);
    const std::int64_t dc =
        side_by_side ? std::int64_t(top_left.col + offset) - std::int64_t(area.start.col) : 0;
    offset += side_by_side ? width(area) : height(area);
    auto place = [&](core::CellRef at) -> std::optional<core::CellRef> {
      const std::int64_t r = at.row + dr, c = at.col + dc;
      if (r < 0 || c < 0 || r > core::kLastRow || c > core::kLastCol) return std::nullopt;
      return core::CellRef{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)};
    };
    model::walk_cells_in(
        source.cells, area, [&](std::uint32_t r, std::uint32_t c, const model::Cell& cell) {
          if (auto to = place({r, c}))
            model::set_cell(out, to->row, to->col,
                            model::Cell{model::cell_value(source, r, c), {}, cell.style, {}});
          return true;
        });
    model::spilled_values_in(source.spill_values, area,
                             [&](const core::CellRef& at, const core::Value& v) {
                               if (model::cell_store_get(source.cells, at.row, at.col)) return true;
                               if (auto to = place(at))
                                 model::set_cell_value(out, to->row, to->col, v);
                               return true;
                             });
    for (const auto& [at, pic] : source.cell_pictures)
      if (model::range_contains(area, at.row, at.col))
        if (auto to = place(at)) out.cell_pictures[*to] = pic;
    for (const auto& [at, note] : source.comments)
      if (model::range_contains(area, at.row, at.col))
        if (auto to = place(at)) out.comments[*to] = note;
    for (const auto& [at, link] : source.hyperlinks)
      if (model::range_contains(area, at.row, at.col))
        if (auto to = place(at)) out.hyperlinks[*to] = link;
    for (const model::Validation& v : source.validations) {
      model::Validation moved = v;
      moved.ranges.clear();
      for (const auto& r : v.ranges) {
        if (!overlap(r, area)) continue;
        const core::RangeRef part{
            {std::max(r.start.row, area.start.row), std::max(r.start.col, area.start.col)},
            {std::min(r.end.row, area.end.row), std::min(r.end.col, area.end.col)}};
        auto a = place(part.start), b = place(part.end);
        if (a && b) moved.ranges.push_back({*a, *b});
      }
      if (moved.ranges.empty()) continue;
      const auto old_corner = model::ranges_top_left(v.ranges);
      const auto new_corner = model::ranges_top_left(moved.ranges);
      model::each_validation_formula(moved, [&](std::string& t) {
        t = model::shift_formula_text(t, *old_corner, *new_corner);
      });
      out.validations.push_back(std::move(moved));
    }
    for (const auto& m : source.merges)
      if (model::range_contains(area, m.start.row, m.start.col) &&
          model::range_contains(area, m.end.row, m.end.col))
        if (auto a = place(m.start), b = place(m.end); a && b) out.merges.push_back({*a, *b});
    const model::LineMap& lines = side_by_side ? source.cols : source.rows;
    model::LineMap& target = side_by_side ? out.cols : out.rows;
    const std::uint32_t lo = side_by_side ? area.start.col : area.start.row;
    const std::uint32_t hi = side_by_side ? area.end.col : area.end.row;
    const std::int64_t shift = side_by_side ? dc : dr;
    for (auto it = lines.lower_bound(lo); it != lines.end() && it->first <= hi; ++it) {
      const std::int64_t to = it->first + shift;
      if (to >= 0 && to <= (side_by_side ? core::kLastCol : core::kLastRow))
        target.set(static_cast<std::uint32_t>(to), it->second);
    }
  }
  return std::make_pair(base::make_arc<model::Workbook>(std::move(copy)), block);
}

CommandResult copy_or_cut(EngineState& engine, const base::json::Value& params, bool cut) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto ranges = param_ranges(engine, params);
  if (!ranges) return std::unexpected(ranges.error());
  if (cut && ranges->size() > 1) return std::unexpected(multi_selection_error());
  const core::RangeRef selected = ranges->empty() ? core::RangeRef{} : ranges->front();
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const base::Arc<model::Workbook>& current = d->workbook;
  if (*sheet >= current->sheets.size()) return std::unexpected(no_such_sheet());
  const model::Sheet& s = *current->sheets[*sheet];

  ClipboardState state;
  state.snapshot = current;
  state.sheet = *sheet;
  state.selected = selected;
  state.document_id = d->id;
  state.cut = cut;
  state.from_file = d->from_file;
  if (ranges->size() <= 1) {
    const core::RangeRef area =
        clip_range_to_used(s, ranges->empty() ? core::RangeRef{} : selected);
    state.range = area;
    if (!cut) {
      const auto hidden = filtered_rows_in_range(s, area);
      if (!hidden.empty()) {
        auto bands = split_range_skipping_rows(area, hidden);
        if (bands.size() == 1) {
          state.range = bands.front();
          if (selected.start.col == 0 && selected.end.col == core::kLastCol)
            state.selected = {{bands.front().start.row, 0},
                              {bands.front().end.row, core::kLastCol}};
        } else if (bands.size() > 1) {
          auto compact = compact_areas(current, *sheet, bands);
          if (!compact) return std::unexpected(multi_selection_error());
          state.snapshot = std::move(compact->first);
          state.range = compact->second;
          state.parts = std::move(bands);
        }
      }
    }
  } else {
    auto areas = clip_ranges_to_used(s, *ranges);
    auto compact = compact_areas(current, *sheet, areas);
    if (!compact) return std::unexpected(multi_selection_error());
    state.snapshot = std::move(compact->first);
    state.range = compact->second;
    state.parts = std::move(areas);
  }

  state.text = display::range_to_tsv(*state.snapshot, *sheet, state.range);
  base::json::Object answer;
  answer.set("range", core::range_to_a1(state.range));
  answer.set("text", state.text);
  if (std::uint64_t(height(state.range)) * width(state.range) > kMaxTextCells)
    answer.set("truncated", true);
  if (param_bool(params, "html").value_or(false))
    if (auto html = clipboard_html(*state.snapshot, *sheet, state.range, state.text))
      answer.set("html", std::move(*html));
  engine.clipboard = std::move(state);
  return base::json::Value(std::move(answer));
}

CommandResult edit_copy(EngineState& engine, const base::json::Value& params) {
  return copy_or_cut(engine, params, false);
}

CommandResult edit_cut(EngineState& engine, const base::json::Value& params) {
  return copy_or_cut(engine, params, true);
}

CommandResult edit_clear_clipboard(EngineState& engine, const base::json::Value&) {
  if (!active_document_or_null(engine)) return std::unexpected(CommandError::no_workbook());
  engine.clipboard.reset();
  engine.format_painter.reset();
  return base::json::Value();
}

}  // namespace tabulorix::engine
