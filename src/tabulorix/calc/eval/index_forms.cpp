#include "tabulorix/calc/eval/index_forms.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/saturating.h"
#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/form_steps.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/calling.h"
#include "tabulorix/functions/lookup/index_pick.h"
#include "tabulorix/functions/registry.h"

namespace tabulorix::calc {

using core::ErrorKind;
using core::Value;

namespace {

// A row or column number of INDEX; null stands for an absent one.
std::expected<std::int64_t, ErrorKind> index_number(const Value* v) {
  double x = 0;
  if (v) {
    switch (v->kind()) {
      case core::ValueKind::Number:
        x = v->as_number();
        break;
      case core::ValueKind::Text: {
        auto parsed = functions::text_to_number_1900(v->as_text());
        if (!parsed) return std::unexpected(ErrorKind::Value);
        x = *parsed;
        break;
      }
      case core::ValueKind::Bool:
        x = v->as_bool() ? 1 : 0;
        break;
      case core::ValueKind::Error:
        return std::unexpected(v->as_error());
      default:
        break;
    }
  }
  return base::saturating_cast<std::int64_t>(std::trunc(x));
}

std::size_t rows_of(const Value* v) { return v && v->is_array() ? v->as_array().rows : 1; }
std::size_t cols_of(const Value* v) { return v && v->is_array() ? v->as_array().cols : 1; }

// Element (i, j) of a number argument broadcast to the result's shape: a one-row array repeats
// its row, a one-column array its column; past the array's end, #N/A.
const Value* broadcast_element(const Value* v, std::size_t i, std::size_t j) {
  static const Value kNotAvailable = Value::error(ErrorKind::NA);
  if (!v || !v->is_array()) return v;
  const core::Array& a = v->as_array();
  const Value* e = a.at(a.rows == 1 ? 0 : i, a.cols == 1 ? 0 : j);
  return e ? e : &kNotAvailable;
}

// What an element of a lifted INDEX over an array holds: index_result's value, a whole row or
// column standing in by its first value, found without copying the row or column.
Value first_indexed_element(const core::Array& a, std::int64_t row, std::int64_t column,
                            std::int64_t area, bool two_argument_form) {
  if (row < 0 || column < 0) return Value::error(ErrorKind::Value);
  auto pick =
      functions::index_pick(a.rows, a.cols, double(row), double(column), area, two_argument_form);
  if (!pick) return Value::error(pick.error());
  const Value* e =
      a.at(pick->row == 0 ? 0 : pick->row - 1, pick->column == 0 ? 0 : pick->column - 1);
  return e ? *e : Value();
}

// INDEX with an array of row or column numbers: one element per pair.
void lifted_index(EvalResult& out, EvalContext& ctx, const EvalResult& source, const Value* row,
                  const Value* column, std::int64_t area, bool two_argument_form) {
  const std::size_t rows = std::max(rows_of(row), rows_of(column));
  const std::size_t cols = std::max(cols_of(row), cols_of(column));
  const auto cells = base::checked_mul<std::size_t>(rows, cols);
  if (!cells || *cells > kMaxResultCells) {
    out = EvalResult::error(ErrorKind::Num);
    return;
  }
  std::vector<Value> elements;
  elements.reserve(*cells);
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = 0; j < cols; ++j) {
      auto r = index_number(broadcast_element(row, i, j));
      auto c = index_number(broadcast_element(column, i, j));
      if (!r || !c) {
        elements.push_back(Value::error(!r ? r.error() : c.error()));
        continue;
      }
      if (source.is_value() && source.value().is_array()) {
        elements.push_back(
            first_indexed_element(source.value().as_array(), *r, *c, area, two_argument_form));
        continue;
      }
      Value v;
      eval_result_to_value(v, ctx, index_result(source, *r, *c, area, two_argument_form));
      // An element cannot hold an array: a whole row or column stands in by its first value.
      elements.push_back(v.is_array() ? core::value_to_scalar(v) : std::move(v));
    }
  }
  auto array = core::array_from_values(rows, cols, std::move(elements));
  out = array ? Value::array(std::move(*array)) : Value::error(ErrorKind::Value);
}

}  // namespace

EvalResult index_result(const EvalResult& source, std::int64_t row, std::int64_t column,
                        std::int64_t area, bool two_argument_form) {
  if (row < 0 || column < 0 || source.is_lambda()) return EvalResult::error(ErrorKind::Value);
  if (source.is_reference()) {
    const AreaList& areas = source.areas();
    const std::uint64_t k = area < 1 ? 1 : static_cast<std::uint64_t>(area);
    if (k > areas.size()) return EvalResult::error(ErrorKind::Ref);
    Area a = areas[k - 1];
    // Unlike an array, a reference of several rows and columns has no rows to stand for.
    if (two_argument_form && a.rows() > 1 && a.cols() > 1) return EvalResult::error(ErrorKind::Ref);
    auto pick = functions::index_pick(a.rows(), a.cols(), double(row), double(column), 1,
                                      two_argument_form);
    if (!pick) return EvalResult::error(pick.error());
    if (pick->row > 0)
      a.start_row = a.end_row = a.start_row + static_cast<std::uint32_t>(pick->row - 1);
    if (pick->column > 0)
      a.start_col = a.end_col = a.start_col + static_cast<std::uint32_t>(pick->column - 1);
    return EvalResult(a);
  }
  const Value& v = source.value();
  if (v.is_error()) return v;
  const core::Array* a = v.is_array() ? &v.as_array() : nullptr;
  auto pick = functions::index_pick(a ? a->rows : 1, a ? a->cols : 1, double(row), double(column),
                                    area, two_argument_form);
  if (!pick) return Value::error(pick.error());
  if (!a || (pick->row == 0 && pick->column == 0)) return v;
  auto element = [a](std::size_t r, std::size_t c) {
    const Value* e = a->at(r, c);
    return e ? *e : Value();
  };
  if (pick->row != 0 && pick->column != 0) return element(pick->row - 1, pick->column - 1);
  std::vector<Value> line;
  if (pick->row == 0) {
    line.reserve(a->rows);
    for (std::size_t i = 0; i < a->rows; ++i) line.push_back(element(i, pick->column - 1));
    return Value::array(core::array_column(std::move(line)));
  }
  line.reserve(a->cols);
  for (std::size_t j = 0; j < a->cols; ++j) line.push_back(element(pick->row - 1, j));
  return Value::array(core::array_row(std::move(line)));
}

void eval_index(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  EvalResult source;
  eval_expr(source, ctx, *args[0]);
  std::optional<Value> numbers[2];
  for (std::size_t i = 1; i <= 2; ++i) {
    if (i < args.size() && !args[i]->is<formula::MissingNode>())
      eval_to_value(numbers[i - 1].emplace(), ctx, *args[i]);
  }
  auto area = eval_number_argument(ctx, args, 3, 1);
  if (!area) {
    out = EvalResult::error(area.error());
    return;
  }
  const std::int64_t area_num = base::saturating_cast<std::int64_t>(std::trunc(*area));
  const Value* row = numbers[0] ? &*numbers[0] : nullptr;
  const Value* column = numbers[1] ? &*numbers[1] : nullptr;
  const bool two_argument_form = args.size() == 2;
  if ((row && row->is_array()) || (column && column->is_array())) {
    lifted_index(out, ctx, source, row, column, area_num, two_argument_form);
    return;
  }
  auto r = index_number(row);
  if (!r) {
    out = EvalResult::error(r.error());
    return;
  }
  auto c = index_number(column);
  if (!c) {
    out = EvalResult::error(c.error());
    return;
  }
  out = index_result(source, *r, *c, area_num, two_argument_form);
}

void eval_xlookup(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  const functions::FunctionDef* xmatch = ctx.functions().find_exact("XMATCH");
  if (args.size() < 3 || args.size() > 6 || !xmatch) {
    invoke_named_function(out, ctx, "XLOOKUP", args);
    return;
  }
  EvalResult lookup;
  EvalResult returned;
  eval_expr(lookup, ctx, *args[1]);
  eval_expr(returned, ctx, *args[2]);
  if (!lookup.is_reference() || lookup.areas().size() != 1 || !returned.is_reference() ||
      returned.areas().size() != 1) {
    invoke_named_function(out, ctx, "XLOOKUP", args);
    return;
  }
  const Area look = lookup.areas().front();
  const Area ret = returned.areas().front();
  Value key;
  eval_to_value(key, ctx, *args[0]);
  const bool vertical = look.cols() == 1 && look.rows() > 1;
  const bool horizontal = look.rows() == 1 && look.cols() > 1;
  if (key.is_array() || !(vertical || horizontal) ||
      (vertical ? ret.rows() != look.rows() : ret.cols() != look.cols())) {
    invoke_named_function(out, ctx, "XLOOKUP", args);
    return;
  }

  absl::InlinedVector<functions::FunctionArg, 4> call_args(2);
  call_args[0].value = std::move(key);
  read_area(call_args[1].value, ctx, look);
  call_args[1].from_reference = true;
  // match_mode and search_mode up to the last one given; one left out before it counts as 0.
  std::size_t last = 0;
  for (std::size_t i = 4; i < args.size(); ++i)
    if (!args[i]->is<formula::MissingNode>()) last = i;
  for (std::size_t i = 4; i <= last; ++i) {
    functions::FunctionArg& arg = call_args.emplace_back();
    if (args[i]->is<formula::MissingNode>()) {
      arg.value = Value::number(0);
    } else {
      eval_to_value(arg.value, ctx, *args[i]);
      arg.explicit_empty = arg.value.is_empty();
    }
  }
  EvalCallContext call(ctx);
  Value position;
  functions::invoke_with_count_check(position, *xmatch, call_args, call_args.size(), call);

  if (position.is_number()) {
    const double k = position.as_number();
    if (!(k >= 1)) {
      out = EvalResult::error(ErrorKind::Value);
      return;
    }
    const auto offset =
        std::min<std::uint64_t>(base::saturating_cast<std::uint64_t>(k), 4'294'967'295ull) - 1;
    Area hit = ret;
    const std::uint64_t at = (vertical ? ret.start_row : ret.start_col) + offset;
    if (at > (vertical ? ret.end_row : ret.end_col)) {
      // XMATCH answers within the lookup area, which has the return area's length.
      out = EvalResult::error(ErrorKind::Ref);
      return;
    }
    if (vertical)
      hit.start_row = hit.end_row = static_cast<std::uint32_t>(at);
    else
      hit.start_col = hit.end_col = static_cast<std::uint32_t>(at);
    out = EvalResult(hit);
    return;
  }
  if (position.is_error() && position.as_error() == ErrorKind::NA) {
    if (args.size() >= 4 && !args[3]->is<formula::MissingNode>())
      eval_expr(out, ctx, *args[3]);
    else
      out = std::move(position);
    return;
  }
  out = position.is_error() ? std::move(position) : Value::error(ErrorKind::Value);
}

}  // namespace tabulorix::calc
