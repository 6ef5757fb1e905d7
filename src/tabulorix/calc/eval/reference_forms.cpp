#include "tabulorix/calc/eval/reference_forms.h"

#include <algorithm>
#include <vector>

#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/eval_host.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/style.h"

namespace tabulorix::calc {

using core::ErrorKind;
using core::Value;

namespace {

bool absent(SpecialArgs args) { return args.empty() || args[0]->is<formula::MissingNode>(); }

EvalResult first_argument(EvalContext& ctx, SpecialArgs args) {
  EvalResult r;
  eval_expr(r, ctx, *args[0]);
  return r;
}

enum class Axis : std::uint8_t { Rows, Columns };

// The numbers of an area's rows or columns (a whole row or column trimmed to the used part of
// its sheet); apart from row_or_column so that the frames on the path of nested calls stay small.
__attribute__((noinline)) void numbers_along(EvalResult& out, EvalContext& ctx, Area a, Axis axis) {
  const bool whole_column = a.start_row == 0 && a.end_row == core::kLastRow;
  const bool whole_row = a.start_col == 0 && a.end_col == core::kLastCol;
  if (whole_column || whole_row) a = clip_area_to_used(ctx, a);
  const std::uint32_t first = axis == Axis::Rows ? a.start_row : a.start_col;
  const std::uint32_t last = axis == Axis::Rows ? a.end_row : a.end_col;
  if (first == last) {
    out = Value::number(double(first) + 1);
    return;
  }
  std::vector<Value> numbers;
  numbers.reserve(std::size_t(last) - first + 1);
  for (std::uint64_t i = first; i <= last; ++i) numbers.push_back(Value::number(double(i) + 1));
  out = Value::array(axis == Axis::Rows ? core::array_column(std::move(numbers))
                                        : core::array_row(std::move(numbers)));
}

// ROW and COLUMN: the current cell without an argument, else the first area's rows or columns.
void row_or_column(EvalResult& out, EvalContext& ctx, SpecialArgs args, Axis axis) {
  if (absent(args)) {
    out = Value::number(double(axis == Axis::Rows ? ctx.row : ctx.col) + 1);
    return;
  }
  eval_expr(out, ctx, *args[0]);
  if (!out.is_reference()) {
    if (!out.is_error()) out = EvalResult::error(ErrorKind::Value);
    return;
  }
  if (out.areas().empty()) {
    out = EvalResult::error(ErrorKind::Ref);
    return;
  }
  const Area first = out.areas()[0];
  numbers_along(out, ctx, first, axis);
}

// ROWS and COLUMNS of the evaluated argument (in out): the size of one area (untrimmed), of an
// array, or 1 for any other value. Out of line so that the frames on the path of nested calls
// stay small.
__attribute__((noinline)) void size_along(EvalResult& out, Axis axis) {
  double n = 1;
  if (out.is_lambda()) {
    out = EvalResult::error(ErrorKind::Value);
    return;
  }
  if (out.is_reference()) {
    if (out.areas().size() != 1) {
      out = EvalResult::error(ErrorKind::Ref);
      return;
    }
    const Area& a = out.areas()[0];
    n = double(axis == Axis::Rows ? a.rows() : a.cols());
  } else if (out.value().is_error()) {
    return;
  } else if (out.value().is_array()) {
    const core::Array& array = out.value().as_array();
    n = double(axis == Axis::Rows ? array.rows : array.cols);
  }
  out = Value::number(n);
}

// The top-left cell of the first area when the argument is a reference with an area.
std::optional<Area> formula_cell_argument(EvalContext& ctx, SpecialArgs args) {
  if (args.empty()) return std::nullopt;
  EvalResult r = first_argument(ctx, args);
  if (!r.is_reference() || r.areas().empty()) return std::nullopt;
  return r.areas()[0];
}

struct FormulaLook {
  const model::CellFormula* formula = nullptr;
  bool hidden = false;  // the sheet is protected and the cell's style hides formulas
};

FormulaLook look_at_formula(EvalContext& ctx, const Area& a) {
  const model::Workbook& wb = ctx.host->workbook();
  if (a.sheet >= wb.sheets.size()) return {};
  const model::Sheet& sheet = *wb.sheets[a.sheet];
  const model::Cell* cell = model::cell_store_get(sheet.cells, a.start_row, a.start_col);
  if (!cell || !cell->formula) return {};
  FormulaLook look{cell->formula.get(), false};
  if (sheet.protection) {
    const std::uint32_t style = model::cell_style_index(sheet, a.start_row, a.start_col);
    look.hidden = model::style_at(wb.styles, style).protection.hidden;
  }
  return look;
}

}  // namespace

void eval_row(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  row_or_column(out, ctx, args, Axis::Rows);
}

void eval_column(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  row_or_column(out, ctx, args, Axis::Columns);
}

void eval_rows(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_expr(out, ctx, *args[0]);
  size_along(out, Axis::Rows);
}

void eval_columns(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_expr(out, ctx, *args[0]);
  size_along(out, Axis::Columns);
}

void eval_areas(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_expr(out, ctx, *args[0]);
  if (out.is_reference()) {
    const double n = double(out.areas().size());
    out = Value::number(n);
    return;
  }
  if (!out.is_error()) out = EvalResult::error(ErrorKind::Value);
}

void eval_isref(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  out = Value::boolean(!args.empty() && first_argument(ctx, args).is_reference());
}

void eval_sheet(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  if (args.empty()) {
    out = Value::number(double(ctx.sheet) + 1);
    return;
  }
  EvalResult r = first_argument(ctx, args);
  if (r.is_reference()) {
    out = r.areas().empty() ? EvalResult::error(ErrorKind::Ref)
                            : EvalResult(Value::number(double(r.areas()[0].sheet) + 1));
    return;
  }
  if (r.is_value() && r.value().is_text()) {
    if (auto i = find_sheet_index(ctx, r.value().as_text())) {
      out = Value::number(double(*i) + 1);
      return;
    }
  }
  out = EvalResult::error(ErrorKind::NA);
}

void eval_sheets(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  if (args.empty()) {
    out = Value::number(double(ctx.host->workbook().sheets.size()));
    return;
  }
  EvalResult r = first_argument(ctx, args);
  if (!r.is_reference()) {
    out = EvalResult::error(ErrorKind::NA);
    return;
  }
  std::vector<std::uint64_t> sheets;
  for (const Area& a : r.areas()) sheets.push_back(a.sheet);
  std::sort(sheets.begin(), sheets.end());
  const auto distinct = std::unique(sheets.begin(), sheets.end()) - sheets.begin();
  out = Value::number(double(distinct));
}

void eval_formulatext(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  auto cell = formula_cell_argument(ctx, args);
  if (!cell) {
    out = EvalResult::error(ErrorKind::NA);
    return;
  }
  FormulaLook look = look_at_formula(ctx, *cell);
  if (!look.formula || look.hidden) {
    out = EvalResult::error(ErrorKind::NA);
    return;
  }
  std::string text;
  text.reserve(look.formula->text.size() + 1);
  text += '=';
  text += look.formula->text;
  out = core::text_value_from_string(std::move(text));
}

void eval_isformula(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  auto cell = formula_cell_argument(ctx, args);
  if (!cell) {
    out = EvalResult::error(ErrorKind::NA);
    return;
  }
  out = Value::boolean(look_at_formula(ctx, *cell).formula != nullptr);
}

}  // namespace tabulorix::calc
