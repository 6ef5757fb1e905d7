#pragma once
// Shortcuts taken where the evaluator meets the commonest operands, without further calls: most
// nodes of ordinary formulas are numbers, plain cell references and arithmetic on numbers. Each
// gives exactly what the general path gives, and declines (returns false, touching nothing) or
// takes the general path for anything else, including everything near a limit.
#include <cmath>
#include <cstdint>
#include <utility>

#include "tabulorix/calc/eval/eval.h"
#include "tabulorix/calc/eval/eval_context.h"
#include "tabulorix/core/value.h"
#include "tabulorix/formula/formula_expr.h"

namespace tabulorix::calc::detail {

// A number result: #NUM! when not finite, and zero without its sign.
inline void store_number(core::Value& out, double x) noexcept {
  if (!std::isfinite(x)) [[unlikely]] {
    out = core::Value::error(core::ErrorKind::Num);
    return;
  }
  out = core::Value::number(x == 0 ? 0.0 : x);
}

inline void store_number(EvalResult& out, double x) noexcept {
  if (out.is_value()) [[likely]] {
    store_number(out.value(), x);
    return;
  }
  if (!std::isfinite(x)) {
    out = core::Value::error(core::ErrorKind::Num);
    return;
  }
  out = core::Value::number(x == 0 ? 0.0 : x);
}

inline bool is_numeric_unary(formula::UnaryOp op) noexcept {
  return op == formula::UnaryOp::Neg || op == formula::UnaryOp::Plus ||
         op == formula::UnaryOp::Percent;
}

// Negate, plus or percent of whatever `out` holds, through the general operator (operators.cpp).
void apply_numeric_unary(EvalResult& out, EvalContext& ctx, formula::UnaryOp op);

inline bool holds_number(const EvalResult& r) noexcept {
  return r.is_value() && r.value().is_number();
}

// Negation, plus or percent of the number `out` holds, in place.
inline bool numeric_unary_in_place(EvalResult& out, formula::UnaryOp op) noexcept {
  if (!holds_number(out)) return false;
  const double x = out.value().as_number();
  switch (op) {
    case formula::UnaryOp::Neg:
      store_number(out.value(), -x);
      return true;
    case formula::UnaryOp::Plus:
      store_number(out.value(), x);
      return true;
    case formula::UnaryOp::Percent:
      store_number(out.value(), x / 100);
      return true;
    default:
      return false;
  }
}

// `out` becomes out op right for two numbers and + - * /.
inline bool numeric_binary_in_place(EvalResult& out, formula::BinaryOp op,
                                    const EvalResult& right) noexcept {
  if (!holds_number(out) || !holds_number(right)) return false;
  const double x = out.value().as_number();
  const double y = right.value().as_number();
  switch (op) {
    case formula::BinaryOp::Add:
      store_number(out.value(), x + y);
      return true;
    case formula::BinaryOp::Sub:
      store_number(out.value(), x - y);
      return true;
    case formula::BinaryOp::Mul:
      store_number(out.value(), x * y);
      return true;
    case formula::BinaryOp::Div:
      if (y == 0)
        out.value() = core::Value::error(core::ErrorKind::Div0);
      else
        store_number(out.value(), x / y);
      return true;
    default:
      return false;
  }
}

// Wider than any evaluator frame in any build, so a leaf's own stack check could not fail when
// this much room is left where it is called from.
inline constexpr std::uintptr_t kLeafStackMargin = 4096;

// True when a leaf evaluated at the current level passes every guard of eval_expr (stack,
// steps, depth) with room to spare; near any limit eval_expr itself decides the outcome. Needs an
// evaluation in progress.
inline bool leaf_well_within_limits(const EvalContext& ctx) noexcept {
  if (ctx.step_budget == 0 || ctx.depth == 0 || ctx.depth >= kMaxEvalDepth) return false;
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const std::uintptr_t used = ctx.stack_base > here ? ctx.stack_base - here : here - ctx.stack_base;
  return used <= kMaxEvalStackBytes - kLeafStackMargin;
}

// eval_expr for an operand: a number leaf well within the limits is evaluated here, with the
// same step charge, sparing the call. The test of leaf_well_within_limits is spelled out here:
// written as a call it keeps this function from being inlined into eval_expr.
inline void eval_operand(EvalResult& out, EvalContext& ctx, const formula::FormulaExpr& node) {
  if (node.kind() != formula::ExprKind::Number) {
    eval_expr(out, ctx, node);
    return;
  }
  if (ctx.step_budget != 0 && ctx.depth != 0 && ctx.depth < kMaxEvalDepth) {
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const std::uintptr_t used =
        ctx.stack_base > here ? ctx.stack_base - here : here - ctx.stack_base;
    if (used <= kMaxEvalStackBytes - kLeafStackMargin) {
      --ctx.step_budget;
      store_number(out, std::get_if<formula::NumberNode>(&node.node)->value);
      return;
    }
  }
  eval_expr(out, ctx, node);
}

// A reference to one cell of the current sheet, well within the limits, read at once as
// eval_expr then eval_result_to_value would; false (nothing done) for anything else (eval.cpp).
bool read_own_sheet_cell(EvalResult& out, EvalContext& ctx, const formula::FormulaExpr& node);

// eval_operand for an operand that is turned into a value straight away (arithmetic, negation):
// a plain cell reference is read without building a reference first.
inline void eval_value_operand(EvalResult& out, EvalContext& ctx,
                               const formula::FormulaExpr& node) {
  if (node.kind() == formula::ExprKind::Ref && read_own_sheet_cell(out, ctx, node)) return;
  eval_operand(out, ctx, node);
}

}  // namespace tabulorix::calc::detail
