#include "tabulorix/formula/tree_walk.h"

#include <utility>
#include <vector>

#include "tabulorix/formula/detail/children.h"

namespace tabulorix::formula {
namespace {

using detail::ChildCursor;

// A copy of the node without its children: child slots are present but empty.
FormulaExpr shallow_copy(const FormulaExpr& n) {
  switch (n.kind()) {
    case ExprKind::Number:
      return n.as<NumberNode>();
    case ExprKind::Text:
      return n.as<TextNode>();
    case ExprKind::Bool:
      return n.as<BoolNode>();
    case ExprKind::Error:
      return n.as<ErrorNode>();
    case ExprKind::Array: {
      ArrayNode a;
      const auto& rows = n.as<ArrayNode>().rows;
      a.rows.resize(rows.size());
      for (std::size_t r = 0; r < rows.size(); ++r) a.rows[r].resize(rows[r].size());
      return a;
    }
    case ExprKind::Ref:
      return n.as<RefNode>();
    case ExprKind::Name:
      return n.as<NameNode>();
    case ExprKind::StructRef:
      return n.as<StructRefNode>();
    case ExprKind::Unary:
      return UnaryNode{n.as<UnaryNode>().op, {}};
    case ExprKind::Binary:
      return BinaryNode{n.as<BinaryNode>().op, {}, {}};
    case ExprKind::Call: {
      const auto& c = n.as<CallNode>();
      CallNode out{c.name, {}};
      out.args.resize(c.args.size());
      return out;
    }
    case ExprKind::Apply: {
      ApplyNode out;
      out.args.resize(n.as<ApplyNode>().args.size());
      return out;
    }
    case ExprKind::Missing:
      return MissingNode{};
    case ExprKind::Paren:
      return ParenNode{};
  }
  return MissingNode{};
}

// Kind and own contents equal, and the same number and layout of children.
bool shallow_eq(const FormulaExpr& a, const FormulaExpr& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case ExprKind::Number:
      return a.as<NumberNode>().value == b.as<NumberNode>().value;
    case ExprKind::Text:
      return a.as<TextNode>().text == b.as<TextNode>().text;
    case ExprKind::Bool:
      return a.as<BoolNode>().value == b.as<BoolNode>().value;
    case ExprKind::Error:
      return a.as<ErrorNode>().kind == b.as<ErrorNode>().kind;
    case ExprKind::Array: {
      const auto& ra = a.as<ArrayNode>().rows;
      const auto& rb = b.as<ArrayNode>().rows;
      if (ra.size() != rb.size()) return false;
      for (std::size_t r = 0; r < ra.size(); ++r)
        if (ra[r].size() != rb[r].size()) return false;
      return true;
    }
    case ExprKind::Ref:
      return a.as<RefNode>() == b.as<RefNode>();
    case ExprKind::Name:
      return a.as<NameNode>().name == b.as<NameNode>().name;
    case ExprKind::StructRef:
      return a.as<StructRefNode>() == b.as<StructRefNode>();
    case ExprKind::Unary:
      return a.as<UnaryNode>().op == b.as<UnaryNode>().op;
    case ExprKind::Binary:
      return a.as<BinaryNode>().op == b.as<BinaryNode>().op;
    case ExprKind::Call:
      return a.as<CallNode>().name == b.as<CallNode>().name &&
             a.as<CallNode>().args.size() == b.as<CallNode>().args.size();
    case ExprKind::Apply:
      return a.as<ApplyNode>().args.size() == b.as<ApplyNode>().args.size();
    case ExprKind::Missing:
    case ExprKind::Paren:
      return true;
  }
  return false;
}

bool ref_has_relative(const RefNode& r) {
  const RefShape& s = r.shape;
  switch (s.kind) {
    case RefShape::Kind::Cell:
      return !s.first.row_abs || !s.first.col_abs;
    case RefShape::Kind::Area:
      return !s.first.row_abs || !s.first.col_abs || !s.second.row_abs || !s.second.col_abs;
    case RefShape::Kind::Rows:
      return !s.first.row_abs || !s.second.row_abs;
    case RefShape::Kind::Columns:
      return !s.first.col_abs || !s.second.col_abs;
  }
  return false;
}

}  // namespace

FormulaExpr rewrite_formula_tree(FormulaExpr tree, RewriteRule rule) {
  if (!detail::has_children(tree)) return rule(std::move(tree));
  // Each frame rewrites the node in its slot once all of the node's children are done.
  ExprBox root(std::move(tree));
  struct Frame {
    ExprBox* slot;
    ChildCursor cursor;
  };
  std::vector<Frame> stack;
  stack.reserve(16);
  stack.push_back({&root, ChildCursor(*root)});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (ExprBox* child = top.cursor.next()) {
      if (*child) stack.push_back({child, ChildCursor(**child)});
      continue;
    }
    ExprBox* slot = top.slot;
    stack.pop_back();
    **slot = rule(std::move(**slot));
  }
  return std::move(*root);
}

void visit_formula_tree(const FormulaExpr& tree, Visitor visitor) {
  std::vector<const FormulaExpr*> stack;
  stack.reserve(8);
  std::vector<const FormulaExpr*> children;
  stack.push_back(&tree);
  while (!stack.empty()) {
    const FormulaExpr* n = stack.back();
    stack.pop_back();
    visitor(*n);
    children.clear();
    ChildCursor cur(*n);
    while (ExprBox* c = cur.next())
      if (*c) children.push_back(c->get());
    for (std::size_t i = children.size(); i-- > 0;) stack.push_back(children[i]);
  }
}

FormulaExpr clone_formula_tree(const FormulaExpr& tree) {
  FormulaExpr root = shallow_copy(tree);
  std::vector<std::pair<const FormulaExpr*, FormulaExpr*>> stack;
  stack.emplace_back(&tree, &root);
  while (!stack.empty()) {
    auto [src, dst] = stack.back();
    stack.pop_back();
    ChildCursor from(*src);
    ChildCursor to(*dst);
    while (ExprBox* s = from.next()) {
      ExprBox* d = to.next();
      if (!*s) continue;
      *d = ExprBox(shallow_copy(**s));
      if (detail::has_children(**s)) stack.emplace_back(s->get(), d->get());
    }
  }
  return root;
}

bool formula_tree_eq(const FormulaExpr& a, const FormulaExpr& b) {
  std::vector<std::pair<const FormulaExpr*, const FormulaExpr*>> stack;
  stack.emplace_back(&a, &b);
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    if (!shallow_eq(*x, *y)) return false;
    ChildCursor cx(*x);
    ChildCursor cy(*y);
    while (ExprBox* p = cx.next()) {
      ExprBox* q = cy.next();
      if (!*p || !*q) {
        if (static_cast<bool>(*p) != static_cast<bool>(*q)) return false;
        continue;
      }
      stack.emplace_back(p->get(), q->get());
    }
  }
  return true;
}

bool has_relative_reference(const FormulaExpr& tree) {
  bool found = false;
  visit_formula_tree(tree, [&](const FormulaExpr& n) {
    if (!found)
      if (auto* r = n.get_if<RefNode>()) found = ref_has_relative(*r);
  });
  return found;
}

std::size_t formula_nesting_levels(const FormulaExpr& tree) {
  std::size_t deepest = 0;
  std::vector<std::pair<const FormulaExpr*, std::size_t>> stack;
  stack.emplace_back(&tree, 0);
  while (!stack.empty()) {
    auto [n, d] = stack.back();
    stack.pop_back();
    if (d > deepest) deepest = d;
    const auto* b = n->get_if<BinaryNode>();
    ChildCursor cur(*n);
    bool first = true;
    while (ExprBox* c = cur.next()) {
      bool left_spine = b && first;
      first = false;
      if (*c) stack.emplace_back(c->get(), left_spine ? d : d + 1);
    }
  }
  return deepest;
}

namespace {

bool is_prefix_unary(const FormulaExpr& n) {
  auto* u = n.get_if<UnaryNode>();
  return u &&
         (u->op == UnaryOp::Neg || u->op == UnaryOp::Plus || u->op == UnaryOp::ImplicitIntersect);
}
bool is_trim(UnaryOp op) {
  return op == UnaryOp::TrimLeading || op == UnaryOp::TrimTrailing || op == UnaryOp::TrimAll;
}
int binary_strength_of(const FormulaExpr& n) {
  auto* b = n.get_if<BinaryNode>();
  return b ? binary_op_strength(b->op) : -1;
}
void wrap(ExprBox& slot) {
  if (slot) slot = ExprBox(FormulaExpr::paren(std::move(*slot)));
}
void wrap_union_args(ExprList& args) {
  for (auto& a : args) {
    auto* b = a ? a->get_if<BinaryNode>() : nullptr;
    if (b && b->op == BinaryOp::Union) wrap(a);
  }
}

}  // namespace

FormulaExpr parenthesize_for_print(FormulaExpr tree) {
  return rewrite_formula_tree(std::move(tree), [](FormulaExpr n) {
    switch (n.kind()) {
      case ExprKind::Binary: {
        auto& b = n.as<BinaryNode>();
        int s = binary_op_strength(b.op);
        int ls = binary_strength_of(*b.left);
        int rs = binary_strength_of(*b.right);
        // Operators are left-associative; a prefix operator would swallow a tighter operator.
        if ((ls >= 0 && ls < s) || (s >= 60 && is_prefix_unary(*b.left))) wrap(b.left);
        auto* ru = b.right->get_if<UnaryNode>();
        if ((rs >= 0 && rs <= s) || (s >= 70 && ru && ru->op == UnaryOp::Percent)) wrap(b.right);
        break;
      }
      case ExprKind::Unary: {
        auto& u = n.as<UnaryNode>();
        int os = binary_strength_of(*u.operand);
        switch (u.op) {
          case UnaryOp::Neg:
          case UnaryOp::Plus:
            if (os >= 0 && os < 60) wrap(u.operand);
            break;
          case UnaryOp::ImplicitIntersect:
            if (os >= 0) wrap(u.operand);
            break;
          case UnaryOp::Percent:
            if (os >= 0 || is_prefix_unary(*u.operand)) wrap(u.operand);
            break;
          default:
            if (is_trim(u.op)) {
              if (auto* b = u.operand->get_if<BinaryNode>(); b && b->op == BinaryOp::Range) {
                int ls = binary_strength_of(*b->left);
                if ((ls >= 0 && ls < 90) || is_prefix_unary(*b->left)) wrap(b->left);
                if (binary_strength_of(*b->right) >= 0) wrap(b->right);
              }
            }
            break;
        }
        break;
      }
      case ExprKind::Call:
        wrap_union_args(n.as<CallNode>().args);
        break;
      case ExprKind::Apply: {
        auto& a = n.as<ApplyNode>();
        wrap_union_args(a.args);
        bool callable = a.callee->is<NameNode>() || a.callee->is<CallNode>() ||
                        a.callee->is<ApplyNode>() || a.callee->is<ParenNode>();
        if (!callable) wrap(a.callee);
        break;
      }
      default:
        break;
    }
    return n;
  });
}

}  // namespace tabulorix::formula
