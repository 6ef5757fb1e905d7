#include "tabulorix/engine/commands/structure/shifts.h"

#include <algorithm>
#include <map>

#include "base/unicode.h"
#include "tabulorix/model/rewrite.h"
#include "tabulorix/model/rule_ranges.h"

namespace tabulorix::engine {

namespace {

constexpr std::uint32_t kRows = 1'048'576;
constexpr std::uint32_t kCols = 16'384;

// One line index through a line edit; none when deleted or pushed off the grid (`limit` lines).
std::optional<std::uint32_t> shift_line(std::uint32_t i, std::uint32_t first, std::uint32_t count,
                                        bool insert, std::uint32_t limit) {
  if (i < first) return i;
  if (insert) {
    const std::uint64_t moved = std::uint64_t(i) + count;
    if (moved >= limit) return std::nullopt;
    return std::uint32_t(moved);
  }
  if (i - first < count) return std::nullopt;
  return i - count;
}

struct LineEdit {
  bool columns;
  std::uint32_t first, count;
  bool insert;
  std::uint32_t limit() const { return columns ? kCols : kRows; }
  std::optional<std::uint32_t> line(std::uint32_t i) const {
    return shift_line(i, first, count, insert, limit());
  }
  std::optional<core::CellRef> cell(core::CellRef c) const {
    auto moved = line(columns ? c.col : c.row);
    if (!moved) return std::nullopt;
    (columns ? c.col : c.row) = *moved;
    return c;
  }
};

// Rebuilds an ordered map keyed by cell through `move` (none drops the entry).
template <class Map, class Move>
void rekey_cells(Map& map, Move&& move) {
  if (map.empty()) return;
  Map out;
  for (auto& [key, value] : map)
    if (auto moved = move(key)) out.emplace(*moved, std::move(value));
  map = std::move(out);
}

template <class Rec, class Formulas>
void shift_rule_list(std::vector<Rec>& list, const StructuralEdit& edit, Formulas&& formulas) {
  for (Rec& rec : list) {
    const std::vector<core::RangeRef> old = rec.ranges;
    std::vector<std::pair<core::RangeRef, core::RangeRef>> pairs;
    std::vector<core::RangeRef> now;
    for (const auto& r : old)
      if (auto moved = shift_range(r, edit)) {
        pairs.emplace_back(r, *moved);
        now.push_back(*moved);
      }
    if (now == old) continue;
    rec.ranges = std::move(now);
    std::vector<std::string*> texts;
    formulas(rec, [&](std::string& t) { texts.push_back(&t); });
    if (!texts.empty() && !pairs.empty()) rebase_rule_formulas(texts, old, pairs, edit);
  }
  std::erase_if(list, [](const Rec& r) { return r.ranges.empty(); });
}

void shift_common(model::Sheet& sheet, const StructuralEdit& edit) {
  std::vector<core::RangeRef> merges;
  for (const auto& m : sheet.merges)
    if (auto moved = shift_range(m, edit); moved && moved->start != moved->end)
      merges.push_back(*moved);
  sheet.merges = std::move(merges);
  shift_rule_list(sheet.cond_formats, edit,
                  [](model::CondFormat& cf, auto&& fn) { model::each_rule_formula(cf.rule, fn); });
  for (auto& er : sheet.edit_ranges) {
    std::vector<core::RangeRef> kept;
    for (const auto& r : er.ranges)
      if (auto moved = shift_range(r, edit)) kept.push_back(*moved);
    er.ranges = std::move(kept);
  }
  std::erase_if(sheet.edit_ranges, [](const model::EditRange& e) { return e.ranges.empty(); });
  shift_rule_list(sheet.validations, edit,
                  [](model::Validation& v, auto&& fn) { model::each_validation_formula(v, fn); });
}

void shift_filter_and_print_area(model::Sheet& sheet, const StructuralEdit& edit) {
  if (sheet.autofilter) {
    if (auto moved = shift_range(sheet.autofilter->range, edit))
      sheet.autofilter->range = *moved;
    else
      sheet.autofilter.reset();
  }
  if (sheet.print.print_area) sheet.print.print_area = shift_range(*sheet.print.print_area, edit);
}

template <class Fn>
void each_anchor(model::Sheet& sheet, Fn&& fn) {
  for (auto& o : sheet.charts) fn(o.anchor);
  for (auto& o : sheet.images) fn(o.anchor);
  for (auto& o : sheet.shapes) fn(o.anchor);
  for (auto& o : sheet.slicers) fn(o.anchor);
  for (auto& o : sheet.controls) fn(o.anchor);
}

struct Corner {
  std::uint32_t line;
  double offset;
};

double line_start(const model::Sheet& sheet, bool columns, std::uint32_t line) {
  return columns ? model::column_offset(sheet, line) : model::row_offset(sheet, line);
}

// The line under a position along the edit's axis, with the position's offset inside it.
Corner corner_at(const model::Sheet& sheet, bool columns, double position) {
  const std::uint32_t line =
      columns ? model::line_at_offset(position, sheet.default_col_width, sheet.cols, kCols)
              : model::line_at_offset(position, sheet.default_row_height, sheet.rows, kRows);
  return {line, position - line_start(sheet, columns, line)};
}

void shift_pivots(model::Sheet& sheet, const LineEdit& e, const StructuralEdit& edit) {
  for (auto& p : sheet.pivots) {
    auto anchor = e.cell(p.anchor);
    if (anchor)
      p.anchor = *anchor;
    else
      (e.columns ? p.anchor.col : p.anchor.row) = std::min(e.first, e.limit() - 1);
    const auto old_range = p.last_range;
    if (p.last_range) p.last_range = shift_range(*p.last_range, edit);
    const auto* cells = p.data_index.cells();
    if (!cells || !old_range || !p.last_range) continue;
    const std::uint32_t lo = e.columns ? old_range->start.col : old_range->start.row;
    const std::uint32_t hi = e.columns ? old_range->end.col : old_range->end.row;
    const bool cuts = e.insert ? (e.first > lo && e.first <= hi)
                               : (std::uint64_t(e.first) + e.count > lo && e.first <= hi);
    if (!cuts) continue;
    std::vector<model::PivotDataCell> rebuilt;
    for (const auto& c : *cells) {
      const std::uint64_t abs_row = std::uint64_t(old_range->start.row) + c.row;
      const std::uint64_t abs_col = std::uint64_t(old_range->start.col) + c.col;
      if (abs_row >= kRows || abs_col >= kCols) continue;
      auto moved = e.cell(core::CellRef{std::uint32_t(abs_row), std::uint32_t(abs_col)});
      if (!moved || moved->row < p.last_range->start.row || moved->col < p.last_range->start.col)
        continue;
      model::PivotDataCell out = c;
      out.row = moved->row - p.last_range->start.row;
      out.col = moved->col - p.last_range->start.col;
      rebuilt.push_back(std::move(out));
    }
    p.data_index = model::PivotDataIndex(std::move(rebuilt));
  }
}

void shift_tables(model::Sheet& sheet, const StructuralEdit& edit,
                  const std::function<void(model::Table&)>& adjust) {
  std::erase_if(sheet.tables, [&](model::Table& t) {
    auto moved = shift_range(t.range, edit);
    if (!moved) return true;
    adjust(t);
    t.range = *moved;
    return t.columns.empty();
  });
}

}  // namespace

std::optional<core::RangeRef> shift_range(const core::RangeRef& range, const StructuralEdit& edit) {
  return model::transform_range(range, edit);
}

core::CellRef unshift_cell(const StructuralEdit& edit, core::CellRef cell) {
  std::uint32_t n = 0;
  bool columns = false;
  if (const auto* e = std::get_if<formula::InsertLines>(&edit)) {
    n = e->count, columns = e->axis == formula::Axis::Columns;
  } else if (const auto* d = std::get_if<formula::DeleteLines>(&edit)) {
    n = d->count, columns = d->axis == formula::Axis::Columns;
  } else if (const auto* ic = std::get_if<formula::InsertCells>(&edit)) {
    columns = ic->direction == formula::InsertDirection::Right;
    n = columns ? ic->right - ic->left + 1 : ic->bottom - ic->top + 1;
  } else if (const auto* dc = std::get_if<formula::DeleteCells>(&edit)) {
    columns = dc->direction == formula::DeleteDirection::Left;
    n = columns ? dc->right - dc->left + 1 : dc->bottom - dc->top + 1;
  } else {
    return cell;
  }
  auto lands = [&](core::CellRef from) {
    auto moved = shift_range(core::RangeRef{from, from}, edit);
    return moved && moved->start == cell && moved->end == cell;
  };
  if (lands(cell)) return cell;
  const std::uint32_t at = columns ? cell.col : cell.row;
  const std::uint32_t limit = columns ? kCols : kRows;
  auto with = [&](std::uint32_t line) {
    core::CellRef c = cell;
    (columns ? c.col : c.row) = line;
    return c;
  };
  if (std::uint64_t(at) + n < limit && lands(with(at + n))) return with(at + n);
  if (at >= n && lands(with(at - n))) return with(at - n);
  return cell;
}

void rebase_rule_formulas(std::span<std::string* const> formulas,
                          std::span<const core::RangeRef> old_ranges,
                          std::span<const std::pair<core::RangeRef, core::RangeRef>> pairs,
                          const StructuralEdit& edit) {
  if (pairs.empty()) return;
  auto top_left = [](auto&& ranges) {
    core::CellRef c{UINT32_MAX, UINT32_MAX};
    for (const core::RangeRef& r : ranges) {
      c.row = std::min({c.row, r.start.row, r.end.row});
      c.col = std::min({c.col, r.start.col, r.end.col});
    }
    return c;
  };
  const core::CellRef a = top_left(old_ranges);
  std::vector<core::RangeRef> now;
  for (const auto& p : pairs) now.push_back(p.second);
  const core::CellRef n = top_left(now);
  auto contains = [](const core::RangeRef& r, core::CellRef c) {
    return c.row >= r.start.row && c.row <= r.end.row && c.col >= r.start.col && c.col <= r.end.col;
  };
  auto same_size = [](const std::pair<core::RangeRef, core::RangeRef>& p) {
    return p.first.end.row - p.first.start.row == p.second.end.row - p.second.start.row &&
           p.first.end.col - p.first.start.col == p.second.end.col - p.second.start.col;
  };
  auto moved_by = [&](const std::pair<core::RangeRef, core::RangeRef>& p) {
    const std::int64_t dr = std::int64_t(p.first.start.row) - p.second.start.row;
    const std::int64_t dc = std::int64_t(p.first.start.col) - p.second.start.col;
    return core::CellRef{std::uint32_t(std::max<std::int64_t>(0, n.row + dr)),
                         std::uint32_t(std::max<std::int64_t>(0, n.col + dc))};
  };
  const auto* p = [&]() -> const std::pair<core::RangeRef, core::RangeRef>* {
    for (const auto& q : pairs)
      if (contains(q.second, n)) return &q;
    return nullptr;
  }();
  bool rigid = std::all_of(pairs.begin(), pairs.end(), same_size);
  for (const auto& q : pairs)
    rigid = rigid &&
            std::int64_t(q.first.start.row) - q.second.start.row ==
                std::int64_t(pairs[0].first.start.row) - pairs[0].second.start.row &&
            std::int64_t(q.first.start.col) - q.second.start.col ==
                std::int64_t(pairs[0].first.start.col) - pairs[0].second.start.col;
  auto rigid_rule = [&] { return rigid ? moved_by(pairs[0]) : unshift_cell(edit, n); };
  core::CellRef s;
  const bool cell_edit = std::holds_alternative<formula::InsertCells>(edit) ||
                         std::holds_alternative<formula::DeleteCells>(edit);
  const core::CellRef u = cell_edit ? unshift_cell(edit, n) : n;
  if (cell_edit && u != n &&
      std::any_of(old_ranges.begin(), old_ranges.end(),
                  [&](const core::RangeRef& r) { return contains(r, u); }))
    s = p ? u : rigid_rule();
  else if (p)
    s = same_size(*p) ? moved_by(*p) : unshift_cell(edit, n);
  else
    s = rigid_rule();
  if (s == a) return;
  for (std::string* text : formulas) *text = model::shift_formula_text(*text, a, s);
}

void adjust_table_columns(model::Table& table, std::uint32_t first, std::uint32_t count,
                          bool insert) {
  const std::uint32_t c0 = table.range.start.col, c1 = table.range.end.col;
  auto& cols = table.columns;
  if (!insert) {
    const std::uint64_t from = std::max(c0, first);
    const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t(first) + count, c1 + 1ull);
    if (from >= to) return;
    const std::size_t a = std::size_t(from - c0), b = std::size_t(to - c0);
    if (a >= cols.size()) return;
    cols.erase(cols.begin() + std::ptrdiff_t(a),
               cols.begin() + std::ptrdiff_t(std::min(b, cols.size())));
    return;
  }
  if (!(c0 < first && first <= c1)) return;
  const std::size_t at = std::min<std::size_t>(first - c0, cols.size());
  std::uint64_t n = cols.size() + 1;
  std::vector<model::TableColumn> added;
  auto taken = [&](const std::string& name) {
    auto same = [&](const model::TableColumn& c) {
      return base::ascii_eq_ignore_case(c.name, name);
    };
    return std::any_of(cols.begin(), cols.end(), same) ||
           std::any_of(added.begin(), added.end(), same);
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name = "Column" + std::to_string(n);
    while (taken(name)) name = "Column" + std::to_string(++n);
    ++n;
    model::TableColumn c;
    c.name = std::move(name);
    added.push_back(std::move(c));
  }
  cols.insert(cols.begin() + std::ptrdiff_t(at), std::make_move_iterator(added.begin()),
              std::make_move_iterator(added.end()));
}

void shift_sheet_lines(model::Sheet& sheet, bool columns, std::uint32_t first, std::uint32_t count,
                       bool insert) {
  const LineEdit e{columns, first, count, insert};
  const formula::Axis axis = columns ? formula::Axis::Columns : formula::Axis::Rows;
  const StructuralEdit edit = insert ? StructuralEdit(formula::InsertLines{first, count, axis})
                                     : StructuralEdit(formula::DeleteLines{first, count, axis});
  // Where the bottom-right corners of two-cell anchors are, with the sizes before the edit.
  std::vector<Corner> ends;
  each_anchor(sheet, [&](const model::Anchor& a) {
    if (a.mode != model::AnchorMode::MoveAndSize) return;
    const std::uint32_t from = columns ? a.cell.col : a.cell.row;
    const double start = line_start(sheet, columns, from) + (columns ? a.dx : a.dy);
    ends.push_back(corner_at(sheet, columns, start + (columns ? a.width : a.height)));
  });
  // Line records.
  model::LineMap& lines = columns ? sheet.cols : sheet.rows;
  if (!lines.empty() && lines.lower_bound(first) != lines.end()) {
    std::vector<model::LineMap::Entry> entries;
    for (const auto& [i, info] : lines)
      if (auto moved = e.line(i)) entries.emplace_back(*moved, info);
    lines = model::LineMap::from_entries(std::move(entries));
  }
  shift_common(sheet, edit);
  shift_tables(sheet, edit, [&](model::Table& t) {
    if (columns) adjust_table_columns(t, first, count, insert);
  });
  shift_filter_and_print_area(sheet, edit);
  // Cell-keyed records: dropped on deleted lines and when pushed off the grid (the file formats
  // refuse keys past the last row or column).
  auto move_key = [&](const core::CellRef& c) { return e.cell(c); };
  rekey_cells(sheet.cell_pictures, move_key);
  rekey_cells(sheet.comments, move_key);
  rekey_cells(sheet.hyperlinks, move_key);
  std::erase_if(sheet.sparklines, [&](model::Sparkline& s) {
    auto moved = e.cell(s.cell);
    if (!moved) return true;
    s.cell = *moved;
    return false;
  });
  // Anchored objects: the from line moves (clamped to the last line), a two-cell anchor's far
  // corner too, and its size follows the new line sizes.
  std::size_t next_end = 0;
  auto move_line = [&](std::uint32_t i) {
    if (i < first) return i;
    if (insert)
      return std::uint32_t(std::min<std::uint64_t>(std::uint64_t(i) + count, e.limit() - 1));
    if (i - first < count) return first;
    return i - count;
  };
  each_anchor(sheet, [&](model::Anchor& a) {
    if (a.mode == model::AnchorMode::Absolute) return;
    std::uint32_t& from = columns ? a.cell.col : a.cell.row;
    from = move_line(from);
    if (a.mode != model::AnchorMode::MoveAndSize) return;
    Corner end = ends[next_end++];
    const bool end_deleted = !insert && end.line >= first && end.line - first < count;
    end.line = end_deleted ? from : move_line(end.line);
    const double start = line_start(sheet, columns, from) + (columns ? a.dx : a.dy);
    const double stop = line_start(sheet, columns, end.line) + end.offset;
    (columns ? a.width : a.height) = float(std::max(0.0, stop - start));
  });
  shift_pivots(sheet, e, edit);
}

void shift_sheet_cells(model::Sheet& sheet, const StructuralEdit& edit) {
  shift_common(sheet, edit);
  std::optional<std::pair<core::RangeRef, bool>> horizontal;  // (range, insert)
  if (const auto* ic = std::get_if<formula::InsertCells>(&edit);
      ic && ic->direction == formula::InsertDirection::Right)
    horizontal = std::pair{core::RangeRef{{ic->top, ic->left}, {ic->bottom, ic->right}}, true};
  if (const auto* dc = std::get_if<formula::DeleteCells>(&edit);
      dc && dc->direction == formula::DeleteDirection::Left)
    horizontal = std::pair{core::RangeRef{{dc->top, dc->left}, {dc->bottom, dc->right}}, false};
  shift_tables(sheet, edit, [&](model::Table& t) {
    if (!horizontal) return;
    const core::RangeRef& r = horizontal->first;
    if (t.range.start.row >= r.start.row && t.range.end.row <= r.end.row)
      adjust_table_columns(t, r.start.col, r.end.col - r.start.col + 1, horizontal->second);
  });
  shift_filter_and_print_area(sheet, edit);
  auto move_key = [&](const core::CellRef& c) -> std::optional<core::CellRef> {
    auto moved = shift_range(core::RangeRef{c, c}, edit);
    if (!moved) return std::nullopt;
    return moved->start;
  };
  rekey_cells(sheet.cell_pictures, move_key);
  rekey_cells(sheet.comments, move_key);
  rekey_cells(sheet.hyperlinks, move_key);
  for (auto& s : sheet.sparklines)
    if (auto moved = move_key(s.cell)) s.cell = *moved;
}

}  // namespace tabulorix::engine
