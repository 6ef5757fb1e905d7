#include "tabulorix/engine/commands/edit/selection.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tabulorix/engine/collections.h"
#include "tabulorix/engine/commands/data/data_args.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

using core::CellRef;
using core::RangeRef;
constexpr std::uint32_t kLastRow = core::kLastRow;
constexpr std::uint32_t kLastCol = core::kLastCol;
constexpr int kMaxHiddenSteps = 100'000;
constexpr int kMaxHiddenFurtherSteps = 99'999;
constexpr int kMaxSelectableSearch = 10'000;

bool col_hidden(const model::Sheet& s, std::uint32_t c) {
  const model::LineInfo* i = s.cols.find(c);
  return i && i->hidden;
}

std::uint32_t clamp_add(std::uint32_t at, std::int64_t delta, std::uint32_t bound) {
  std::int64_t v = std::int64_t(at) + delta;
  return std::uint32_t(std::clamp<std::int64_t>(v, 0, bound));
}

int sign(std::int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

bool whole_rows_or_columns(const RangeRef& r) {
  return (r.start.row == 0 && r.end.row == kLastRow) || (r.start.col == 0 && r.end.col == kLastCol);
}

bool overlaps(const RangeRef& a, const RangeRef& b) {
  return a.start.row <= b.end.row && b.start.row <= a.end.row && a.start.col <= b.end.col &&
         b.start.col <= a.end.col;
}

RangeRef expand_over_merges(const model::Sheet& sheet, RangeRef r) {
  if (whole_rows_or_columns(r)) return r;
  for (bool changed = true; changed;) {
    changed = false;
    for (const RangeRef& m : sheet.merges) {
      if (!overlaps(r, m)) continue;
      RangeRef u{{std::min(r.start.row, m.start.row), std::min(r.start.col, m.start.col)},
                 {std::max(r.end.row, m.end.row), std::max(r.end.col, m.end.col)}};
      if (u != r) {
        r = u;
        changed = true;
      }
    }
  }
  return r;
}

RangeRef ordered(CellRef a, CellRef b) {
  return {{std::min(a.row, b.row), std::min(a.col, b.col)},
          {std::max(a.row, b.row), std::max(a.col, b.col)}};
}

struct Active {
  Document* doc;
  const model::Sheet* sheet;
};

std::expected<Active, CommandError> active(EngineState& engine) {
  Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const std::size_t i = snapshot_active_sheet(*d->workbook);
  if (i >= d->workbook->sheets.size()) return std::unexpected(CommandError::no_workbook());
  return Active{d, d->workbook->sheets[i].get()};
}

RangeRef current_range(const Selection& s) {
  return s.ranges.empty() ? RangeRef{s.active, s.active} : s.ranges.back();
}

base::json::Value answer(const Selection& s, bool with_selection, bool with_active) {
  base::json::Object o;
  if (with_active) o.set("active", core::cell_to_a1(s.active));
  if (with_selection) o.set("selection", join_ranges_a1(s.ranges));
  return base::json::Value(std::move(o));
}

// A JSON integer; anything else (1.0, out of range) is 0.
std::int64_t param_step(const base::json::Value& params, std::string_view key) {
  const base::json::Object* o = params.as_object();
  const base::json::Value* v = o ? o->find(key) : nullptr;
  const base::json::Number* n = v ? v->as_number() : nullptr;
  if (!n) return 0;
  if (n->repr == base::json::Number::Repr::I64) return n->i;
  if (n->repr == base::json::Number::Repr::U64)
    return n->u > std::uint64_t(INT64_MAX) ? 0 : std::int64_t(n->u);
  return 0;
}

bool param_true(const base::json::Value& params, std::string_view key) {
  return param_bool(params, key).value_or(false);
}

bool filled_for_jump(const model::Sheet& s, std::uint32_t r, std::uint32_t c) {
  if (const model::Cell* cell = model::cell_store_get(s.cells, r, c)) {
    if (!cell->value.is_empty()) return true;
    if (cell->formula) return false;
  }
  auto it = s.spill_values.find(CellRef{r, c});
  return it != s.spill_values.end() && !it->second.is_empty();
}

std::uint32_t step_over_hidden(const model::Sheet& sheet, Axis axis, std::uint32_t at,
                               std::int64_t count) {
  const std::uint32_t bound = axis == Axis::Rows ? kLastRow : kLastCol;
  std::uint32_t p = clamp_add(at, count, bound);
  auto hidden = [&](std::uint32_t x) {
    return axis == Axis::Rows ? row_hidden(sheet, x) : col_hidden(sheet, x);
  };
  const int dir = sign(count);
  for (int i = 0; dir != 0 && i < kMaxHiddenFurtherSteps && hidden(p); ++i) {
    std::uint32_t next = clamp_add(p, dir, bound);
    if (next == p) break;
    p = next;
  }
  return p;
}

RangeRef range_from_axis(const model::Sheet& sheet, std::uint32_t a, std::uint32_t b,
                         const RangeRef& current, Axis axis) {
  RangeRef r = current;
  if (axis == Axis::Rows) {
    r.start.row = std::min(a, b);
    r.end.row = std::max(a, b);
  } else {
    r.start.col = std::min(a, b);
    r.end.col = std::max(a, b);
  }
  return expand_over_merges(sheet, r);
}

RangeRef merge_or_cell(const model::Sheet& sheet, CellRef at) {
  if (auto m = model::merge_at_cell(sheet, at.row, at.col)) return *m;
  return {at, at};
}

}  // namespace

bool is_cell_selectable(const model::Workbook& workbook, const model::Sheet& sheet,
                        std::uint32_t row, std::uint32_t col) {
  if (!sheet.protection) return true;
  const bool locked =
      model::style_at(workbook.styles, model::cell_style_index(sheet, row, col)).protection.locked;
  return locked ? sheet.protection->select_locked : sheet.protection->select_unlocked;
}

core::CellRef jump_target(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col,
                          int row_step, int col_step) {
  const CellRef start{row, col};
  if (row_step == 0 && col_step == 0) return start;
  auto next = [&](CellRef at) -> std::optional<CellRef> {
    std::int64_t r = std::int64_t(at.row) + row_step;
    std::int64_t c = std::int64_t(at.col) + col_step;
    if (r < 0 || r > kLastRow || c < 0 || c > kLastCol) return std::nullopt;
    return CellRef{std::uint32_t(r), std::uint32_t(c)};
  };
  auto first = next(start);
  if (!first) return start;
  if (filled_for_jump(sheet, row, col) && filled_for_jump(sheet, first->row, first->col)) {
    CellRef at = *first;
    for (auto n = next(at); n && filled_for_jump(sheet, n->row, n->col); n = next(at)) at = *n;
    return at;
  }
  const std::optional<RangeRef> used = model::sheet_used_range(sheet);
  auto edge = [&]() {
    CellRef e = start;
    if (row_step > 0) e.row = kLastRow;
    if (row_step < 0) e.row = 0;
    if (col_step > 0) e.col = kLastCol;
    if (col_step < 0) e.col = 0;
    return e;
  };
  if (!used) return edge();
  CellRef at = *first;
  for (;;) {
    if (filled_for_jump(sheet, at.row, at.col)) return at;
    const bool past =
        (row_step > 0 && at.row > used->end.row) || (row_step < 0 && at.row < used->start.row) ||
        (col_step > 0 && at.col > used->end.col) || (col_step < 0 && at.col < used->start.col);
    if (past) return edge();
    auto n = next(at);
    if (!n) return at;
    at = *n;
  }
}

core::RangeRef extend_axis(const model::Sheet& sheet, const core::RangeRef& range,
                           const core::RangeRef& anchor_area, std::int64_t count, Axis axis) {
  auto first = [&](const RangeRef& r) { return axis == Axis::Rows ? r.start.row : r.start.col; };
  auto last = [&](const RangeRef& r) { return axis == Axis::Rows ? r.end.row : r.end.col; };
  const std::uint32_t bound = axis == Axis::Rows ? kLastRow : kLastCol;
  RangeRef r = range;
  // Merged areas can swallow a step; the step then goes one line further.
  for (std::int64_t extra = 0;; ++extra) {
    const std::int64_t n = count + sign(count) * extra;
    RangeRef out = r;
    if (first(r) >= first(anchor_area)) {
      if (n > 0) {
        out = range_from_axis(sheet, first(r), step_over_hidden(sheet, axis, last(r), n), r, axis);
      } else if (last(r) > last(anchor_area)) {
        std::uint32_t to = std::max(step_over_hidden(sheet, axis, last(r), n), last(anchor_area));
        out = range_from_axis(sheet, first(r), to, r, axis);
      } else {
        out = range_from_axis(sheet, step_over_hidden(sheet, axis, first(r), n), last(r), r, axis);
      }
    } else {
      if (n < 0) {
        out = range_from_axis(sheet, step_over_hidden(sheet, axis, first(r), n), last(r), r, axis);
      } else if (first(r) < first(anchor_area)) {
        std::uint32_t to = std::min(step_over_hidden(sheet, axis, first(r), n), first(anchor_area));
        out = range_from_axis(sheet, to, last(r), r, axis);
      } else {
        out = range_from_axis(sheet, first(r), step_over_hidden(sheet, axis, last(r), n), r, axis);
      }
    }
    if (out != range || extra >= std::int64_t(bound)) return out;
    // No further line in the direction of travel: nothing changes.
    const std::int64_t probe = std::int64_t(n > 0 ? last(r) : first(r)) + sign(n) * (extra + 1);
    if (probe < 0 || probe > std::int64_t(bound)) return out;
  }
}

CommandResult selection_set(EngineState& engine, const base::json::Value& params) {
  auto a = active(engine);
  if (!a) return std::unexpected(a.error());
  const base::json::Object* o = params.as_object();
  bool switch_sheet = o && o->find("sheet");
  if (!switch_sheet) {
    std::optional<std::string_view> text = param_str(params, "range");
    if (!text) text = param_str(params, "cell");
    if (text && text->find('!') != std::string_view::npos) switch_sheet = true;
  }
  if (switch_sheet) {
    auto sheet = param_sheet(engine, params);
    if (!sheet) return std::unexpected(sheet.error());
    if (*sheet != snapshot_active_sheet(*a->doc->workbook)) set_active_sheet(*a->doc, *sheet);
    a = active(engine);
    if (!a) return std::unexpected(a.error());
  }
  auto ranges = param_ranges(engine, params);
  if (!ranges) return std::unexpected(ranges.error());
  auto cell = param_cell_on_active_sheet(engine, params, "active");
  if (!cell) return std::unexpected(cell.error());
  Selection next;
  next.ranges = *ranges;
  const CellRef top_left = ranges->empty() ? CellRef{} : ranges->back().start;
  next.active = cell->value_or(top_left);
  next.anchor = *cell ? (ranges->empty() ? next.active : top_left) : top_left;
  for (RangeRef& r : next.ranges) r = expand_over_merges(*a->sheet, r);
  if (!is_cell_selectable(*a->doc->workbook, *a->sheet, next.active.row, next.active.col))
    return std::unexpected(CommandError::message(
        "The cell you are trying to change is on a protected sheet that does not allow selecting "
        "it."));
  a->doc->selection = std::move(next);
  return answer(a->doc->selection, true, true);
}

namespace {

CellRef plain_target(const model::Sheet& sheet, CellRef from, std::int64_t dr, std::int64_t dc) {
  if (auto m = model::merge_at_cell(sheet, from.row, from.col)) {
    if (dr >= 1)
      from.row = m->end.row;
    else if (dc >= 1)
      from.col = m->end.col;
  }
  CellRef t{clamp_add(from.row, dr, kLastRow), clamp_add(from.col, dc, kLastCol)};
  for (int i = 0; i < kMaxHiddenSteps; ++i) {
    const bool rh = row_hidden(sheet, t.row);
    const bool ch = col_hidden(sheet, t.col);
    if (!rh && !ch) break;
    CellRef n = t;
    if (rh) n.row = clamp_add(t.row, sign(dr), kLastRow);
    if (ch) n.col = clamp_add(t.col, sign(dc), kLastCol);
    if (n == t) {
      n.row = clamp_add(t.row, sign(dr), kLastRow);
      n.col = clamp_add(t.col, sign(dc), kLastCol);
    }
    if (n == t) break;
    t = n;
  }
  return t;
}

}  // namespace

CommandResult selection_move(EngineState& engine, const base::json::Value& params) {
  auto a = active(engine);
  if (!a) return std::unexpected(a.error());
  const model::Sheet& sheet = *a->sheet;
  Selection& sel = a->doc->selection;
  const std::int64_t dr = param_step(params, "dr");
  const std::int64_t dc = param_step(params, "dc");
  const bool extend = param_true(params, "extend");
  const bool jump = param_true(params, "jump");
  if (!extend) {
    CellRef t = jump ? jump_target(sheet, sel.active.row, sel.active.col, sign(dr), sign(dc))
                     : plain_target(sheet, sel.active, dr, dc);
    if (auto m = model::merge_at_cell(sheet, t.row, t.col)) t = m->start;
    if (!is_cell_selectable(*a->doc->workbook, sheet, t.row, t.col)) {
      bool found = false;
      if (!jump && (dr != 0 || dc != 0)) {
        for (int i = 0; i < kMaxSelectableSearch; ++i) {
          CellRef n{step_over_hidden(sheet, Axis::Rows, t.row, sign(dr)),
                    step_over_hidden(sheet, Axis::Columns, t.col, sign(dc))};
          if (n == t) break;
          t = n;
          if (is_cell_selectable(*a->doc->workbook, sheet, t.row, t.col)) {
            found = true;
            break;
          }
        }
      }
      if (!found) return answer(sel, true, true);
    }
    sel.ranges = {merge_or_cell(sheet, t)};
    sel.active = t;
    sel.anchor = t;
    return answer(sel, true, true);
  }
  RangeRef cur = current_range(sel);
  if (jump) {
    CellRef corner{cur.start.row == sel.anchor.row ? cur.end.row : cur.start.row,
                   cur.start.col == sel.anchor.col ? cur.end.col : cur.start.col};
    if ((dr != 0) == (dc != 0)) {
      corner = jump_target(sheet, corner.row, corner.col, sign(dr), sign(dc));
    } else if (dr != 0) {
      corner.row = jump_target(sheet, corner.row, sel.active.col, sign(dr), 0).row;
    } else {
      corner.col = jump_target(sheet, sel.active.row, corner.col, 0, sign(dc)).col;
    }
    RangeRef r = expand_over_merges(sheet, ordered(sel.anchor, corner));
    if (sel.ranges.empty())
      sel.ranges.push_back(r);
    else
      sel.ranges.back() = r;
    return answer(sel, true, true);
  }
  const RangeRef anchor_area = merge_or_cell(sheet, sel.anchor);
  if (dc != 0) cur = extend_axis(sheet, cur, anchor_area, dc, Axis::Columns);
  if (dr != 0) cur = extend_axis(sheet, cur, anchor_area, dr, Axis::Rows);
  if (sel.ranges.empty())
    sel.ranges.push_back(cur);
  else
    sel.ranges.back() = cur;
  return answer(sel, true, true);
}

CommandResult selection_next(EngineState& engine, const base::json::Value& params) {
  auto a = active(engine);
  if (!a) return std::unexpected(a.error());
  const model::Sheet& sheet = *a->sheet;
  Selection& sel = a->doc->selection;
  const base::json::Object* o = params.as_object();
  const base::json::Value* fv = o ? o->find("forward") : nullptr;
  const bool forward = !(fv && fv->as_bool() && !*fv->as_bool());
  const bool by_row = param_true(params, "byRow");
  const int step = forward ? 1 : -1;
  if (sel.ranges.size() == 1) {
    auto m = model::merge_at_cell(sheet, sel.active.row, sel.active.col);
    if (m && *m == sel.ranges.front()) {
      base::json::Object p;
      p.set("dr", base::json::Value::i64(by_row ? 0 : step));
      p.set("dc", base::json::Value::i64(by_row ? step : 0));
      auto r = execute_command(engine, "selection.move", base::json::Value(std::move(p)));
      if (!r) return r;
      Document* d = active_document_or_null(engine);
      return answer(d->selection, false, true);
    }
  }
  const RangeRef cur = current_range(sel);
  if (cur.start == cur.end) return answer(sel, false, true);
  const std::uint64_t cells = (std::uint64_t(cur.end.row) - cur.start.row + 1) *
                              (std::uint64_t(cur.end.col) - cur.start.col + 1);
  const std::uint64_t limit = std::min<std::uint64_t>(cells, 1'048'576);
  CellRef at = sel.active;
  auto advance = [&](std::uint32_t& minor, std::uint32_t lo_minor, std::uint32_t hi_minor,
                     std::uint32_t& major, std::uint32_t lo_major, std::uint32_t hi_major) {
    if (step > 0) {
      if (minor >= hi_minor) {
        minor = lo_minor;
        major = major >= hi_major ? lo_major : major + 1;
      } else {
        ++minor;
      }
    } else {
      if (minor <= lo_minor) {
        minor = hi_minor;
        major = major <= lo_major ? hi_major : major - 1;
      } else {
        --minor;
      }
    }
  };
  for (std::uint64_t i = 0; i < limit; ++i) {
    if (by_row)
      advance(at.col, cur.start.col, cur.end.col, at.row, cur.start.row, cur.end.row);
    else
      advance(at.row, cur.start.row, cur.end.row, at.col, cur.start.col, cur.end.col);
    auto m = model::merge_at_cell(sheet, at.row, at.col);
    if (!m || m->start == at) break;
  }
  sel.active = at;
  return answer(sel, false, true);
}

CommandResult selection_next_corner(EngineState& engine, const base::json::Value&) {
  auto a = active(engine);
  if (!a) return std::unexpected(a.error());
  const model::Sheet& sheet = *a->sheet;
  Selection& sel = a->doc->selection;
  const RangeRef cur = current_range(sel);
  CellRef corners[4] = {
      cur.start, {cur.start.row, cur.end.col}, cur.end, {cur.end.row, cur.start.col}};
  bool usable[4];
  for (int i = 0; i < 4; ++i) {
    if (auto m = model::merge_at_cell(sheet, corners[i].row, corners[i].col)) corners[i] = m->start;
    const CellRef c = corners[i];
    usable[i] = model::range_contains(cur, c.row, c.col) && !row_hidden(sheet, c.row) &&
                !col_hidden(sheet, c.col) &&
                is_cell_selectable(*a->doc->workbook, sheet, c.row, c.col);
  }
  int on = -1;
  for (int i = 0; i < 4 && on < 0; ++i)
    if (corners[i] == sel.active) on = i;
  for (int k = 0; k < 4; ++k) {
    const int i = on < 0 ? k : (on + 1 + k) % 4;
    if (usable[i]) {
      sel.active = corners[i];
      sel.anchor = corners[i];
      break;
    }
  }
  return answer(sel, true, true);
}

CommandResult edit_select_all(EngineState& engine, const base::json::Value&) {
  auto a = active(engine);
  if (!a) return std::unexpected(a.error());
  Selection& sel = a->doc->selection;
  const RangeRef region = current_region(*a->sheet, sel.active.row, sel.active.col);
  RangeRef r = region;
  if (region.start == region.end || current_range(sel) == region)
    r = RangeRef{{0, 0}, {kLastRow, kLastCol}};
  sel.ranges = {r};
  sel.anchor = r.start;
  return answer(sel, true, false);
}

CommandResult selection_current_region(EngineState& engine, const base::json::Value&) {
  auto a = active(engine);
  if (!a) return std::unexpected(a.error());
  Selection& sel = a->doc->selection;
  const RangeRef region = current_region(*a->sheet, sel.active.row, sel.active.col);
  sel.ranges = {region};
  sel.anchor = region.start;
  return answer(sel, true, false);
}

CommandResult selection_row(EngineState& engine, const base::json::Value&) {
  auto a = active(engine);
  if (!a) return std::unexpected(a.error());
  Selection& sel = a->doc->selection;
  const RangeRef cur = current_range(sel);
  sel.ranges = {RangeRef{{cur.start.row, 0}, {cur.end.row, kLastCol}}};
  sel.anchor = {cur.start.row, 0};
  return answer(sel, true, false);
}

CommandResult selection_column(EngineState& engine, const base::json::Value&) {
  auto a = active(engine);
  if (!a) return std::unexpected(a.error());
  Selection& sel = a->doc->selection;
  const RangeRef cur = current_range(sel);
  sel.ranges = {RangeRef{{0, cur.start.col}, {kLastRow, cur.end.col}}};
  sel.anchor = {0, cur.start.col};
  return answer(sel, true, false);
}

}  // namespace tabulorix::engine
