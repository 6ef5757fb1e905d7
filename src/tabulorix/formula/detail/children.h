#pragma once
// Walks the child slots of one node in the order every tree operation uses: Unary and Paren
// their operand; Binary left then right; Call its arguments; Apply the callee then the
// arguments; Array the elements row by row. Slots may hold null boxes (a node being built).

#include <cstddef>

#include "tabulorix/formula/formula_expr.h"

namespace tabulorix::formula::detail {

class ChildCursor {
 public:
  explicit ChildCursor(FormulaExpr& n) noexcept : n_(&n) {}
  explicit ChildCursor(const FormulaExpr& n) noexcept : n_(const_cast<FormulaExpr*>(&n)) {}

  // The next child slot, or nullptr after the last.
  ExprBox* next() noexcept {
    switch (n_->kind()) {
      case ExprKind::Unary:
        return i_++ == 0 ? &n_->as<UnaryNode>().operand : nullptr;
      case ExprKind::Paren:
        return i_++ == 0 ? &n_->as<ParenNode>().inner : nullptr;
      case ExprKind::Binary: {
        auto& b = n_->as<BinaryNode>();
        std::size_t i = i_++;
        return i == 0 ? &b.left : i == 1 ? &b.right : nullptr;
      }
      case ExprKind::Call: {
        auto& args = n_->as<CallNode>().args;
        return i_ < args.size() ? &args[i_++] : nullptr;
      }
      case ExprKind::Apply: {
        auto& a = n_->as<ApplyNode>();
        std::size_t i = i_++;
        if (i == 0) return &a.callee;
        return i - 1 < a.args.size() ? &a.args[i - 1] : nullptr;
      }
      case ExprKind::Array: {
        auto& rows = n_->as<ArrayNode>().rows;
        while (j_ < rows.size()) {
          if (i_ < rows[j_].size()) return &rows[j_][i_++];
          ++j_;
          i_ = 0;
        }
        return nullptr;
      }
      default:
        return nullptr;
    }
  }

 private:
  FormulaExpr* n_;
  std::size_t i_ = 0;
  std::size_t j_ = 0;
};

inline bool has_children(const FormulaExpr& n) noexcept {
  switch (n.kind()) {
    case ExprKind::Unary:
    case ExprKind::Paren:
    case ExprKind::Binary:
    case ExprKind::Apply:
      return true;
    case ExprKind::Call:
      return !n.as<CallNode>().args.empty();
    case ExprKind::Array:
      return !n.as<ArrayNode>().rows.empty();
    default:
      return false;
  }
}

}  // namespace tabulorix::formula::detail
