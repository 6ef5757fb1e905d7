#include "tabulorix/engine/commands/data/sort.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <utility>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/compare.h"
#include "tabulorix/display/cond_format_eval.h"
#include "tabulorix/engine/commands/data/data_args.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace {

using base::json::Value;

int sign(core::Ordering o) { return static_cast<int>(o); }

// Where two texts equal but for case first differ, the one with the lower-case letter goes first.
int lower_case_first(std::string_view x, std::string_view y) {
  std::size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    const char32_t cx = base::utf8_next(x, i), cy = base::utf8_next(y, j);
    if (cx == cy) continue;
    const bool lx = base::is_lowercase(cx), ly = base::is_lowercase(cy);
    return lx == ly ? 0 : (lx ? -1 : 1);
  }
  return 0;
}

// Order of two non-custom values: empties last, errors tie, then the order of values.
int compare_plain(const core::Value& x, const core::Value& y, bool match_case) {
  if (x.is_empty() || y.is_empty()) return int(x.is_empty()) - int(y.is_empty());
  if (x.is_error() && y.is_error()) return 0;
  int c = sign(core::compare_values(x, y));
  if (c == 0 && match_case && x.is_text() && y.is_text())
    c = lower_case_first(x.as_text(), y.as_text());
  return c;
}

std::optional<std::size_t> list_rank(const core::Value& v, const std::vector<std::string>& list) {
  if (!v.is_text()) return std::nullopt;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (base::ascii_eq_ignore_case(list[i], v.as_text())) return i;
  return std::nullopt;
}

// -1: line a goes first, +1: line b goes first, 0: the next key decides.
int compare_one_key(const KeyValue& x, const KeyValue& y, const SortKey& key, bool match_case) {
  const bool both_filled = !x.value.is_empty() && !y.value.is_empty();
  if (key.by != "values") {
    const int c = x.color < y.color ? -1 : (x.color > y.color ? 1 : 0);
    return key.descending && both_filled ? -c : c;
  }
  if (!key.custom_list) {
    const int c = compare_plain(x.value, y.value, match_case);
    return key.descending && both_filled ? -c : c;
  }
  const auto rx = list_rank(x.value, *key.custom_list);
  const auto ry = list_rank(y.value, *key.custom_list);
  if (rx && ry) {
    const int c = *rx < *ry ? -1 : (*rx > *ry ? 1 : 0);
    return key.descending ? -c : c;
  }
  if (!key.descending) {
    if (rx || ry) return rx ? -1 : 1;
    return compare_plain(x.value, y.value, match_case);
  }
  // Descending: other non-empty values, then the list from its end, then empties.
  auto rank_class = [](const KeyValue& v, bool in_list) {
    return v.value.is_empty() ? 2 : (in_list ? 1 : 0);
  };
  const int cx = rank_class(x, rx.has_value()), cy = rank_class(y, ry.has_value());
  return cx < cy ? -1 : (cx > cy ? 1 : 0);
}

KeyValue key_value(const model::Workbook& wb, const model::Sheet& sheet, std::uint32_t row,
                   std::uint32_t col, const SortKey& key) {
  KeyValue kv;
  kv.value = model::cell_value(sheet, row, col);
  if (key.by == "cellColor" || key.by == "fontColor") {
    const model::Style& st = model::style_at(wb.styles, model::cell_style_index(sheet, row, col));
    kv.color =
        display::color_rgb(key.by == "cellColor" ? st.fill.fg : st.font.color, wb.theme, kNoColor);
  }
  return kv;
}

// A formula carried to its new place: relative references move, those leaving the grid become
// #REF!; a text that does not parse is carried unchanged.
base::Arc<model::CellFormula> moved_formula(const base::Arc<model::CellFormula>& f,
                                            std::int64_t drow, std::int64_t dcol) {
  auto tree = model::formula_tree(*f);
  if (!tree) return f;
  return model::share_formula(model::formula_from_tree(
      formula::offset_formula_references(formula::clone_formula_tree(*tree), drow, dcol)));
}

}  // namespace

bool compare_sort_lines(std::span<const KeyValue> values, std::uint32_t a, std::uint32_t b,
                        std::span<const SortKey> keys, bool match_case) {
  const std::size_t n = keys.size();
  for (std::size_t k = 0; k < n; ++k) {
    const int c = compare_one_key(values[a * n + k], values[b * n + k], keys[k], match_case);
    if (c != 0) return c < 0;
  }
  return false;
}

model::Anchor remap_anchor_after_sort(const model::Sheet& sheet, model::Anchor anchor,
                                      const ObjectEnd& end, bool by_columns,
                                      const core::RangeRef& data,
                                      std::span<const std::uint32_t> inverse) {
  if (anchor.mode == model::AnchorMode::Absolute) return anchor;
  const std::uint32_t lo = by_columns ? data.start.col : data.start.row;
  const std::uint32_t hi = by_columns ? data.end.col : data.end.row;
  const std::uint32_t cross = by_columns ? anchor.cell.row : anchor.cell.col;
  const std::uint32_t cross_lo = by_columns ? data.start.row : data.start.col;
  const std::uint32_t cross_hi = by_columns ? data.end.row : data.end.col;
  std::uint32_t& line = by_columns ? anchor.cell.col : anchor.cell.row;
  if (cross < cross_lo || cross > cross_hi || line < lo || line > hi) return anchor;
  line = lo + inverse[line - lo];
  const std::uint32_t e = by_columns ? end.cell.col : end.cell.row;
  if (anchor.mode != model::AnchorMode::MoveAndSize || e < lo || e > hi) return anchor;
  core::CellRef new_end = end.cell;
  (by_columns ? new_end.col : new_end.row) = lo + inverse[e - lo];
  const double width = model::column_offset(sheet, new_end.col) + end.dx -
                       (model::column_offset(sheet, anchor.cell.col) + anchor.dx);
  const double height = model::row_offset(sheet, new_end.row) + end.dy -
                        (model::row_offset(sheet, anchor.cell.row) + anchor.dy);
  anchor.width = width > 0 ? float(width) : std::max(anchor.width, 0.0f);
  anchor.height = height > 0 ? float(height) : std::max(anchor.height, 0.0f);
  return anchor;
}

std::optional<CommandError> sort_lines(EditContext& ctx, std::size_t sheet_index,
                                       const core::RangeRef& data, bool by_columns,
                                       std::span<const SortKey> keys, bool match_case) {
  if (sheet_index >= ctx.workbook.sheets.size()) return CommandError::message("no such sheet");
  // Read from the sheet as it was; the copy is written only once everything is gathered.
  const base::Arc<model::Sheet> before = ctx.workbook.sheets[sheet_index];
  const model::Sheet& old = *before;
  for (const core::RangeRef& m : old.merges) {
    if (m.start == m.end) continue;
    if (m.start.row <= data.end.row && m.end.row >= data.start.row && m.start.col <= data.end.col &&
        m.end.col >= data.start.col)
      return CommandError::message("To do this, all the merged cells need to be the same size.");
  }
  const std::uint32_t lo = by_columns ? data.start.col : data.start.row;
  const std::uint32_t n = (by_columns ? data.end.col : data.end.row) - lo + 1;
  const std::uint32_t p0 = by_columns ? data.start.row : data.start.col;
  const std::uint32_t p1 = by_columns ? data.end.row : data.end.col;
  auto cell_at = [&](std::uint32_t line, std::uint32_t p) {
    return by_columns ? core::CellRef{p, line} : core::CellRef{line, p};
  };

  std::vector<KeyValue> values;
  values.reserve(std::size_t(n) * keys.size());
  for (std::uint32_t k = 0; k < n; ++k)
    for (const SortKey& key : keys) {
      const core::CellRef at =
          by_columns ? core::CellRef{key.index, lo + k} : core::CellRef{lo + k, key.index};
      values.push_back(key_value(ctx.workbook, old, at.row, at.col, key));
    }
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return compare_sort_lines(values, a, b, keys, match_case);
  });
  bool moved = false;
  for (std::uint32_t i = 0; i < n && !moved; ++i) moved = order[i] != i;
  if (!moved) return std::nullopt;

  struct Moved {
    core::CellRef to;
    std::optional<model::Cell> cell;
    base::Arc<model::CellPicture> picture;
  };
  std::vector<Moved> cells;
  std::vector<std::pair<core::CellRef, model::Comment>> comments;
  std::vector<std::pair<core::CellRef, model::Hyperlink>> links;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t s = order[i];
    for (std::uint32_t p = p0;; ++p) {
      const core::CellRef from = cell_at(lo + s, p), to = cell_at(lo + i, p);
      Moved m{to, std::nullopt, {}};
      if (const model::Cell* c = model::cell_store_get(old.cells, from.row, from.col)) {
        m.cell = *c;
        if (c->formula)
          m.cell->formula = moved_formula(c->formula, std::int64_t(to.row) - from.row,
                                          std::int64_t(to.col) - from.col);
      }
      if (auto pic = old.cell_pictures.find(from); pic != old.cell_pictures.end())
        m.picture = pic->second;
      cells.push_back(std::move(m));
      if (auto it = old.comments.find(from); it != old.comments.end())
        comments.emplace_back(to, it->second);
      if (auto it = old.hyperlinks.find(from); it != old.hyperlinks.end())
        links.emplace_back(to, it->second);
      if (p == p1) break;
    }
  }
  std::vector<std::optional<model::LineInfo>> row_records;
  if (!by_columns)
    for (std::uint32_t i = 0; i < n; ++i) {
      const model::LineInfo* info = old.rows.find(lo + order[i]);
      row_records.push_back(info ? std::optional<model::LineInfo>(*info) : std::nullopt);
    }
  std::vector<std::uint32_t> inverse(n);
  for (std::uint32_t i = 0; i < n; ++i) inverse[order[i]] = i;
  const std::vector<ObjectEnd> ends = object_end_cells(old);

  model::Sheet& sheet = model::sheet_make_mut(ctx.workbook, sheet_index);
  for (Moved& m : cells) {
    if (m.cell)
      model::set_cell(sheet, m.to.row, m.to.col, std::move(*m.cell));
    else
      model::remove_cell(sheet, m.to.row, m.to.col);
  }
  auto in_data = [&](const core::CellRef& at) {
    return model::range_contains(data, at.row, at.col);
  };
  std::erase_if(sheet.comments, [&](const auto& e) { return in_data(e.first); });
  std::erase_if(sheet.hyperlinks, [&](const auto& e) { return in_data(e.first); });
  for (auto& [at, c] : comments) sheet.comments.insert_or_assign(at, std::move(c));
  for (auto& [at, l] : links) sheet.hyperlinks.insert_or_assign(at, std::move(l));
  for (Moved& m : cells)
    if (m.picture) sheet.cell_pictures.insert_or_assign(m.to, std::move(m.picture));
  for (std::uint32_t i = 0; i < row_records.size(); ++i) {
    const std::uint32_t row = lo + i;
    const model::LineInfo* dest = sheet.rows.find(row);
    if (row_records[i]) {
      model::LineInfo info = *row_records[i];
      // Which rows are hidden stays with the rows, not with the data.
      info.hidden = dest && dest->hidden;
      sheet.rows.set(row, info);
    } else if (dest) {
      sheet.rows.get_or_insert(row).size.reset();
    }
  }
  std::size_t next = 0;
  auto remap = [&](auto& objects) {
    for (auto& o : objects) {
      o.anchor = remap_anchor_after_sort(sheet, o.anchor, ends[next], by_columns, data, inverse);
      ++next;
    }
  };
  remap(sheet.charts);
  remap(sheet.images);
  remap(sheet.shapes);
  remap(sheet.slicers);
  remap(sheet.controls);

  for (const Moved& m : cells)
    ctx.changed_cells.push_back(ChangedCell{sheet_index, m.to.row, m.to.col});
  // Moving cells is structural; the sheet's own sort permission stands in for the locked-cell
  // check.
  ctx.structural = true;
  ctx.skip_protection = true;
  return std::nullopt;
}

CommandResult run_sort(EngineState& engine, std::size_t sheet, const core::RangeRef& range,
                       bool header, std::vector<SortKey> keys, bool by_columns, bool match_case) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  if (sheet >= d->workbook->sheets.size()) return std::unexpected(CommandError::no_workbook());
  const auto& protection = d->workbook->sheets[sheet]->protection;
  if (protection && !protection->sort) return std::unexpected(protected_action_error("Sorting"));
  core::RangeRef data = range;
  if (header && !by_columns && data.start.row < data.end.row) ++data.start.row;
  if (header && by_columns && data.start.col < data.end.col) ++data.start.col;
  const std::uint64_t rows = std::uint64_t(data.end.row) - data.start.row + 1;
  const std::uint64_t cols = std::uint64_t(data.end.col) - data.start.col + 1;
  if (rows * cols > kMaxSortCells)
    return std::unexpected(CommandError::invalid_params("data.sort", "range too large"));
  auto done = commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    if (auto failed = sort_lines(ctx, sheet, data, by_columns, keys, match_case))
      return std::unexpected(std::move(*failed));
    return Value();
  });
  if (!done) return std::unexpected(done.error());
  base::json::Object o;
  o.set("sorted", Value(core::range_to_a1(data)));
  return Value(std::move(o));
}

CommandResult handle_sort_by_column(EngineState& engine, const Value& params, bool ascending) {
  auto target = read_data_range(engine, params, "data.sort");
  if (!target) return std::unexpected(target.error());
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const core::RangeRef& range = target->range;
  const auto* obj = params.as_object();
  std::uint32_t col = parse_column_arg(obj ? obj->find("column") : nullptr, range.start.col)
                          .value_or(d->selection.active.col);
  col = std::clamp(col, range.start.col, range.end.col);
  const model::Workbook& wb = *d->workbook;
  const bool header = guess_has_header(wb, *wb.sheets[target->sheet], range);
  SortKey key;
  key.index = col;
  key.descending = !ascending;
  return run_sort(engine, target->sheet, range, header, {key}, false, false);
}

}  // namespace tabulorix::engine
