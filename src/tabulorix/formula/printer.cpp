#include "tabulorix/formula/printer.h"

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "base/debug_text.h"
#include "base/decimal.h"
#include "base/saturating.h"
#include "tabulorix/core/general_text.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/detail/small_stack.h"
#include "tabulorix/formula/structured_ref.h"

namespace tabulorix::formula {
namespace {

void append_number(std::string& out, double x) {
  // Whole numbers below 10^15 have at most 15 digits, which is exactly their General text.
  constexpr double kExactWhole = 1e15;
  if (x > -kExactWhole && x < kExactWhole && x == std::trunc(x)) {
    if (x < 0) out.push_back('-');
    base::append_unsigned(out, base::saturating_cast<std::uint64_t>(std::fabs(x)));
    return;
  }
  std::string general = core::number_to_general_text(x);
  // Only General text near the top of the double range can round up past the largest double.
  if (!(std::fabs(x) >= 1e308)) {
    out += general;
    return;
  }
  auto back = base::parse_decimal(general);
  if (back && std::isfinite(*back)) {
    out += general;
    return;
  }
  // The General text rounded past the largest double: write the shortest exact digits instead.
  std::string sci = base::format_shortest(x, base::FloatLayout::Scientific);
  for (std::size_t i = 0; i < sci.size(); ++i) {
    if (sci[i] != 'e' && sci[i] != 'E') {
      out.push_back(sci[i]);
      continue;
    }
    out.push_back('E');
    if (i + 1 == sci.size() || (sci[i + 1] != '-' && sci[i + 1] != '+')) out.push_back('+');
  }
}

void append_text_literal(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// core::quote_sheet_name, written straight into `out`.
void append_sheet_name(std::string& out, std::string_view name) {
  if (!core::sheet_name_needs_quotes(name)) {
    out += name;
    return;
  }
  out.push_back('\'');
  for (char c : name) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
}

void append_sheet_prefix(std::string& out, const RefSheet& sheet) {
  switch (sheet.kind) {
    case RefSheet::Kind::None:
      return;
    case RefSheet::Kind::One:
      append_sheet_name(out, sheet.first);
      out.push_back('!');
      return;
    case RefSheet::Kind::Range: {
      bool quote =
          core::sheet_name_needs_quotes(sheet.first) || core::sheet_name_needs_quotes(sheet.last);
      if (!quote) {
        out += sheet.first;
        out.push_back(':');
        out += sheet.last;
        out.push_back('!');
        return;
      }
      out.push_back('\'');
      auto doubled = [&](std::string_view s) {
        for (char c : s) {
          if (c == '\'') out.push_back('\'');
          out.push_back(c);
        }
      };
      doubled(sheet.first);
      out.push_back(':');
      doubled(sheet.last);
      out += "'!";
      return;
    }
  }
}

void append_column_letters(std::string& out, std::uint32_t col) {
  char buf[8];
  int n = 0;
  std::uint64_t v = std::uint64_t{col} + 1;
  while (v > 0) {
    buf[n++] = static_cast<char>('A' + (v - 1) % 26);
    v = (v - 1) / 26;
  }
  while (n > 0) out.push_back(buf[--n]);
}

void append_a1_row(std::string& out, std::uint32_t row, bool abs) {
  if (abs) out.push_back('$');
  base::append_unsigned(out, std::uint64_t{row} + 1);
}

void append_a1_col(std::string& out, std::uint32_t col, bool abs) {
  if (abs) out.push_back('$');
  append_column_letters(out, col);
}

void append_axis_r1c1(std::string& out, char letter, std::uint32_t v, std::uint32_t base,
                      bool abs) {
  out.push_back(letter);
  if (abs) {
    base::append_unsigned(out, std::uint64_t{v} + 1);
  } else if (v != base) {
    std::int64_t d = std::int64_t{v} - std::int64_t{base};
    out.push_back('[');
    if (d < 0) {
      out.push_back('-');
      base::append_unsigned(out, static_cast<std::uint64_t>(-d));
    } else {
      base::append_unsigned(out, static_cast<std::uint64_t>(d));
    }
    out.push_back(']');
  }
}

void append_cell(std::string& out, const RefCorner& c, const RefStyle& st) {
  if (st.r1c1) {
    append_axis_r1c1(out, 'R', c.row, st.base_row, c.row_abs);
    append_axis_r1c1(out, 'C', c.col, st.base_col, c.col_abs);
  } else {
    append_a1_col(out, c.col, c.col_abs);
    append_a1_row(out, c.row, c.row_abs);
  }
}

// Name text: the last "!" outside brackets splits a sheet qualifier, written quoted if needed.
void append_name(std::string& out, std::string_view name) {
  std::size_t depth = 0;
  std::size_t split = std::string_view::npos;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (depth > 0 && c == '\'') {
      ++i;
      continue;
    }
    if (c == '[') {
      if (depth != SIZE_MAX) ++depth;
    } else if (c == ']') {
      if (depth > 0) --depth;
    } else if (c == '!' && depth == 0) {
      split = i;
    }
  }
  if (split == std::string_view::npos) {
    out += name;
    return;
  }
  append_sheet_name(out, name.substr(0, split));
  out.push_back('!');
  out += name.substr(split + 1);
}

// The reference with its sheet prefix; `range_op` stands in for ":" (the trim operators).
void print_reference(std::string& out, const RefNode& ref, const RefStyle& st,
                     std::string_view range_op = ":") {
  append_sheet_prefix(out, ref.sheet);
  const RefShape& s = ref.shape;
  switch (s.kind) {
    case RefShape::Kind::Cell:
      append_cell(out, s.first, st);
      return;
    case RefShape::Kind::Area:
      append_cell(out, s.first, st);
      out += range_op;
      append_cell(out, s.second, st);
      return;
    case RefShape::Kind::Rows:
    case RefShape::Kind::Columns: {
      bool rows = s.kind == RefShape::Kind::Rows;
      std::uint32_t a = rows ? s.first.row : s.first.col;
      std::uint32_t b = rows ? s.second.row : s.second.col;
      bool a_abs = rows ? s.first.row_abs : s.first.col_abs;
      bool b_abs = rows ? s.second.row_abs : s.second.col_abs;
      if (!st.r1c1) {
        if (rows) {
          append_a1_row(out, a, a_abs);
          out += range_op;
          append_a1_row(out, b, b_abs);
        } else {
          append_a1_col(out, a, a_abs);
          out += range_op;
          append_a1_col(out, b, b_abs);
        }
        return;
      }
      char letter = rows ? 'R' : 'C';
      std::uint32_t base = rows ? st.base_row : st.base_col;
      std::string first, last;
      append_axis_r1c1(first, letter, a, base, a_abs);
      append_axis_r1c1(last, letter, b, base, b_abs);
      out += first;
      if (first != last || range_op != ":") {
        out += range_op;
        out += last;
      }
      return;
    }
  }
}

// One step of the explicit print stack: a node to print, or literal text to write.
struct Task {
  const FormulaExpr* node;
  std::string_view text;
};

class Printer {
 public:
  Printer(std::string& out, const RefStyle& style) : out_(out), style_(style) {}

  void run(const FormulaExpr& root) {
    pending_ = &root;
    for (;;) {
      if (const FormulaExpr* n = std::exchange(pending_, nullptr)) {
        node(*n);
        continue;
      }
      if (stack_.empty()) return;
      Task t = stack_.pop();
      if (t.node) {
        node(*t.node);
      } else {
        out_ += t.text;
      }
    }
  }

 private:
  // The top of the stack, when it is a node, is held in `pending_`: most pushed nodes are
  // printed right away, and keeping them out of memory saves a store and a reload each.
  void flush_pending() {
    if (pending_) stack_.push({std::exchange(pending_, nullptr), {}});
  }
  void lit(std::string_view s) {
    flush_pending();
    stack_.push({nullptr, s});
  }
  // Children are pushed well before they are printed; fetching them now hides the cache misses
  // of trees spread over the heap.
  void sub(const FormulaExpr& n) {
    __builtin_prefetch(&n);
    flush_pending();
    pending_ = &n;
  }

  // Pushes "open arg1 sep arg2 ... close" in reverse so that it prints in order.
  void list(std::string_view open, const std::vector<ExprBox>& items, std::string_view close) {
    lit(close);
    for (std::size_t i = items.size(); i-- > 0;) {
      sub(*items[i]);
      if (i > 0) lit(",");
    }
    lit(open);
  }

  void node(const FormulaExpr& n) {
    switch (n.kind()) {
      case ExprKind::Number:
        append_number(out_, n.as<NumberNode>().value);
        return;
      case ExprKind::Text:
        append_text_literal(out_, n.as<TextNode>().text.view());
        return;
      case ExprKind::Bool:
        out_ += n.as<BoolNode>().value ? "TRUE" : "FALSE";
        return;
      case ExprKind::Error:
        out_ += core::error_literal(n.as<ErrorNode>().kind);
        return;
      case ExprKind::Array: {
        const auto& rows = n.as<ArrayNode>().rows;
        lit("}");
        for (std::size_t r = rows.size(); r-- > 0;) {
          for (std::size_t c = rows[r].size(); c-- > 0;) {
            sub(*rows[r][c]);
            if (c > 0) lit(",");
          }
          if (r > 0) lit(";");
        }
        out_.push_back('{');
        return;
      }
      case ExprKind::Ref:
        print_reference(out_, n.as<RefNode>(), style_);
        return;
      case ExprKind::Name:
        append_name(out_, n.as<NameNode>().name);
        return;
      case ExprKind::StructRef:
        print_structured_ref(out_, n.as<StructRefNode>(), true);
        return;
      case ExprKind::Unary:
        unary(n.as<UnaryNode>());
        return;
      case ExprKind::Binary: {
        const auto& b = n.as<BinaryNode>();
        sub(*b.right);
        lit(binary_op_text(b.op));
        sub(*b.left);
        return;
      }
      case ExprKind::Call: {
        const auto& c = n.as<CallNode>();
        out_ += c.name;
        list("(", c.args, ")");
        return;
      }
      case ExprKind::Apply: {
        const auto& a = n.as<ApplyNode>();
        list("(", a.args, ")");
        sub(*a.callee);
        return;
      }
      case ExprKind::Missing:
        return;
      case ExprKind::Paren:
        lit(")");
        sub(*n.as<ParenNode>().inner);
        out_.push_back('(');
        return;
    }
  }

  void unary(const UnaryNode& u) {
    const FormulaExpr& operand = *u.operand;
    switch (u.op) {
      case UnaryOp::Neg:
      case UnaryOp::Plus:
      case UnaryOp::ImplicitIntersect:
        out_ += unary_op_text(u.op);
        sub(operand);
        return;
      case UnaryOp::Percent:
        lit("%");
        sub(operand);
        return;
      case UnaryOp::Spill:
        if (!operand.is<ErrorNode>()) lit("#");
        sub(operand);
        return;
      case UnaryOp::TrimLeading:
      case UnaryOp::TrimTrailing:
      case UnaryOp::TrimAll:
        break;
    }
    std::string_view t = unary_op_text(u.op);
    if (operand.is<ErrorNode>()) {
      sub(operand);
      return;
    }
    if (auto* r = operand.get_if<RefNode>(); r && r->shape.kind != RefShape::Kind::Cell) {
      print_reference(out_, *r, style_, t);
      return;
    }
    if (auto* b = operand.get_if<BinaryNode>(); b && b->op == BinaryOp::Range) {
      sub(*b->right);
      lit(t);
      sub(*b->left);
      return;
    }
    static constexpr std::string_view kTail[] = {",1,1)", ",2,2)", ",3,3)"};
    lit(kTail[static_cast<std::size_t>(u.op)]);
    sub(operand);
    out_ += "TRIMRANGE(";
  }

  std::string& out_;
  const RefStyle& style_;
  detail::SmallStack<Task, 64> stack_;
  const FormulaExpr* pending_ = nullptr;
};

}  // namespace

void print_formula(std::string& out, const FormulaExpr& tree, const RefStyle& style) {
  Printer(out, style).run(tree);
}

std::string formula_to_text(const FormulaExpr& tree) {
  std::string out;
  print_formula(out, tree, RefStyle::a1());
  return out;
}

}  // namespace tabulorix::formula
