#pragma once
// SUBTOTAL and AGGREGATE: aggregate the cells behind their reference arguments, leaving out cells
// of nested SUBTOTAL/AGGREGATE formulas and, on request, hidden rows and error values. The
// statistics family computes the aggregate itself (the registry's subtotal_value and
// aggregate_value services).
#include <cstdint>

#include "tabulorix/calc/eval/function_call.h"

namespace tabulorix::calc {

// At most this many cells per call, counted over all arguments.
inline constexpr std::uint64_t kMaxSubtotalCells = 16'000'000;

void eval_subtotal(EvalResult& out, EvalContext& ctx, SpecialArgs args);
void eval_aggregate(EvalResult& out, EvalContext& ctx, SpecialArgs args);

}  // namespace tabulorix::calc
