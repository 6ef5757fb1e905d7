#include "tabulorix/calc/eval/lambda_forms.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/form_steps.h"
#include "tabulorix/calc/eval/operators.h"
#include "tabulorix/formula/names.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::calc {

using core::ErrorKind;
using core::Value;
using formula::FormulaExpr;

namespace {

bool bound_locally(const EvalContext& ctx, std::string_view name) {
  for (auto it = ctx.locals.rbegin(); it != ctx.locals.rend(); ++it)
    if (formula::text_eq_ignore_case(it->name, name)) return true;
  return false;
}

// The upper-case name of the registry function a bare Name node stands for, or none.
std::optional<std::string> bare_function_name(const EvalContext& ctx, const FormulaExpr& node) {
  const auto* name = node.get_if<formula::NameNode>();
  if (!name || bound_locally(ctx, name->name)) return std::nullopt;
  if (model::find_defined_name(ctx.host->workbook(), name->name, ctx.sheet)) return std::nullopt;
  std::string upper = base::ascii_to_upper(name->name);
  if (!ctx.functions().lookup(upper)) return std::nullopt;
  return upper;
}

// The value of an argument as an Array value; other values count as a 1 × 1 array.
[[gnu::noinline]] Value grid_argument(EvalContext& ctx, const formula::ExprBox& arg) {
  Value v;
  eval_to_value(v, ctx, *arg);
  if (!v.is_array()) v = Value::array(core::array_single(std::move(v)));
  return v;
}

// Invokes the lambda with its parameters bound to `values`, in order, and turns the result into
// a value.
void invoke_with_values(Value& out, EvalContext& ctx, const LambdaRef& lambda,
                        std::span<const Value> values) {
  std::vector<LocalBinding> bindings;
  bindings.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    bindings.push_back(LocalBinding{lambda->params[i], values[i]});
  EvalResult r;
  invoke_lambda(r, ctx, lambda, std::move(bindings));
  eval_result_to_value(out, ctx, std::move(r));
}

// As invoke_with_values, reduced to one value; none when the result holds two or more elements.
std::optional<Value> invoke_single(EvalContext& ctx, const LambdaRef& lambda,
                                   std::span<const Value> values) {
  Value v;
  invoke_with_values(v, ctx, lambda, values);
  return single_value(v);
}

void store_array(EvalResult& out, std::size_t rows, std::size_t cols, std::vector<Value> values) {
  auto array = core::array_from_values(rows, cols, std::move(values));
  out = array ? Value::array(std::move(*array)) : Value::error(ErrorKind::Calc);
}

// The name a LAMBDA parameter node declares, or none when the node is not a plain name. [x] marks
// an optional parameter and names the same parameter as x; the parser reads it as a bracketed
// column of no table.
std::optional<std::string> parameter_name(const FormulaExpr& node) {
  if (const auto* name = node.get_if<formula::NameNode>()) {
    std::string_view text = name->name;
    while (!text.empty() && text.front() == '[') text.remove_prefix(1);
    while (!text.empty() && text.back() == ']') text.remove_suffix(1);
    return std::string(text);
  }
  if (const auto* ref = node.get_if<formula::StructRefNode>()) {
    const formula::StructRefParts* s = ref->parts.get();
    if (s->table.empty() && s->items.empty() && s->first_column && !s->last_column &&
        !s->first_column->empty())
      return *s->first_column;
  }
  return std::nullopt;
}

enum class Along : std::uint8_t { Rows, Columns };

[[gnu::noinline]] void eval_by_line(EvalResult& out, EvalContext& ctx, SpecialArgs args,
                                    Along along) {
  const Value held = grid_argument(ctx, args[0]);
  const core::Array& grid = held.as_array();
  const LambdaRef lambda = lambda_from_argument(ctx, *args[1], 1);
  if (!lambda || lambda->params.size() != 1) {
    out = Value::error(ErrorKind::Value);
    return;
  }
  const bool by_row = along == Along::Rows;
  const std::size_t lines = by_row ? grid.rows : grid.cols;
  const std::size_t length = by_row ? grid.cols : grid.rows;
  std::vector<Value> results;
  results.reserve(lines);
  for (std::size_t i = 0; i < lines; ++i) {
    std::vector<Value> line;
    line.reserve(length);
    for (std::size_t j = 0; j < length; ++j) {
      const Value* e = by_row ? grid.at(i, j) : grid.at(j, i);
      line.push_back(e ? *e : Value());
    }
    const Value arg = Value::array(by_row ? core::array_row(std::move(line))
                                          : core::array_column(std::move(line)));
    auto v = invoke_single(ctx, lambda, std::span(&arg, 1));
    if (!v) {
      out = Value::error(ErrorKind::Calc);
      return;
    }
    results.push_back(std::move(*v));
  }
  if (by_row)
    store_array(out, lines, 1, std::move(results));
  else
    store_array(out, 1, lines, std::move(results));
}

enum class Fold : std::uint8_t { Reduce, Scan };

[[gnu::noinline]] void eval_fold(EvalResult& out, EvalContext& ctx, SpecialArgs args, Fold fold) {
  // The accumulator and the element sit side by side as the lambda's two arguments.
  Value pair[2];
  eval_to_value(pair[0], ctx, *args[0]);
  const Value held = grid_argument(ctx, args[1]);
  const core::Array& grid = held.as_array();
  const LambdaRef lambda = lambda_from_argument(ctx, *args[2], 2);
  if (!lambda || lambda->params.size() != 2) {
    out = Value::error(ErrorKind::Value);
    return;
  }
  std::vector<Value> collected;
  if (fold == Fold::Scan) collected.reserve(grid.data.size());
  for (const Value& element : grid.data) {
    pair[1] = element;
    Value next;
    invoke_with_values(next, ctx, lambda, std::span<const Value>(pair, 2));
    if (fold == Fold::Scan) {
      auto single = single_value(next);
      if (!single) {
        out = Value::error(ErrorKind::Calc);
        return;
      }
      next = std::move(*single);
      collected.push_back(next);
    }
    pair[0] = std::move(next);
  }
  if (fold == Fold::Reduce)
    out = std::move(pair[0]);
  else
    store_array(out, grid.rows, grid.cols, std::move(collected));
}

void eval_function_argument(EvalResult& out, EvalContext& ctx, SpecialArgs args,
                            std::string_view name, std::size_t index) {
  if (index < args.size()) {
    if (auto function = bare_function_name(ctx, *args[index])) {
      std::vector<formula::ExprBox> copy;
      copy.reserve(args.size());
      for (std::size_t i = 0; i < args.size(); ++i) {
        copy.emplace_back(i == index ? FormulaExpr::text(*function)
                                     : formula::clone_formula_tree(*args[i]));
      }
      invoke_named_function(out, ctx, name, copy);
      return;
    }
  }
  invoke_named_function(out, ctx, name, args);
}

}  // namespace

LambdaRef lambda_from_argument(EvalContext& ctx, const FormulaExpr& node, std::size_t arity) {
  if (auto function = bare_function_name(ctx, node)) {
    LambdaValue synthetic;
    synthetic.params.reserve(arity);
    std::vector<FormulaExpr> call_args;
    call_args.reserve(arity);
    for (std::size_t i = 0; i < arity; ++i) {
      synthetic.params.push_back("_xleta." + std::to_string(i));
      call_args.push_back(FormulaExpr::name(synthetic.params.back()));
    }
    synthetic.body = FormulaExpr::call(std::move(*function), std::move(call_args));
    return base::make_arc<LambdaValue>(std::move(synthetic));
  }
  EvalResult r;
  eval_expr(r, ctx, node);
  if (!r.is_lambda()) return {};
  return r.lambda();
}

void eval_lambda(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  LambdaValue lambda;
  const std::size_t params = args.size() - 1;
  lambda.params.reserve(params);
  for (std::size_t i = 0; i < params; ++i) {
    auto name = parameter_name(*args[i]);
    if (!name) {
      out = Value::error(ErrorKind::Value);
      return;
    }
    lambda.params.push_back(std::move(*name));
  }
  lambda.captured = ctx.locals;
  lambda.body = formula::clone_formula_tree(*args.back());
  out = base::make_arc<LambdaValue>(std::move(lambda));
}

void eval_let(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  const std::size_t mark = ctx.locals.size();
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const auto* name = args[i]->get_if<formula::NameNode>();
    if (!name) {
      ctx.locals.resize(mark);
      out = Value::error(ErrorKind::Value);
      return;
    }
    EvalResult value;
    eval_expr(value, ctx, *args[i + 1]);
    ctx.locals.push_back(LocalBinding{name->name, std::move(value)});
  }
  eval_expr(out, ctx, *args.back());
  ctx.locals.resize(mark);
}

void eval_isomitted(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  bool omitted = false;
  if (!args.empty()) {
    if (const auto* name = args[0]->get_if<formula::NameNode>()) {
      for (auto it = ctx.locals.rbegin(); it != ctx.locals.rend(); ++it) {
        if (formula::text_eq_ignore_case(it->name, name->name)) {
          omitted = it->value.is_value() && it->value.value().is_empty();
          break;
        }
      }
    }
  }
  out = Value::boolean(omitted);
}

void eval_map(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  const std::size_t k = args.size() - 1;
  const LambdaRef lambda = lambda_from_argument(ctx, *args.back(), k);
  if (!lambda) {
    out = Value::error(ErrorKind::Value);
    return;
  }
  std::vector<Value> grids;
  grids.reserve(k);
  std::size_t rows = 0;
  std::size_t cols = 0;
  for (std::size_t i = 0; i < k; ++i) {
    grids.push_back(grid_argument(ctx, args[i]));
    rows = std::max(rows, grids.back().as_array().rows);
    cols = std::max(cols, grids.back().as_array().cols);
  }
  std::size_t cells = 0;
  if (__builtin_mul_overflow(rows, cols, &cells) || cells > kMaxLambdaArrayCells) {
    out = Value::error(ErrorKind::Num);
    return;
  }
  if (lambda->params.size() != k) {
    out = Value::error(ErrorKind::Value);
    return;
  }
  std::vector<Value> results;
  results.reserve(cells);
  std::vector<Value> values(k);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      for (std::size_t i = 0; i < k; ++i) {
        // A single row or column stretches; past the end of a longer one is #N/A.
        const core::Array& g = grids[i].as_array();
        const Value* e = g.at(g.rows == 1 ? 0 : r, g.cols == 1 ? 0 : c);
        values[i] = e ? *e : Value::error(ErrorKind::NA);
      }
      auto v = invoke_single(ctx, lambda, values);
      if (!v) {
        out = Value::error(ErrorKind::Calc);
        return;
      }
      results.push_back(std::move(*v));
    }
  }
  store_array(out, rows, cols, std::move(results));
}

void eval_byrow(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_by_line(out, ctx, args, Along::Rows);
}

void eval_bycol(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_by_line(out, ctx, args, Along::Columns);
}

void eval_reduce(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_fold(out, ctx, args, Fold::Reduce);
}

void eval_scan(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_fold(out, ctx, args, Fold::Scan);
}

void eval_makearray(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  const auto rows = eval_number_argument(ctx, args, 0, 0);
  const auto cols = eval_number_argument(ctx, args, 1, 0);
  if (!rows || !cols) {
    out = Value::error(!rows ? rows.error() : cols.error());
    return;
  }
  const double r = std::trunc(*rows);
  const double c = std::trunc(*cols);
  if (!(r >= 1) || !(c >= 1) || r * c > static_cast<double>(kMaxLambdaArrayCells)) {
    out = Value::error(ErrorKind::Value);
    return;
  }
  const LambdaRef lambda = lambda_from_argument(ctx, *args[2], 2);
  if (!lambda || lambda->params.size() != 2) {
    out = Value::error(ErrorKind::Value);
    return;
  }
  const auto n_rows = static_cast<std::size_t>(r);
  const auto n_cols = static_cast<std::size_t>(c);
  std::vector<Value> results;
  results.reserve(n_rows * n_cols);
  Value position[2];
  for (std::size_t i = 1; i <= n_rows; ++i) {
    for (std::size_t j = 1; j <= n_cols; ++j) {
      position[0] = Value::number(static_cast<double>(i));
      position[1] = Value::number(static_cast<double>(j));
      auto v = invoke_single(ctx, lambda, std::span<const Value>(position, 2));
      if (!v) {
        out = Value::error(ErrorKind::Calc);
        return;
      }
      results.push_back(std::move(*v));
    }
  }
  store_array(out, n_rows, n_cols, std::move(results));
}

void eval_groupby(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_function_argument(out, ctx, args, "GROUPBY", 2);
}

void eval_pivotby(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_function_argument(out, ctx, args, "PIVOTBY", 3);
}

}  // namespace tabulorix::calc
