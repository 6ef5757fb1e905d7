#pragma once
// A readable one-line dump of a tree's structure for diagnosis and tests:
// «=-2^2» dumps as Pow(Neg(2), 2), «SUM(A1,)» as Call SUM(Ref(A1), Missing).

#include <string>

#include "tabulorix/formula/formula_expr.h"

namespace tabulorix::formula {

std::string_view binary_op_name(BinaryOp op) noexcept;
std::string_view unary_op_name(UnaryOp op) noexcept;

std::string dump_formula_tree(const FormulaExpr& tree);

}  // namespace tabulorix::formula
