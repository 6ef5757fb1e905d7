#pragma once
// Operators: reference operators (range, union, intersection, @, #, trims), arithmetic,
// concatenation and comparison over values, element by element over arrays with broadcasting
// (a size-1 dimension stretches, a shorter one supplies #N/A). `date_system` is 1 for 1904.
#include <cstdint>
#include <optional>

#include "tabulorix/calc/eval/eval_context.h"
#include "tabulorix/core/value.h"
#include "tabulorix/formula/formula_expr.h"

namespace tabulorix::calc {

// Concatenated array texts beyond this many bytes make the whole result #NUM!.
inline constexpr std::uint64_t kMaxArrayConcatBytes = 536'870'912;
// One concatenation beyond this many bytes gives #VALUE!.
inline constexpr std::size_t kMaxConcatBytes = 131'068;

void eval_unary(EvalResult& out, EvalContext& ctx, formula::UnaryOp op,
                const formula::FormulaExpr& operand);
// Value-operator chains on the left are unwound without recursion (no step or depth per node).
void eval_binary(EvalResult& out, EvalContext& ctx, const formula::BinaryNode& node);

core::Value binary_op_over_arrays(formula::BinaryOp op, const core::Value& left,
                                  const core::Value& right, std::uint8_t date_system);
core::Value eval_binary_op(formula::BinaryOp op, const core::Value& left, const core::Value& right,
                           std::uint8_t date_system);
// Arithmetic (+ - * / ^) on two values converted to numbers.
core::Value numeric_binary(const core::Value& left, const core::Value& right,
                           std::uint8_t date_system, formula::BinaryOp op);
// Negate, plus or percent, element-wise; plus returns a text unchanged.
core::Value map_numeric_unary(const core::Value& value, formula::UnaryOp op,
                              std::uint8_t date_system);
// TEXT: format_text_value over arrays with broadcasting.
core::Value text_over_arrays(const core::Value& value, const core::Value& format,
                             std::uint8_t date_system);
core::Value format_text_value(const core::Value& value, const core::Value& format,
                              std::uint8_t date_system);
// IF with an array condition, broadcast with both branches.
core::Value if_over_arrays(const core::Value& condition, const core::Value& value_if_true,
                           const core::Value& value_if_false);
// One element of an array (Empty for none); none for two or more; other values themselves.
std::optional<core::Value> single_value(const core::Value& value);

}  // namespace tabulorix::calc
