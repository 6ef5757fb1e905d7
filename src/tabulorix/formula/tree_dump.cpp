#include "tabulorix/formula/tree_dump.h"

#include <span>
#include <string_view>
#include <vector>

#include "tabulorix/core/general_text.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/structured_ref.h"

namespace tabulorix::formula {

std::string_view binary_op_name(BinaryOp op) noexcept {
  static constexpr std::string_view kNames[] = {"Add",    "Sub", "Mul",   "Div",   "Pow",
                                                "Concat", "Eq",  "Ne",    "Lt",    "Gt",
                                                "Le",     "Ge",  "Range", "Union", "Intersect"};
  return kNames[static_cast<std::size_t>(op)];
}

std::string_view unary_op_name(UnaryOp op) noexcept {
  static constexpr std::string_view kNames[] = {
      "TrimLeading", "TrimTrailing", "TrimAll",           "Neg",
      "Plus",        "Percent",      "ImplicitIntersect", "Spill"};
  return kNames[static_cast<std::size_t>(op)];
}

std::string dump_formula_tree(const FormulaExpr& tree) {
  struct Task {
    const FormulaExpr* node;
    std::string_view text;
  };
  std::string out;
  std::vector<Task> stack{{&tree, {}}};
  auto lit = [&](std::string_view s) { stack.push_back({nullptr, s}); };
  auto items = [&](std::span<const ExprBox> xs) {
    for (std::size_t i = xs.size(); i-- > 0;) {
      stack.push_back({xs[i].get(), {}});
      if (i > 0) lit(", ");
    }
  };
  while (!stack.empty()) {
    Task t = stack.back();
    stack.pop_back();
    if (!t.node) {
      out += t.text;
      continue;
    }
    const FormulaExpr& n = *t.node;
    switch (n.kind()) {
      case ExprKind::Number:
        out += core::number_to_general_text(n.as<NumberNode>().value);
        break;
      case ExprKind::Text:
      case ExprKind::Bool:
      case ExprKind::Error:
        print_formula(out, n);
        break;
      case ExprKind::Array: {
        const auto& rows = n.as<ArrayNode>().rows;
        out += "Array[";
        lit("]");
        for (std::size_t r = rows.size(); r-- > 0;) {
          lit("]");
          items(rows[r]);
          lit("[");
          if (r > 0) lit(", ");
        }
        break;
      }
      case ExprKind::Ref:
        out += "Ref(";
        print_formula(out, n);
        out += ")";
        break;
      case ExprKind::Name:
        out += "Name(";
        out += n.as<NameNode>().name;
        out += ")";
        break;
      case ExprKind::StructRef:
        out += "StructRef(";
        print_structured_ref(out, n.as<StructRefNode>(), false);
        out += ")";
        break;
      case ExprKind::Unary: {
        const auto& u = n.as<UnaryNode>();
        out += unary_op_name(u.op);
        out += "(";
        lit(")");
        stack.push_back({u.operand.get(), {}});
        break;
      }
      case ExprKind::Binary: {
        const auto& b = n.as<BinaryNode>();
        out += binary_op_name(b.op);
        out += "(";
        lit(")");
        stack.push_back({b.right.get(), {}});
        lit(", ");
        stack.push_back({b.left.get(), {}});
        break;
      }
      case ExprKind::Call: {
        const auto& c = n.as<CallNode>();
        out += "Call ";
        out += c.name;
        out += "(";
        lit(")");
        items(c.args);
        break;
      }
      case ExprKind::Apply: {
        const auto& a = n.as<ApplyNode>();
        out += "Apply(";
        lit("])");
        items(a.args);
        lit(", [");
        stack.push_back({a.callee.get(), {}});
        break;
      }
      case ExprKind::Missing:
        out += "Missing";
        break;
      case ExprKind::Paren:
        out += "Paren(";
        lit(")");
        stack.push_back({n.as<ParenNode>().inner.get(), {}});
        break;
    }
  }
  return out;
}

}  // namespace tabulorix::formula
