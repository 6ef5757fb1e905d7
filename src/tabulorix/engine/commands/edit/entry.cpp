#include "tabulorix/engine/commands/edit/entry.h"

#include <cctype>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/json/writer.h"
#include "tabulorix/core/input.h"
#include "tabulorix/display/cell_text.h"
#include "tabulorix/engine/commands/edit/filtered_rows.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/engine/protection.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/rewrite.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Typed =PY(…) is refused: Python cells have their own command.
bool is_typed_python(std::string_view text) {
  std::string_view t = trim(text);
  while (!t.empty() && t.front() == '=') t.remove_prefix(1);
  t = trim(t);
  if (starts_with_ci(t, "_xlfn.")) t.remove_prefix(6);
  if (starts_with_ci(t, "_xlws.")) t.remove_prefix(6);
  return (t.size() == 2 && starts_with_ci(t, "py")) || starts_with_ci(t, "py(");
}

constexpr std::string_view kPythonMessage =
    "Python cells are made with the python.set command (the code as `code`), not by typing "
    "=PY(\xE2\x80\xA6).";

std::optional<CommandError> argument_count_error(const formula::FormulaExpr& tree) {
  std::optional<CommandError> error;
  formula::visit_formula_tree(tree, [&](const formula::FormulaExpr& node) {
    if (error) return;
    const auto* call = std::get_if<formula::CallNode>(&node.node);
    if (!call) return;
    const functions::FunctionDef* fn = functions::lookup_function(call->name.view());
    if (!fn) return;
    std::size_t n = call->args.size();
    if (n >= fn->min_args && n <= fn->max_args && n < 256) return;
    error = CommandError::message(std::string(fn->name) + " has too " +
                                  (n < fn->min_args ? "few" : "many") + " arguments. Use " +
                                  std::string(fn->syntax));
  });
  return error;
}

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string_view> date_format_for_formula(std::string_view text) {
  std::string up = upper_ascii(text);
  for (std::string_view f : {"TODAY(", "DATE(", "EDATE(", "EOMONTH(", "WORKDAY("})
    if (up.starts_with(f)) return "m/d/yyyy";
  if (up.starts_with("NOW(")) return "m/d/yyyy h:mm";
  if (up.starts_with("TIME(")) return "h:mm AM/PM";
  return std::nullopt;
}

std::uint32_t with_wrap(model::StyleTable& styles, std::uint32_t index) {
  const model::Style& s = model::style_at(styles, index);
  if (s.align.wrap) return index;
  model::Style copy = s;
  copy.align.wrap = true;
  return model::intern_style(styles, std::move(copy));
}

const model::Sheet* sheet_at(const model::Workbook& wb, std::size_t sheet) {
  return sheet < wb.sheets.size() ? wb.sheets[sheet].get() : nullptr;
}

}  // namespace

bool input_is_formula(std::string_view text) {
  if (text.empty()) return false;
  if (text.front() == '=') return true;
  if (text.size() == 1 || (text.front() != '+' && text.front() != '-')) return false;
  if (core::parse_number_with_format(trim(text), false)) return false;
  unsigned char next = static_cast<unsigned char>(text[1]);
  return std::isalpha(next) != 0 || next == '(';
}

std::expected<formula::FormulaExpr, CommandError> parse_entered_formula(std::string_view text) {
  auto first = formula::parse_formula(text);
  if (first) return std::move(*first);
  std::string attempt(text);
  for (int i = 0; i < 8; ++i) {
    attempt.push_back(')');
    if (auto tree = formula::parse_formula(attempt)) return std::move(*tree);
  }
  return std::unexpected(CommandError::message("There's a problem with this formula: " +
                                               std::string(first.error().display())));
}

std::string scalar_value_text(const base::json::Value& value) {
  if (value.is_null()) return {};
  if (const bool* b = value.as_bool()) return *b ? "TRUE" : "FALSE";
  if (const std::string* s = value.as_string()) return *s;
  return base::json::print_value(value, base::json::Layout::Compact);
}

std::expected<std::optional<model::Cell>, CommandError> parse_cell_input(
    std::string_view text, std::size_t sheet, std::uint32_t row, std::uint32_t col,
    model::Workbook& workbook) {
  const model::Sheet* s = sheet_at(workbook, sheet);
  const std::uint32_t d = s ? model::cell_style_index(*s, row, col) : 0;
  const std::string_view format = model::style_at(workbook.styles, d).num_fmt.view();
  model::Cell cell;
  cell.style = d;
  if (text.empty()) {
    if (d == 0) return std::nullopt;
    return cell;
  }
  if (format == "@") {
    cell.value = core::Value::text(text);
    return cell;
  }
  if (input_is_formula(text)) {
    if (is_typed_python(text))
      return std::unexpected(CommandError::message(std::string(kPythonMessage)));
    std::string_view body = text.front() == '=' ? text.substr(1) : text;
    auto tree = parse_entered_formula(body);
    if (!tree) return std::unexpected(tree.error());
    formula::FormulaExpr named = model::rewrite_tree_with_names(workbook.names, std::move(*tree));
    if (auto error = argument_count_error(named)) return std::unexpected(*error);
    model::CellFormula f = model::formula_from_tree(std::move(named));
    if (format == "General") {
      if (auto date = date_format_for_formula(f.text))
        cell.style = model::style_with_number_format(workbook.styles, d, *date);
    }
    cell.formula = model::share_formula(std::move(f));
    return cell;
  }
  core::TypedInput typed =
      core::value_from_input_text(text, workbook.date_system == model::DateSystem::D1904);
  if (!typed.format && text.find('%') == std::string_view::npos && format.ends_with('%') &&
      typed.value.is_number() && std::abs(typed.value.as_number()) >= 1)
    typed.value = core::Value::number(typed.value.as_number() / 100);
  if (typed.format && format == "General")
    cell.style = model::style_with_number_format(workbook.styles, d, *typed.format);
  if (text.find('\n') != std::string_view::npos)
    cell.style = with_wrap(workbook.styles, cell.style);
  cell.value = std::move(typed.value);
  return cell;
}

void extend_autofilter_range(model::Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  if (!sheet.autofilter) return;
  core::RangeRef& r = sheet.autofilter->range;
  if (r.end.row == UINT32_MAX || row != r.end.row + 1 || col < r.start.col || col > r.end.col)
    return;
  for (const model::Table& t : sheet.tables)
    if (t.range == r) return;
  const model::Cell* c = model::cell_store_get(sheet.cells, row, col);
  if (!c) return;
  bool content =
      c->formula || (!c->value.is_empty() && !(c->value.is_text() && c->value.as_text().empty()));
  if (content) r.end.row = row;
}

namespace {

// Stores the typed cell (or removes the cell) and reports it.
void store_cell(EditContext& ctx, std::size_t sheet, std::uint32_t row, std::uint32_t col,
                std::optional<model::Cell> cell, bool grow_filter = true) {
  model::Sheet& s = model::sheet_make_mut(ctx.workbook, sheet);
  if (cell)
    model::set_cell(s, row, col, std::move(*cell));
  else
    model::remove_cell(s, row, col);
  if (grow_filter) extend_autofilter_range(s, row, col);
  ctx.changed_cells.push_back(ChangedCell{sheet, row, col});
}

bool ranges_overlap(const core::RangeRef& a, const core::RangeRef& b) {
  return a.start.row <= b.end.row && b.start.row <= a.end.row && a.start.col <= b.end.col &&
         b.start.col <= a.end.col;
}

CommandResult array_entry(EditContext& ctx, std::size_t sheet, std::size_t active_sheet,
                          core::CellRef target, const std::string& text) {
  core::RangeRef candidate = ctx.selection.ranges.empty()
                                 ? core::RangeRef{ctx.selection.active, ctx.selection.active}
                                 : ctx.selection.ranges.back();
  core::RangeRef array{target, target};
  if (sheet == active_sheet && model::range_contains(candidate, target.row, target.col))
    array = candidate;
  const bool multi = array.start != array.end;
  if (const model::Sheet* s = sheet_at(ctx.workbook, sheet); s && multi) {
    for (const model::Table& t : s->tables)
      if (ranges_overlap(t.range, array))
        return std::unexpected(
            CommandError::message("Multi-cell array formulas aren't allowed in tables."));
  }
  const core::CellRef anchor = array.start;
  auto cell = parse_cell_input(text, sheet, anchor.row, anchor.col, ctx.workbook);
  if (!cell) return std::unexpected(cell.error());
  if (*cell && (*cell)->formula) {
    model::CellFormula f = *(*cell)->formula;
    f.array = array;
    (*cell)->formula = model::share_formula(std::move(f));
  }
  if (sheet >= ctx.workbook.sheets.size()) return std::unexpected(no_such_sheet());
  model::Sheet& s = model::sheet_make_mut(ctx.workbook, sheet);
  // The stored cells of the whole range are cleared, however large it is: a cap would leave old
  // contents under the new array formula.
  std::vector<core::CellRef> stored;
  model::walk_cells_in(s.cells, array, [&](std::uint32_t r, std::uint32_t c, const model::Cell& x) {
    if ((r != anchor.row || c != anchor.col) && model::cell_has_content(x))
      stored.push_back({r, c});
    return true;
  });
  for (core::CellRef at : stored) {
    const model::Cell* x = model::cell_store_get(s.cells, at.row, at.col);
    model::Cell styled;
    styled.style = x ? x->style : 0;
    if (styled.style == 0)
      model::remove_cell(s, at.row, at.col);
    else
      model::set_cell(s, at.row, at.col, std::move(styled));
    ctx.changed_cells.push_back(ChangedCell{sheet, at.row, at.col});
  }
  store_cell(ctx, sheet, anchor.row, anchor.col, std::move(*cell), false);
  return base::json::Value();
}

std::string a1(core::CellRef at) { return core::cell_to_a1(at); }

}  // namespace

CommandResult cell_set(EngineState& engine, const base::json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto cell = param_cell(engine, params, "cell", *sheet);
  if (!cell) return std::unexpected(cell.error());
  core::CellRef target;
  if (*cell) {
    target = **cell;
  } else {
    const Document* d = active_document_or_null(engine);
    if (!d) return std::unexpected(CommandError::no_workbook());
    target = d->selection.active;
  }
  const base::json::Object* object = params.as_object();
  const base::json::Value* input = object ? object->find("input") : nullptr;
  if (!input && object) input = object->find("value");
  if (!input)
    return std::unexpected(
        CommandError::invalid_params("cell.set", "missing `input` (or `value`)"));
  const std::string text = scalar_value_text(*input);
  const base::json::Value* array_flag = object->find("array");
  const bool array = array_flag && array_flag->as_bool() && *array_flag->as_bool();
  if (!active_document_or_null(engine)) return std::unexpected(CommandError::no_workbook());
  if (auto ok = check_cell_editable(engine, *sheet, target.row, target.col); !ok)
    return std::unexpected(ok.error());
  auto done = commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    if (array) return array_entry(ctx, *sheet, snapshot_active_sheet(ctx.workbook), target, text);
    auto typed = parse_cell_input(text, *sheet, target.row, target.col, ctx.workbook);
    if (!typed) return std::unexpected(typed.error());
    if (*sheet >= ctx.workbook.sheets.size()) return std::unexpected(no_such_sheet());
    store_cell(ctx, *sheet, target.row, target.col, std::move(*typed));
    return base::json::Value();
  });
  if (!done) return done;
  const Document* d = active_document_or_null(engine);
  core::Value value;
  if (d && *sheet < d->workbook->sheets.size())
    value = model::cell_value(*d->workbook->sheets[*sheet], target.row, target.col);
  base::json::Object out;
  out.set("cell", a1(target));
  out.set("value", core::value_display_text(value));
  return base::json::Value(std::move(out));
}

CommandResult insert_symbol(EngineState& engine, const base::json::Value& params) {
  std::string ch;
  if (const base::json::Object* o = params.as_object())
    if (const base::json::Value* v = o->find("char"); v && v->as_string()) ch = *v->as_string();
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const core::CellRef at = d->selection.active;
  std::string current;
  const std::size_t sheet = snapshot_active_sheet(*d->workbook);
  if (sheet < d->workbook->sheets.size())
    if (const model::Cell* c =
            model::cell_store_get(d->workbook->sheets[sheet]->cells, at.row, at.col))
      current = model::cell_source_text(*c);
  base::json::Object p;
  p.set("cell", a1(at));
  p.set("input", current + ch);
  return execute_command(engine, "cell.set", base::json::Value(std::move(p)));
}

namespace {

constexpr std::size_t kMaxSetValuesRows = 1'048'576;
constexpr std::size_t kMaxConvertedEntries = 20;
constexpr std::uint32_t kLastRow = 1'048'575;
constexpr std::uint32_t kLastCol = 16'383;

struct Converted {
  core::CellRef at;
  std::string input;
};

}  // namespace

CommandResult range_set_values(EngineState& engine, const base::json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto ranges = param_ranges(engine, params);
  if (!ranges) return std::unexpected(ranges.error());
  const base::json::Object* object = params.as_object();
  const base::json::Value* values = object ? object->find("values") : nullptr;
  if (!values || !values->as_array())
    return std::unexpected(
        CommandError::invalid_params("range.setValues", "missing `values` (array of rows)"));
  bool parse = true;
  if (const base::json::Value* p = object->find("parse"); p && !p->is_null()) {
    if (!p->as_bool())
      return std::unexpected(CommandError::invalid_params(
          "range.setValues",
          "parse " + base::json::print_value(*p, base::json::Layout::Compact) + ": true or false"));
    parse = *p->as_bool();
  }
  const base::json::Array& rows = *values->as_array();
  if (rows.size() > kMaxSetValuesRows)
    return std::unexpected(CommandError::invalid_params("range.setValues", "too many rows"));
  const core::CellRef start = ranges->empty() ? core::CellRef{} : ranges->front().start;

  std::uint64_t cells = 0;
  std::uint64_t converted_count = 0;
  std::vector<Converted> converted;
  auto done = commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const base::json::Value& row_value = rows[r];
      const base::json::Array* row_items = row_value.as_array();
      const std::size_t n = row_items ? row_items->size() : 1;
      const std::uint64_t row = std::uint64_t(start.row) + r;
      if (row > kLastRow) break;
      for (std::size_t c = 0; c < n; ++c) {
        const std::uint64_t col = std::uint64_t(start.col) + c;
        if (col > kLastCol) break;
        const base::json::Value& v = row_items ? (*row_items)[c] : row_value;
        const auto at = core::CellRef{std::uint32_t(row), std::uint32_t(col)};
        const model::Sheet* s = sheet_at(ctx.workbook, *sheet);
        const std::uint32_t d = s ? model::cell_style_index(*s, at.row, at.col) : 0;
        std::optional<model::Cell> cell;
        if (const bool* b = v.as_bool()) {
          cell = model::Cell{core::Value::boolean(*b), {}, d, {}};
        } else if (const base::json::Number* num = v.as_number()) {
          double x = num->as_f64();
          if (x == 0) x = 0;  // no negative zero
          cell = model::Cell{
              std::isfinite(x) ? core::Value::number(x) : core::Value::error(core::ErrorKind::Num),
              {},
              d,
              {}};
        } else if (const std::string* str = v.as_string();
                   str && !parse && !str->starts_with('=')) {
          if (str->empty()) {
            if (d != 0) cell = model::Cell{{}, {}, d, {}};
          } else {
            std::uint32_t style = d;
            if (str->find('\n') != std::string::npos) style = with_wrap(ctx.workbook.styles, d);
            cell = model::Cell{core::Value::text(*str), {}, style, {}};
          }
        } else {
          auto typed = parse_cell_input(scalar_value_text(v), *sheet, at.row, at.col, ctx.workbook);
          if (!typed) return std::unexpected(typed.error());
          cell = std::move(*typed);
        }
        if (*sheet >= ctx.workbook.sheets.size()) return std::unexpected(no_such_sheet());
        const bool reported =
            v.as_string() && cell && !cell->formula &&
            (cell->value.is_number() || cell->value.is_bool() || cell->value.is_error());
        store_cell(ctx, *sheet, at.row, at.col, std::move(cell));
        ++cells;
        if (reported) {
          ++converted_count;
          if (converted.size() < kMaxConvertedEntries) converted.push_back({at, *v.as_string()});
        }
      }
    }
    return base::json::Value();
  });
  if (!done) return done;
  base::json::Array list;
  const Document* doc = active_document_or_null(engine);
  if (doc && *sheet < doc->workbook->sheets.size()) {
    const model::Sheet& s = *doc->workbook->sheets[*sheet];
    for (const Converted& c : converted) {
      base::json::Object e;
      e.set("cell", a1(c.at));
      e.set("input", c.input);
      e.set("stored", display::cell_display_text(*doc->workbook, s, c.at.row, c.at.col));
      list.push_back(base::json::Value(std::move(e)));
    }
  }
  base::json::Object out;
  out.set("cells", base::json::Value::u64(cells));
  out.set("convertedCount", base::json::Value::u64(converted_count));
  out.set("converted", base::json::Value(std::move(list)));
  return base::json::Value(std::move(out));
}

namespace {
constexpr std::uint64_t kMaxRangeFillArea = 2'000'000;
}

CommandResult range_fill(EngineState& engine, const base::json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto ranges = param_ranges(engine, params);
  if (!ranges) return std::unexpected(ranges.error());
  std::string text;
  if (const base::json::Object* o = params.as_object())
    if (const base::json::Value* v = o->find("input"); v && v->as_string()) text = *v->as_string();
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const core::CellRef anchor = d->selection.active;
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    // One interpretation per effective style; the cells of a style share it.
    base::FlatMap<std::uint32_t, std::optional<model::Cell>> cache;
    for (const core::RangeRef& area : *ranges) {
      const std::uint64_t count = (std::uint64_t(area.end.row) - area.start.row + 1) *
                                  (std::uint64_t(area.end.col) - area.start.col + 1);
      if (count > kMaxRangeFillArea)
        return std::unexpected(CommandError::invalid_params("range.fill", "range too large"));
      std::vector<std::uint32_t> skipped;
      if (const model::Sheet* s = sheet_at(ctx.workbook, *sheet))
        skipped = filtered_rows_in_range(*s, area);
      std::size_t next_skip = 0;
      for (std::uint32_t row = area.start.row;; ++row) {
        while (next_skip < skipped.size() && skipped[next_skip] < row) ++next_skip;
        const bool skip = next_skip < skipped.size() && skipped[next_skip] == row;
        for (std::uint32_t col = area.start.col; !skip; ++col) {
          const model::Sheet* s = sheet_at(ctx.workbook, *sheet);
          const std::uint32_t style = s ? model::cell_style_index(*s, row, col) : 0;
          auto hit = cache.find(style);
          if (hit == cache.end()) {
            auto typed = parse_cell_input(text, *sheet, row, col, ctx.workbook);
            if (!typed) return std::unexpected(typed.error());
            hit = cache.emplace(style, std::move(*typed)).first;
          }
          std::optional<model::Cell> cell = hit->second;
          if (cell && cell->formula) {
            base::Arc<formula::FormulaExpr> tree = model::formula_tree(*cell->formula);
            if (tree) {
              formula::FormulaExpr moved = formula::offset_formula_references(
                  formula::clone_formula_tree(*tree), std::int64_t(row) - anchor.row,
                  std::int64_t(col) - anchor.col);
              cell->formula = model::share_formula(model::formula_from_tree(std::move(moved)));
            }
          }
          if (*sheet >= ctx.workbook.sheets.size()) return std::unexpected(no_such_sheet());
          store_cell(ctx, *sheet, row, col, std::move(cell));
          if (col == area.end.col) break;
        }
        if (row == area.end.row) break;
      }
    }
    return base::json::Value();
  });
}

}  // namespace tabulorix::engine
