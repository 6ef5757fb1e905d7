#include "tabulorix/formula/formula_expr.h"

#include <vector>

#include "tabulorix/formula/detail/children.h"
#include "tabulorix/formula/detail/small_stack.h"

namespace tabulorix::formula {

void ExprBox::free_tree() noexcept {
  FormulaExpr* p = std::exchange(p_, nullptr);
  if (!detail::has_children(*p)) {
    delete p;
    return;
  }
  // Detach every child before deleting its parent so no destructor ever recurses.
  detail::SmallStack<FormulaExpr*, 32> stack;
  stack.push(p);
  while (!stack.empty()) {
    FormulaExpr* n = stack.pop();
    detail::ChildCursor cur(*n);
    while (ExprBox* slot = cur.next()) {
      FormulaExpr* c = slot->release();
      if (!c) continue;
      // Leaves go at once; only nodes with children wait on the stack.
      if (detail::has_children(*c))
        stack.push(c);
      else
        delete c;
    }
    delete n;
  }
}

std::string_view binary_op_text(BinaryOp op) noexcept {
  static constexpr std::string_view kText[] = {"+", "-", "*",  "/",  "^", "&", "=", "<>",
                                               "<", ">", "<=", ">=", ":", ",", " "};
  return kText[static_cast<std::size_t>(op)];
}

int binary_op_strength(BinaryOp op) noexcept {
  static constexpr int kStrength[] = {30, 30, 40, 40, 50, 20, 10, 10, 10, 10, 10, 10, 90, 80, 85};
  return kStrength[static_cast<std::size_t>(op)];
}

std::string_view unary_op_text(UnaryOp op) noexcept {
  static constexpr std::string_view kText[] = {".:", ":.", ".:.", "-", "+", "%", "@", "#"};
  return kText[static_cast<std::size_t>(op)];
}

bool operator==(const RefSheet& a, const RefSheet& b) noexcept {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case RefSheet::Kind::None:
      return true;
    case RefSheet::Kind::One:
      return a.first == b.first;
    case RefSheet::Kind::Range:
      return a.first == b.first && a.last == b.last;
  }
  return false;
}

bool operator==(const RefShape& a, const RefShape& b) noexcept {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case RefShape::Kind::Cell:
      return a.first == b.first;
    case RefShape::Kind::Area:
      return a.first == b.first && a.second == b.second;
    case RefShape::Kind::Rows:
      return a.first.row == b.first.row && a.first.row_abs == b.first.row_abs &&
             a.second.row == b.second.row && a.second.row_abs == b.second.row_abs;
    case RefShape::Kind::Columns:
      return a.first.col == b.first.col && a.first.col_abs == b.first.col_abs &&
             a.second.col == b.second.col && a.second.col_abs == b.second.col_abs;
  }
  return false;
}

FormulaExpr FormulaExpr::call(std::string name, std::vector<FormulaExpr> args) {
  CallNode c{std::move(name), {}};
  c.args.reserve(args.size());
  for (auto& a : args) c.args.emplace_back(std::move(a));
  return c;
}

FormulaExpr make_binary(BinaryOp op, FormulaExpr left, FormulaExpr right) {
  if (op == BinaryOp::Range) {
    auto* l = left.get_if<RefNode>();
    auto* r = right.get_if<RefNode>();
    if (l && r && l->shape.kind == RefShape::Kind::Cell && r->shape.kind == RefShape::Kind::Cell &&
        r->sheet.kind == RefSheet::Kind::None) {
      return RefNode{std::move(l->sheet), RefShape::area(l->shape.first, r->shape.first)};
    }
  }
  return FormulaExpr::binary(op, std::move(left), std::move(right));
}

}  // namespace tabulorix::formula
