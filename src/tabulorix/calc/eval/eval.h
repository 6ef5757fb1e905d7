#pragma once
// The evaluator core: eval_expr walks a formula tree to an EvalResult against an EvalHost, under
// the guards of EvalContext (stack, step budget, depth). Errors are values: nothing here fails.
//
// Calling order: fill an EvalContext (host, sheet, row, col; budgets may start lower), call
// eval_expr or eval_to_value on the root node, then read ctx.budget_exhausted. Threads that
// evaluate need a stack well above kMaxEvalStackBytes (run_with_eval_stack).
#include <cstdint>
#include <span>
#include <string_view>

#include "tabulorix/calc/eval/eval_context.h"
#include "tabulorix/calc/eval/eval_host.h"
#include "tabulorix/formula/formula_expr.h"

namespace tabulorix::calc {

void eval_expr(EvalResult& out, EvalContext& ctx, const formula::FormulaExpr& node);
// A Value unchanged; one area read with read_area; other area counts #VALUE!; a lambda #CALC!.
void eval_result_to_value(core::Value& out, EvalContext& ctx, EvalResult&& result);
void eval_to_value(core::Value& out, EvalContext& ctx, const formula::FormulaExpr& node);
// One cell through cell_value (free); larger areas clipped to the used part, charged, read.
void read_area(core::Value& out, EvalContext& ctx, const Area& area);

// A Reference, or an Error value (#REF! for an unknown sheet).
void resolve_ref_node(EvalResult& out, EvalContext& ctx, const formula::RefNode& ref);
// Locals, then defined names (re-parsed per use, relative parts moved by the current cell), then
// tables by name; #NAME? otherwise.
void eval_name(EvalResult& out, EvalContext& ctx, std::string_view text);
void eval_structured_ref(EvalResult& out, EvalContext& ctx, const formula::StructRefNode& node);

// Binds each parameter to its argument's unconverted result (Empty when left out), then invokes.
void apply_lambda_to_args(EvalResult& out, EvalContext& ctx, const LambdaRef& lambda,
                          std::span<const formula::ExprBox> args);
void invoke_lambda(EvalResult& out, EvalContext& ctx, const LambdaRef& lambda,
                   std::vector<LocalBinding> bindings);

// Charges n steps; false (budget 0, budget_exhausted set) when fewer remain.
bool charge_steps(EvalContext& ctx, std::uint64_t n) noexcept;
// The sheet index of a name (ASCII letters caseless), or none.
std::optional<std::uint64_t> find_sheet_index(const EvalContext& ctx, std::string_view name);
// 1 for a 1904 workbook, else 0.
std::uint8_t workbook_date_system(const EvalContext& ctx);
// Clips an area to the used part of its sheet: the last row becomes min(end, max(start, used
// end)), columns likewise; a sheet with nothing used clips to the first cell; an unknown sheet
// leaves the area as it is.
Area clip_area_to_used(EvalContext& ctx, const Area& area);

}  // namespace tabulorix::calc
