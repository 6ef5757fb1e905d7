#include "tabulorix/engine/commands/structure/lines.h"

#include <algorithm>

#include "tabulorix/core/references.h"
#include "tabulorix/engine/check.h"
#include "tabulorix/engine/commands/format/restyle.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/rewrite.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace json = base::json;

namespace {

constexpr std::uint32_t kRows = 1'048'576;
constexpr std::uint32_t kCols = 16'384;
constexpr const char* kLossOfData =
    "To prevent possible loss of data, Tabulorix cannot shift nonblank cells off of the "
    "worksheet.";

std::uint32_t limit_of(bool columns) { return columns ? kCols : kRows; }

CommandError protected_sheet() { return CommandError::message(kProtectedSheetMessage); }

const json::Value* member(const json::Value& params, std::string_view key) {
  const auto* obj = params.as_object();
  return obj ? obj->find(key) : nullptr;
}

// A row span must name rows: a text of column letters only (such as "B") would otherwise read
// as every row of the sheet.
bool names_no_row(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> read_span(std::string_view text,
                                                                 bool columns) {
  if (!columns && names_no_row(text)) return std::nullopt;
  auto r = parse_row_col_span(text);
  if (!r) return std::nullopt;
  return columns ? std::pair{r->start.col, r->end.col} : std::pair{r->start.row, r->end.row};
}

// The command's sheet: its index and, while the index is valid, the sheet as it stands.
std::expected<std::pair<std::size_t, const model::Sheet*>, CommandError> target_sheet(
    EngineState& engine, const json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const auto& sheets = d->workbook->sheets;
  return std::pair{*sheet, *sheet < sheets.size() ? checked_at(sheets, *sheet).get() : nullptr};
}

// The cell-store and sheet changes of one line edit on `sheet`, then the workbook's references.
std::expected<void, CommandError> rewrite_after(EditContext& ctx, std::size_t sheet,
                                                std::span<const StructuralEdit> edits) {
  const std::string name = ctx.workbook.sheets[sheet]->name;
  for (const auto& e : edits) ctx.journal.push_back(structural_journal_record(name, e));
  if (auto ok = model::rewrite_workbook_refs(ctx.workbook, name, edits); !ok)
    return std::unexpected(CommandError::message(ok.error().message));
  ctx.structural = true;
  ctx.full_recalc = true;
  ctx.skip_protection = true;
  return {};
}

void copy_line_format(model::Sheet& sheet, bool columns, std::uint32_t first, std::uint32_t count) {
  if (first == 0) return;
  model::LineMap& lines = columns ? sheet.cols : sheet.rows;
  const model::LineInfo* before = lines.find(first - 1);
  if (!before) return;
  model::LineInfo copy;
  copy.size = before->size;
  copy.style = before->style;
  copy.custom = before->custom;
  for (std::uint64_t i = first; i < std::uint64_t(first) + count && i < limit_of(columns); ++i)
    lines.set(std::uint32_t(i), copy);
}

// "rows"/"cols" when it is a string, else "range" when that is.
const json::Value* text_member(const json::Value& params, const std::string& key) {
  const json::Value* t = member(params, key);
  if (!t || !t->as_string()) t = member(params, "range");
  return t && t->as_string() ? t : nullptr;
}

std::string one_based_span(std::uint32_t a, std::uint32_t b) {
  return std::to_string(std::uint64_t(a) + 1) + ":" + std::to_string(std::uint64_t(b) + 1);
}

}  // namespace

std::expected<std::vector<std::pair<std::uint32_t, std::uint32_t>>, CommandError> parse_span_list(
    std::string_view text, std::string_view key, bool columns) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (std::size_t start = 0;;) {
    const auto comma = text.find(',', start);
    const std::string_view piece = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    auto span = read_span(piece, columns);
    if (!span)
      return std::unexpected(
          CommandError::invalid_params(std::string(key), "not a range: " + std::string(piece)));
    out.push_back(*span);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

json::Value structural_journal_record(std::string_view sheet, const StructuralEdit& edit) {
  json::Object o;
  o.set("sheet", std::string(sheet));
  auto block = [&](std::uint32_t top, std::uint32_t left, std::uint32_t bottom,
                   std::uint32_t right) {
    o.set("range", core::range_to_a1(core::RangeRef{{top, left}, {bottom, right}}));
  };
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, formula::InsertLines> ||
                      std::is_same_v<E, formula::DeleteLines>) {
          o.set("edit", std::is_same_v<E, formula::InsertLines> ? "InsertLines" : "DeleteLines");
          o.set("columns", e.axis == formula::Axis::Columns);
          o.set("first", json::Value::u64(e.at));
          o.set("count", json::Value::u64(e.count));
        } else if constexpr (std::is_same_v<E, formula::InsertCells>) {
          o.set("edit", "InsertCells");
          block(e.top, e.left, e.bottom, e.right);
          o.set("horizontal", e.direction == formula::InsertDirection::Right);
        } else if constexpr (std::is_same_v<E, formula::DeleteCells>) {
          o.set("edit", "DeleteCells");
          block(e.top, e.left, e.bottom, e.right);
          o.set("horizontal", e.direction == formula::DeleteDirection::Left);
        } else {
          o.set("edit", "MoveRange");
          block(e.top, e.left, e.bottom, e.right);
          o.set("to", core::cell_to_a1(core::CellRef{e.dest_row, e.dest_col}));
        }
      },
      edit);
  return json::Value(std::move(o));
}

std::expected<std::pair<std::uint32_t, std::uint32_t>, CommandError> param_line_span(
    EngineState& engine, const json::Value& params, bool columns) {
  const std::string key = columns ? "cols" : "rows";
  const auto* obj = params.as_object();
  const bool nonempty = obj && obj->begin() != obj->end();
  const std::string* text = nullptr;
  if (const json::Value* v = nonempty ? member(params, key) : nullptr; v && v->as_string())
    text = v->as_string();
  else if (const json::Value* r = member(params, "range"); r && r->as_string())
    text = r->as_string();
  std::uint32_t first = 0, last = 0;
  if (text) {
    auto span = read_span(*text, columns);
    if (!span) return std::unexpected(CommandError::invalid_params(key, "not a range: " + *text));
    std::tie(first, last) = *span;
  } else {
    const Document* d = active_document_or_null(engine);
    if (!d) return std::unexpected(CommandError::no_workbook());
    const core::RangeRef r = d->selection.ranges.empty()
                                 ? core::RangeRef{d->selection.active, d->selection.active}
                                 : d->selection.ranges.back();
    first = columns ? std::min(r.start.col, r.end.col) : std::min(r.start.row, r.end.row);
    last = columns ? std::max(r.start.col, r.end.col) : std::max(r.start.row, r.end.row);
  }
  std::uint64_t count = std::uint64_t(last) - first + 1;
  if (const json::Value* c = nonempty ? member(params, "count") : nullptr)
    if (const auto* n = c->as_number(); n && n->repr == json::Number::Repr::U64)
      count = std::min<std::uint64_t>(n->u, UINT32_MAX);
  return std::pair{first, std::uint32_t(std::max<std::uint64_t>(count, 1))};
}

std::expected<void, CommandError> check_line_protection(EngineState& engine,
                                                        const json::Value& params, bool columns,
                                                        std::uint32_t first, std::uint32_t count,
                                                        bool move) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const model::Workbook& wb = *d->workbook;
  if (*sheet >= wb.sheets.size()) return {};
  const model::Sheet& s = *checked_at(wb.sheets, *sheet);
  if (!s.protection) return {};
  const auto& p = *s.protection;
  if (move) {
    if (columns ? p.insert_columns : p.insert_rows) return {};
    return std::unexpected(protected_sheet());
  }
  if (!(columns ? p.delete_columns : p.delete_rows)) return std::unexpected(protected_sheet());
  const std::uint64_t end = std::uint64_t(first) + count - 1;
  const std::uint32_t last = std::uint32_t(
      std::min<std::uint64_t>(std::min<std::uint64_t>(end, UINT32_MAX), limit_of(columns) - 1));
  if (first > last) return {};
  auto locked = [&](std::uint32_t style) {
    return model::style_at(wb.styles, style).protection.locked;
  };
  const model::LineMap& lines = columns ? s.cols : s.rows;
  std::uint64_t styled = 0;
  for (auto it = lines.lower_bound(first); it != lines.end() && it->first <= last; ++it) {
    if (!it->second.style) continue;
    ++styled;
    if (locked(*it->second.style)) return std::unexpected(protected_sheet());
  }
  if (styled < std::uint64_t(last) - first + 1 && locked(0))
    return std::unexpected(protected_sheet());
  const core::RangeRef whole = columns ? core::RangeRef{{0, first}, {kRows - 1, last}}
                                       : core::RangeRef{{first, 0}, {last, kCols - 1}};
  bool any = false;
  model::walk_cells_in(s.cells, whole, [&](std::uint32_t, std::uint32_t, const model::Cell& c) {
    any = locked(c.style);
    return !any;
  });
  if (any) return std::unexpected(protected_sheet());
  return {};
}

void clear_copy_marker(EngineState& engine) {
  const Document* d = active_document_or_null(engine);
  if (d && engine.clipboard && engine.clipboard->document_id == d->id) engine.clipboard.reset();
}

CommandResult insert_sheet_lines(EngineState& engine, const json::Value& params, bool columns) {
  auto span = param_line_span(engine, params, columns);
  if (!span) return std::unexpected(span.error());
  const auto [first, count] = *span;
  const std::uint32_t limit = limit_of(columns);
  if (std::uint64_t(first) + count > limit)
    return std::unexpected(CommandError::invalid_params(
        columns ? "home.insertColumns" : "home.insertRows",
        "the inserted lines would extend past the end of the worksheet"));
  auto target = target_sheet(engine, params);
  if (!target) return std::unexpected(target.error());
  if (const model::Sheet* sp = target->second) {
    const model::Sheet& s = *sp;
    if (s.protection && !(columns ? s.protection->insert_columns : s.protection->insert_rows))
      return std::unexpected(protected_sheet());
    if (auto used = model::sheet_used_range(s)) {
      const std::uint32_t u = columns ? used->end.col : used->end.row;
      if (u >= first && std::uint64_t(u) + count >= limit)
        return std::unexpected(CommandError::message(kLossOfData));
    }
  }
  const std::size_t index = target->first;
  auto r = commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    if (index >= ctx.workbook.sheets.size()) return std::unexpected(no_such_sheet());
    model::Sheet& s = model::sheet_make_mut(ctx.workbook, index);
    if (columns)
      model::shift_columns(s.cells, first, count);
    else
      model::shift_rows(s.cells, first, count);
    shift_sheet_lines(s, columns, first, count, true);
    copy_line_format(s, columns, first, count);
    const StructuralEdit edit =
        formula::InsertLines{first, count, columns ? formula::Axis::Columns : formula::Axis::Rows};
    if (auto ok = rewrite_after(ctx, index, std::span(&edit, 1)); !ok)
      return std::unexpected(ok.error());
    return json::Value();
  });
  if (r) clear_copy_marker(engine);
  return r;
}

CommandResult delete_sheet_lines(EngineState& engine, const json::Value& params, bool columns) {
  const std::string key = columns ? "cols" : "rows";
  const std::uint32_t limit = limit_of(columns);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;  // (first, last)
  const json::Value* count = member(params, "count");
  if (const auto* n = count ? count->as_number() : nullptr;
      n && n->repr == json::Number::Repr::U64) {
    auto span = param_line_span(engine, params, columns);
    if (!span) return std::unexpected(span.error());
    const auto [first, c] = *span;
    if (first < limit) {
      const std::uint32_t room = limit - first;
      spans.emplace_back(first, first + std::min(c, room) - 1);
    }
  } else if (const json::Value* t = text_member(params, key); t) {
    auto list = parse_span_list(*t->as_string(), key, columns);
    if (!list) return std::unexpected(list.error());
    spans = std::move(*list);
  } else {
    const Document* d = active_document_or_null(engine);
    if (!d) return std::unexpected(CommandError::no_workbook());
    for (const auto& r : d->selection.ranges)
      spans.emplace_back(columns ? r.start.col : r.start.row, columns ? r.end.col : r.end.row);
  }
  for (auto& s : spans)
    if (s.first > s.second) std::swap(s.first, s.second);
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> merged;
  for (const auto& s : spans) {
    if (!merged.empty() && std::uint64_t(s.first) <= std::uint64_t(merged.back().second) + 1)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  std::vector<StructuralEdit> edits;  // bottom-most first
  std::vector<model::LineSpan> ascending;
  for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
    const std::uint32_t n = it->second - it->first + 1;
    if (auto ok = check_line_protection(engine, params, columns, it->first, n, false); !ok)
      return std::unexpected(ok.error());
    edits.push_back(
        formula::DeleteLines{it->first, n, columns ? formula::Axis::Columns : formula::Axis::Rows});
  }
  for (const auto& m : merged) ascending.push_back({m.first, m.second - m.first + 1});
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  const std::size_t index = *sheet;
  auto r = commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    if (index >= ctx.workbook.sheets.size()) return std::unexpected(no_such_sheet());
    if (edits.empty()) return json::Value();
    model::Sheet& s = model::sheet_make_mut(ctx.workbook, index);
    model::delete_lines(s.cells, ascending,
                        columns ? model::LineAxis::Columns : model::LineAxis::Rows);
    for (const auto& e : edits) {
      const auto& d = std::get<formula::DeleteLines>(e);
      shift_sheet_lines(s, columns, d.at, d.count, false);
    }
    if (auto ok = rewrite_after(ctx, index, edits); !ok) return std::unexpected(ok.error());
    return json::Value();
  });
  if (r) clear_copy_marker(engine);
  return r;
}

CommandResult insert_rows_command(EngineState& engine, const json::Value& params) {
  return insert_sheet_lines(engine, params, false);
}
CommandResult insert_columns_command(EngineState& engine, const json::Value& params) {
  return insert_sheet_lines(engine, params, true);
}
CommandResult delete_rows_command(EngineState& engine, const json::Value& params) {
  return delete_sheet_lines(engine, params, false);
}
CommandResult delete_columns_command(EngineState& engine, const json::Value& params) {
  return delete_sheet_lines(engine, params, true);
}

namespace {

std::optional<CommandError> check_table_shift(const std::vector<model::Table>& tables,
                                              const StructuralEdit& edit) {
  const auto* ic = std::get_if<formula::InsertCells>(&edit);
  const auto* dc = std::get_if<formula::DeleteCells>(&edit);
  if (!ic && !dc) return std::nullopt;
  const std::uint32_t r0 = ic ? ic->top : dc->top, r1 = ic ? ic->bottom : dc->bottom;
  const std::uint32_t c0 = ic ? ic->left : dc->left, c1 = ic ? ic->right : dc->right;
  const bool horizontal = ic ? ic->direction == formula::InsertDirection::Right
                             : dc->direction == formula::DeleteDirection::Left;
  for (const auto& t : tables) {
    const std::uint32_t t0 = t.range.start.row, t1 = t.range.end.row;
    const std::uint32_t u0 = t.range.start.col, u1 = t.range.end.col;
    bool fails;
    if (horizontal) {
      fails = t1 >= r0 && t0 <= r1 && u1 >= c0 && (t0 < r0 || t1 > r1);
    } else if (ic) {
      fails = u1 >= c0 && t1 >= r0 && u0 <= c1 && (u0 < c0 || u1 > c1);
    } else {
      const bool overlap = u1 >= c0 && t1 >= r0 && u0 <= c1;
      if (t.header_row && r0 <= t0 && t0 <= r1)
        fails = overlap && (t1 > r1 || u0 < c0 || u1 > c1);
      else
        fails = overlap && (u0 < c0 || u1 > c1);
    }
    if (fails)
      return CommandError::message(
          "This operation isn't allowed: it would shift cells in a table on your worksheet.");
  }
  return std::nullopt;
}

CommandResult cells_command(EngineState& engine, const json::Value& params, bool insert) {
  auto ranges = param_ranges(engine, params);
  if (!ranges) return std::unexpected(ranges.error());
  core::RangeRef r = ranges->empty() ? core::RangeRef{} : ranges->front();
  r = core::RangeRef{{std::min(r.start.row, r.end.row), std::min(r.start.col, r.end.col)},
                     {std::max(r.start.row, r.end.row), std::max(r.start.col, r.end.col)}};
  const std::string word(param_str(params, "shift").value_or(insert ? "down" : "up"));
  auto lines_only = [&](bool columns) {
    json::Object p;
    if (const json::Value* s = member(params, "sheet")) p.set("sheet", *s);
    p.set(columns ? "cols" : "rows",
          columns ? core::range_to_a1(core::RangeRef{{0, r.start.col}, {kRows - 1, r.end.col}})
                  : one_based_span(r.start.row, r.end.row));
    const json::Value lp(std::move(p));
    return insert ? insert_sheet_lines(engine, lp, columns)
                  : delete_sheet_lines(engine, lp, columns);
  };
  if (word == "row" || word == "entireRow") return lines_only(false);
  if (word == "column" || word == "entireColumn") return lines_only(true);
  const bool horizontal = insert ? word == "right" : word == "left";
  const StructuralEdit edit =
      insert ? StructuralEdit(formula::InsertCells{
                   r.start.row, r.start.col, r.end.row, r.end.col,
                   horizontal ? formula::InsertDirection::Right : formula::InsertDirection::Down})
             : StructuralEdit(formula::DeleteCells{
                   r.start.row, r.start.col, r.end.row, r.end.col,
                   horizontal ? formula::DeleteDirection::Left : formula::DeleteDirection::Up});
  auto target = target_sheet(engine, params);
  if (!target) return std::unexpected(target.error());
  if (const model::Sheet* sp = target->second) {
    const model::Sheet& s = *sp;
    if (s.protection) return std::unexpected(protected_sheet());
    if (auto err = check_table_shift(s.tables, edit)) return std::unexpected(*err);
    if (insert) {
      const std::uint32_t width = r.end.col - r.start.col + 1;
      const std::uint32_t height = r.end.row - r.start.row + 1;
      const core::RangeRef strip =
          horizontal ? core::RangeRef{{r.start.row, std::max(kCols - width, r.start.col)},
                                      {r.end.row, kCols - 1}}
                     : core::RangeRef{{std::max(kRows - height, r.start.row), r.start.col},
                                      {kRows - 1, r.end.col}};
      bool blocked = false;
      model::walk_cells_in(s.cells, strip, [&](std::uint32_t, std::uint32_t, const model::Cell& c) {
        blocked = model::cell_has_content(c);
        return !blocked;
      });
      if (blocked) return std::unexpected(CommandError::message(kLossOfData));
    }
  }
  const std::size_t index = target->first;
  auto result = commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    if (index >= ctx.workbook.sheets.size()) return std::unexpected(no_such_sheet());
    model::Sheet& s = model::sheet_make_mut(ctx.workbook, index);
    const std::int64_t width = std::int64_t(r.end.col) - r.start.col + 1;
    const std::int64_t height = std::int64_t(r.end.row) - r.start.row + 1;
    if (insert) {
      if (horizontal)
        model::shift_cells_horizontally(s.cells, r.start.row, r.end.row, r.start.col, width);
      else
        model::shift_cells_vertically(s.cells, r.start.col, r.end.col, r.start.row, height);
    } else {
      model::remove_cells_in_range(s, r);
      if (horizontal) {
        if (r.end.col + 1 < kCols)
          model::shift_cells_horizontally(s.cells, r.start.row, r.end.row, r.end.col + 1, -width);
      } else if (r.end.row + 1 < kRows) {
        model::shift_cells_vertically(s.cells, r.start.col, r.end.col, r.end.row + 1, -height);
      }
    }
    shift_sheet_cells(s, edit);
    if (auto ok = rewrite_after(ctx, index, std::span(&edit, 1)); !ok)
      return std::unexpected(ok.error());
    return json::Value();
  });
  if (result) clear_copy_marker(engine);
  return result;
}

}  // namespace

CommandResult insert_cells_command(EngineState& engine, const json::Value& params) {
  return cells_command(engine, params, true);
}
CommandResult delete_cells_command(EngineState& engine, const json::Value& params) {
  return cells_command(engine, params, false);
}

}  // namespace tabulorix::engine
