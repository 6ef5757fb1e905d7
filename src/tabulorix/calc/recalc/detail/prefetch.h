#pragma once
// Loads started ahead of use. Recalculation walks cell stores and formula trees far larger than the
// caches, one pointer at a time, in an order known in advance: asking for what a cell some steps
// ahead will need hides part of the memory latency. None of this changes a result.

#include "tabulorix/formula/formula_expr.h"

namespace tabulorix::calc::detail {

// Prefetches the nodes `level` steps below `node` (reading the levels above, which earlier calls
// have brought in), visiting at most `budget` nodes.
inline void prefetch_tree_level(const formula::FormulaExpr& node, unsigned level, unsigned& budget) {
  if (budget == 0) return;
  --budget;
  if (level == 0) {
    // Its first, middle and last byte: the lines of a node as allocated (the child links, a
    // reference's shape, the kind). Requesting more lines per node saturates the slots for
    // outstanding misses and was measured slower.
    const char* p = reinterpret_cast<const char*>(&node);
    __builtin_prefetch(p);
    __builtin_prefetch(p + sizeof(formula::FormulaExpr) / 2);
    __builtin_prefetch(p + sizeof(formula::FormulaExpr) - 1);
    return;
  }
  auto down = [&](const formula::ExprBox& child) {
    if (child) prefetch_tree_level(*child, level - 1, budget);
  };
  switch (node.kind()) {
    case formula::ExprKind::Binary: {
      const auto& b = node.as<formula::BinaryNode>();
      down(b.left);
      down(b.right);
      break;
    }
    case formula::ExprKind::Unary:
      down(node.as<formula::UnaryNode>().operand);
      break;
    case formula::ExprKind::Paren:
      down(node.as<formula::ParenNode>().inner);
      break;
    case formula::ExprKind::Call:
      for (const formula::ExprBox& arg : node.as<formula::CallNode>().args) down(arg);
      break;
    default:
      break;
  }
}

}  // namespace tabulorix::calc::detail
