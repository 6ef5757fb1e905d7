#include "tabulorix/calc/eval/lazy_forms.h"

#include <absl/container/inlined_vector.h>

#include <cmath>

#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/operators.h"
#include "tabulorix/calc/eval/form_steps.h"
#include "tabulorix/core/compare.h"
#include "tabulorix/functions/calling.h"
#include "tabulorix/functions/registry.h"

namespace tabulorix::calc {

using core::ErrorKind;
using core::Value;

namespace {

bool is_missing(const formula::ExprBox& arg) { return arg->is<formula::MissingNode>(); }

// A chosen branch of IF: absent gives the constant, the Missing node 0, anything else its
// unconverted result.
void eval_branch(EvalResult& out, EvalContext& ctx, SpecialArgs args, std::size_t index,
                 bool absent_value) {
  if (index >= args.size()) {
    out = Value::boolean(absent_value);
  } else if (is_missing(args[index])) {
    out = Value::number(0);
  } else {
    eval_expr(out, ctx, *args[index]);
  }
}

// The value of an argument reduced to a scalar (an array by its first element).
Value scalar_argument(EvalContext& ctx, const formula::ExprBox& arg) {
  Value v;
  eval_to_value(v, ctx, *arg);
  return v.is_array() ? core::value_to_scalar(v) : v;
}

// Evaluated here rather than inline so the recursive path of the other forms keeps a small frame.
[[gnu::noinline]] void choose_over_array(EvalResult& out, EvalContext& ctx, SpecialArgs args,
                                         Value index) {
  const functions::FunctionDef* fn_spec = ctx.functions().lookup("CHOOSE");
  if (!fn_spec) {
    out = Value::error(ErrorKind::Name);
    return;
  }
  absl::InlinedVector<functions::FunctionArg, 4> list(args.size());
  list[0].value = std::move(index);
  for (std::size_t i = 1; i < args.size(); ++i) eval_to_value(list[i].value, ctx, *args[i]);
  EvalCallContext call(ctx);
  Value result;
  functions::invoke_with_count_check(
      result, *fn_spec, std::span<const functions::FunctionArg>(list.data(), list.size()), list.size(),
      call);
  out = std::move(result);
}

}  // namespace

void eval_if(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  Value condition;
  eval_to_value(condition, ctx, *args[0]);
  if (condition.is_array()) {
    Value when_true = Value::boolean(true);
    Value when_false = Value::boolean(false);
    if (args.size() > 1) eval_to_value(when_true, ctx, *args[1]);
    if (args.size() > 2) eval_to_value(when_false, ctx, *args[2]);
    out = if_over_arrays(condition, when_true, when_false);
    return;
  }
  auto b = core::value_to_bool(condition);
  if (!b) {
    out = Value::error(b.error());
    return;
  }
  if (*b)
    eval_branch(out, ctx, args, 1, true);
  else
    eval_branch(out, ctx, args, 2, false);
}

void eval_ifs(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    auto b = core::value_to_bool(scalar_argument(ctx, args[i]));
    if (!b) {
      out = Value::error(b.error());
      return;
    }
    if (*b) {
      eval_expr(out, ctx, *args[i + 1]);
      return;
    }
  }
  out = Value::error(ErrorKind::NA);
}

void eval_switch(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  const Value subject = scalar_argument(ctx, args[0]);
  if (subject.is_error()) {
    out = subject;
    return;
  }
  const std::size_t pairs = (args.size() - 1) / 2;
  for (std::size_t p = 0; p < pairs; ++p) {
    const Value candidate = scalar_argument(ctx, args[1 + 2 * p]);
    if (candidate.is_error()) continue;
    // An empty side compares as the other's zero or empty text; otherwise the kinds must agree,
    // so that 1 never matches TRUE.
    const bool comparable =
        subject.is_empty() || candidate.is_empty() || subject.kind() == candidate.kind();
    if (comparable && core::compare_values(subject, candidate) == core::Ordering::Equal) {
      eval_expr(out, ctx, *args[2 + 2 * p]);
      return;
    }
  }
  if ((args.size() - 1) % 2 == 1) {
    eval_expr(out, ctx, *args.back());
    return;
  }
  out = Value::error(ErrorKind::NA);
}

void eval_choose(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  Value index;
  eval_to_value(index, ctx, *args[0]);
  if (index.is_array()) {
    choose_over_array(out, ctx, args, std::move(index));
    return;
  }
  auto n = core::value_to_number_1900(index);
  if (!n) {
    out = Value::error(n.error());
    return;
  }
  const double k = std::trunc(*n);
  if (std::isnan(k) || k < 1 || k > static_cast<double>(args.size() - 1)) {
    out = Value::error(ErrorKind::Value);
    return;
  }
  eval_expr(out, ctx, *args[static_cast<std::size_t>(k)]);
}

namespace {

void eval_error_fallback(EvalResult& out, EvalContext& ctx, SpecialArgs args, bool only_na) {
  EvalResult first;
  eval_expr(first, ctx, *args[0]);
  // A lambda is passed on as it is; it is not an error value to replace.
  if (first.is_lambda()) {
    out = std::move(first);
    return;
  }
  iferror_value(out, ctx, std::move(first), args, only_na);
}

}  // namespace

void eval_iferror(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_error_fallback(out, ctx, args, false);
}

void eval_ifna(EvalResult& out, EvalContext& ctx, SpecialArgs args) {
  eval_error_fallback(out, ctx, args, true);
}

}  // namespace tabulorix::calc
