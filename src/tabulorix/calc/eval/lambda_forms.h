#pragma once
// LET, LAMBDA, ISOMITTED and the forms that apply a lambda over an array (MAP, BYROW, BYCOL,
// REDUCE, SCAN, MAKEARRAY), plus the function argument of GROUPBY and PIVOTBY. Wherever a lambda
// is expected, the bare name of a registry function stands for a lambda that calls it.
// Argument counts are checked by the dispatch table before these run.
#include <cstddef>

#include "tabulorix/calc/eval/function_call.h"

namespace tabulorix::calc {

// The most cells MAP and MAKEARRAY build.
inline constexpr std::uint64_t kMaxLambdaArrayCells = 16'000'000;

// The lambda a form calls with `arity` arguments: a bare registry function name (not shadowed by
// a local or a defined name) becomes a lambda of parameters "_xleta.0".."_xleta.<arity-1>";
// anything else is evaluated and must give a lambda. Null when there is none.
LambdaRef lambda_from_argument(EvalContext& ctx, const formula::FormulaExpr& node,
                               std::size_t arity);

void eval_lambda(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_let(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_isomitted(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_map(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_byrow(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_bycol(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_reduce(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_scan(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_makearray(EvalResult& out, EvalContext& ctx, SpecialArgs args);
// A bare function name as the function argument reaches the registry as its upper-case text; a
// lambda there becomes the call's attached lambda (invoke_named_function).
void eval_groupby(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_pivotby(EvalResult& out, EvalContext& ctx, SpecialArgs args);

}  // namespace tabulorix::calc
