// Precedence climbing over the token list, after the white space that is not an intersection
// operator has been dropped:
//   expr    := primary (postfix | binop expr)*        binding strengths in binary_op_strength
//   postfix := "%" | "(" args ")"  (after a Name, Call, Apply or Paren: Apply)
//            | trim expr                               (strength 90, right side read at 91)
//   primary := Number | Text | Bool | Error | ref-or-name | Sheet ref-or-name | Sheet #REF!
//            | Word Struct | Struct | Func args ")" | "-" expr | "+" expr | "@" expr
//            | "(" expr ")" | "{" array "}"
// The recursion is bounded by kMaxFormulaNesting expression levels.
#include "tabulorix/formula/parser.h"

#include <cmath>
#include <utility>
#include <vector>

#include "base/decimal.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/names.h"
#include "tabulorix/formula/structured_ref.h"

namespace tabulorix::formula {
namespace {

using Result = std::expected<FormulaExpr, FormulaParseError>;

#define TBX_TRY(var, expr)                                          \
  auto var##_r = (expr);                                            \
  if (!var##_r) return std::unexpected(std::move(var##_r.error())); \
  auto var = std::move(*var##_r)

bool is_complete_cell(std::string_view w) {
  auto p = core::parse_cell_ref_prefix(w);
  return p && p->rest.empty();
}

std::optional<RefCorner> cell_corner(std::string_view w) {
  auto p = core::parse_cell_ref_prefix(w);
  if (!p || !p->rest.empty()) return std::nullopt;
  return RefCorner{p->row, p->col, p->row_absolute, p->col_absolute};
}

// "$"* then 1-3 letters naming a column; returns (index, absolute).
std::optional<std::pair<std::uint32_t, bool>> column_end(std::string_view t) {
  bool abs = false;
  while (!t.empty() && t.front() == '$') {
    abs = true;
    t.remove_prefix(1);
  }
  if (t.empty() || t.size() > 3) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : t) {
    if (!base::ascii_is_alpha(c)) return std::nullopt;
    n = n * 26 + static_cast<std::uint32_t>(base::ascii_upper(c) - 'A' + 1);
  }
  if (n < 1 || n > core::kGridCols) return std::nullopt;
  return std::pair{n - 1, abs};
}

// "$"* then an unsigned decimal (optional "+") naming a row; returns (index, absolute).
std::optional<std::pair<std::uint32_t, bool>> row_end(std::string_view t) {
  bool abs = false;
  while (!t.empty() && t.front() == '$') {
    abs = true;
    t.remove_prefix(1);
  }
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : t) {
    if (!base::ascii_is_digit(c)) return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > core::kGridRows) return std::nullopt;
  }
  if (n < 1) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(n - 1), abs};
}

std::optional<UnaryOp> trim_op(TrimKind k) {
  switch (k) {
    case TrimKind::Leading:
      return UnaryOp::TrimLeading;
    case TrimKind::Trailing:
      return UnaryOp::TrimTrailing;
    case TrimKind::All:
      return UnaryOp::TrimAll;
  }
  return std::nullopt;
}

std::optional<BinaryOp> binary_op_of(const FormulaToken& t, bool allow_union) {
  switch (t.kind) {
    case TokenKind::Colon:
      return BinaryOp::Range;
    case TokenKind::Space:
      return BinaryOp::Intersect;
    case TokenKind::Comma:
      if (allow_union) return BinaryOp::Union;
      return std::nullopt;
    case TokenKind::Op:
      break;
    default:
      return std::nullopt;
  }
  const std::string& s = t.text;
  if (s == "+") return BinaryOp::Add;
  if (s == "-") return BinaryOp::Sub;
  if (s == "*") return BinaryOp::Mul;
  if (s == "/") return BinaryOp::Div;
  if (s == "^") return BinaryOp::Pow;
  if (s == "&") return BinaryOp::Concat;
  if (s == "=") return BinaryOp::Eq;
  if (s == "<>") return BinaryOp::Ne;
  if (s == "<") return BinaryOp::Lt;
  if (s == ">") return BinaryOp::Gt;
  if (s == "<=") return BinaryOp::Le;
  if (s == ">=") return BinaryOp::Ge;
  return std::nullopt;
}

bool is_op(const FormulaToken& t, std::string_view op) {
  return t.kind == TokenKind::Op && t.text == op;
}

class Parser {
 public:
  Parser(std::vector<FormulaToken> tokens, bool localized)
      : toks_(std::move(tokens)), localized_(localized) {}

  Result run(bool allow_union) {
    TBX_TRY(tree, expression(0, allow_union));
    if (cur().kind != TokenKind::Eof) return fail("unexpected " + describe_token(cur()), pos());
    return tree;
  }

 private:
  const FormulaToken& cur() const { return toks_[std::min(i_, toks_.size() - 1)]; }
  const FormulaToken* peek(std::size_t ahead) const {
    return i_ + ahead < toks_.size() ? &toks_[i_ + ahead] : nullptr;
  }
  // Byte offset of the current token; 0 once every token is taken.
  std::size_t pos() const { return i_ < toks_.size() ? toks_[i_].start : 0; }
  const FormulaToken& take() { return toks_[std::min(i_++, toks_.size() - 1)]; }

  static std::unexpected<FormulaParseError> fail(std::string message, std::size_t position) {
    return std::unexpected(FormulaParseError{std::move(message), position});
  }
  std::unexpected<FormulaParseError> too_deep() const {
    return fail("formula is nested too deeply", pos());
  }

  Result expression(int min_strength, bool allow_union) {
    if (++depth_ > kMaxFormulaNesting) return too_deep();
    TBX_TRY(left, primary(allow_union));
    std::size_t postfix = 0;
    for (;;) {
      const FormulaToken& t = cur();
      if (is_op(t, "%")) {
        if (min_strength > 70) break;
        if (depth_ + postfix + 1 > kMaxFormulaNesting) return too_deep();
        take();
        ++postfix;
        left = FormulaExpr::unary(UnaryOp::Percent, std::move(left));
        continue;
      }
      if (t.kind == TokenKind::LParen && (left.is<NameNode>() || left.is<CallNode>() ||
                                          left.is<ApplyNode>() || left.is<ParenNode>())) {
        if (depth_ + postfix + 1 > kMaxFormulaNesting) return too_deep();
        take();
        TBX_TRY(args, arguments());
        ++postfix;
        ApplyNode a{ExprBox(std::move(left)), std::move(args)};
        left = std::move(a);
        continue;
      }
      if (t.kind == TokenKind::Trim) {
        if (min_strength > 90) break;
        UnaryOp op = *trim_op(take().trim);
        TBX_TRY(right, expression(91, allow_union));
        left =
            FormulaExpr::unary(op, make_binary(BinaryOp::Range, std::move(left), std::move(right)));
        continue;
      }
      auto op = binary_op_of(t, allow_union);
      if (!op) break;
      int strength = binary_op_strength(*op);
      if (strength < min_strength) break;
      take();
      TBX_TRY(right, expression(strength + 1, allow_union));
      left = make_binary(*op, std::move(left), std::move(right));
    }
    --depth_;
    return left;
  }

  Result primary(bool allow_union) {
    const FormulaToken& t = take();
    switch (t.kind) {
      case TokenKind::Number:
        return FormulaExpr::number(t.number);
      case TokenKind::Text:
        return FormulaExpr::text(t.text);
      case TokenKind::Bool:
        return FormulaExpr::boolean(t.boolean);
      case TokenKind::Error:
        return FormulaExpr::error(t.error);
      case TokenKind::Word: {
        if (cur().kind == TokenKind::Struct && !is_complete_cell(t.text)) {
          const FormulaToken& s = take();
          auto node = parse_structured_ref(std::string_view(t.text), s.text);
          if (!node) return fail(std::move(node.error()), s.start);
          return FormulaExpr(std::move(*node));
        }
        return ref_or_name(t.text, RefSheet::none());
      }
      case TokenKind::Sheet: {
        const FormulaToken& n = take();
        if (n.kind == TokenKind::Error && n.error == core::ErrorKind::Ref)
          return FormulaExpr::error(core::ErrorKind::Ref);
        if (n.kind == TokenKind::Word) {
          RefSheet sheet =
              t.last_sheet ? RefSheet::range(t.text, *t.last_sheet) : RefSheet::one(t.text);
          return ref_or_name(n.text, std::move(sheet));
        }
        return fail("expected a reference after the sheet name, found " + describe_token(n), pos());
      }
      case TokenKind::Func:
        return call(t.text);
      case TokenKind::Struct: {
        auto node = parse_structured_ref(std::nullopt, t.text);
        if (!node) return fail(std::move(node.error()), pos());
        return FormulaExpr(std::move(*node));
      }
      case TokenKind::Op: {
        if (t.text == "-" || t.text == "+") {
          UnaryOp op = t.text == "-" ? UnaryOp::Neg : UnaryOp::Plus;
          TBX_TRY(operand, expression(60, allow_union));
          return FormulaExpr::unary(op, std::move(operand));
        }
        if (t.text == "@") {
          TBX_TRY(operand, expression(95, allow_union));
          return FormulaExpr::unary(UnaryOp::ImplicitIntersect, std::move(operand));
        }
        return fail("unexpected " + describe_token(t), pos());
      }
      case TokenKind::LParen: {
        TBX_TRY(inner, expression(0, true));
        if (cur().kind != TokenKind::RParen)
          return fail("expected `)`, found " + describe_token(cur()), pos());
        take();
        return FormulaExpr::paren(std::move(inner));
      }
      case TokenKind::LBrace:
        return array();
      default:
        return fail("unexpected " + describe_token(t), pos());
    }
  }

  // The text a token after ":" or a trim operator offers as the far end of a row or column span.
  static std::optional<std::string> span_end_text(const FormulaToken& t) {
    if (t.kind == TokenKind::Word) return t.text;
    if (t.kind == TokenKind::Number && t.number >= 1 && t.number == std::floor(t.number) &&
        t.number <= static_cast<double>(core::kGridRows))
      return base::format_unsigned(static_cast<std::uint64_t>(t.number));
    return std::nullopt;
  }

  Result ref_or_name(const std::string& w, RefSheet sheet) {
    const FormulaToken& c = cur();
    std::optional<UnaryOp> trim;
    bool spans = c.kind == TokenKind::Colon;
    if (c.kind == TokenKind::Trim) {
      spans = true;
      trim = trim_op(c.trim);
    }
    auto wrap = [&](FormulaExpr ref) {
      return trim ? FormulaExpr::unary(*trim, std::move(ref)) : std::move(ref);
    };
    const FormulaToken* far = spans ? peek(1) : nullptr;
    if (auto corner = cell_corner(w)) {
      if (far && far->kind == TokenKind::Word) {
        if (auto second = cell_corner(far->text)) {
          i_ += 2;
          return wrap(FormulaExpr::ref(std::move(sheet), RefShape::area(*corner, *second)));
        }
      }
      FormulaExpr ref = FormulaExpr::ref(std::move(sheet), RefShape::cell(*corner));
      if (is_op(cur(), "#")) {
        take();
        return FormulaExpr::unary(UnaryOp::Spill, std::move(ref));
      }
      return ref;
    }
    if (far) {
      if (auto far_text = span_end_text(*far)) {
        auto c1 = column_end(w);
        auto c2 = c1 ? column_end(*far_text) : std::nullopt;
        if (c1 && c2) {
          i_ += 2;
          return wrap(FormulaExpr::ref(
              std::move(sheet), RefShape::columns(c1->first, c1->second, c2->first, c2->second)));
        }
        auto r1 = row_end(w);
        auto r2 = r1 ? row_end(*far_text) : std::nullopt;
        if (r1 && r2) {
          i_ += 2;
          return wrap(FormulaExpr::ref(
              std::move(sheet), RefShape::rows(r1->first, r1->second, r2->first, r2->second)));
        }
      }
    }
    switch (sheet.kind) {
      case RefSheet::Kind::One: {
        std::string name = std::move(sheet.first);
        name.push_back('!');
        name += w;
        return FormulaExpr::name(std::move(name));
      }
      case RefSheet::Kind::Range:
        return fail("invalid 3-D reference", pos());
      case RefSheet::Kind::None:
        break;
    }
    if (!w.empty() && base::ascii_is_digit(w.front())) return fail("unexpected `" + w + "`", pos());
    if (w.size() >= 7 && base::ascii_eq_ignore_case(std::string_view(w).substr(0, 7), "_xleta."))
      return FormulaExpr::name(base::ascii_to_upper(std::string_view(w).substr(7)));
    return FormulaExpr::name(w);
  }

  std::expected<std::vector<ExprBox>, FormulaParseError> arguments() {
    std::vector<ExprBox> args;
    if (cur().kind == TokenKind::RParen) {
      take();
      return args;
    }
    for (;;) {
      if (cur().kind == TokenKind::RParen || cur().kind == TokenKind::Comma) {
        args.emplace_back(FormulaExpr::missing());
      } else {
        TBX_TRY(arg, expression(0, false));
        args.emplace_back(std::move(arg));
      }
      const FormulaToken& t = take();
      if (t.kind == TokenKind::Comma) continue;
      if (t.kind == TokenKind::RParen) {
        if (args.size() > kMaxFormulaArguments) return fail("too many arguments", pos());
        return args;
      }
      return fail("expected `,` or `)`, found " + describe_token(t), pos());
    }
  }

  Result call(std::string_view written) {
    std::string name = normalize_function_name(written);
    TBX_TRY(args, arguments());
    if (args.size() == 1) {
      FormulaExpr& arg = *args[0];
      if (name == "SINGLE") {
        FormulaExpr operand = std::move(arg);
        if (operand.is<BinaryNode>()) {
          operand = FormulaExpr::paren(std::move(operand));
        } else if (auto* u = operand.get_if<UnaryNode>();
                   u &&
                   (u->op == UnaryOp::Neg || u->op == UnaryOp::Plus || u->op == UnaryOp::Percent)) {
          operand = FormulaExpr::paren(std::move(operand));
        }
        return FormulaExpr::unary(UnaryOp::ImplicitIntersect, std::move(operand));
      }
      if (name == "_TRO_LEADING") return FormulaExpr::unary(UnaryOp::TrimLeading, std::move(arg));
      if (name == "_TRO_TRAILING") return FormulaExpr::unary(UnaryOp::TrimTrailing, std::move(arg));
      if (name == "_TRO_ALL") return FormulaExpr::unary(UnaryOp::TrimAll, std::move(arg));
      if (name == "ANCHORARRAY") {
        auto* r = arg.get_if<RefNode>();
        if (r && r->shape.kind == RefShape::Kind::Cell)
          return FormulaExpr::unary(UnaryOp::Spill, std::move(arg));
      }
    }
    return CallNode{std::move(name), std::move(args)};
  }

  Result array() {
    std::vector<std::vector<ExprBox>> rows(1);
    for (;;) {
      const FormulaToken& t = take();
      FormulaExpr element;
      switch (t.kind) {
        case TokenKind::Number:
          element = FormulaExpr::number(t.number);
          break;
        case TokenKind::Text:
          element = FormulaExpr::text(t.text);
          break;
        case TokenKind::Bool:
          element = FormulaExpr::boolean(t.boolean);
          break;
        case TokenKind::Error:
          element = FormulaExpr::error(t.error);
          break;
        case TokenKind::Op:
          if (t.text == "+" || t.text == "-") {
            const FormulaToken& n = take();
            if (n.kind != TokenKind::Number)
              return fail("expected a number in array, found " + describe_token(n), pos());
            element = FormulaExpr::number(t.text == "-" ? -n.number : n.number);
            break;
          }
          return fail("array constants may only contain constants, found " + describe_token(t),
                      pos());
        case TokenKind::Word:
          if (localized_) {
            std::uint8_t b = parse_bool_literal(t.text);
            if (b != 2) {
              element = FormulaExpr::boolean(b == 1);
              break;
            }
          }
          return fail("array constants may only contain constants, found " + describe_token(t),
                      pos());
        default:
          return fail("array constants may only contain constants, found " + describe_token(t),
                      pos());
      }
      rows.back().emplace_back(std::move(element));
      const FormulaToken& sep = take();
      if (sep.kind == TokenKind::Comma) continue;
      if (sep.kind == TokenKind::Semicolon) {
        rows.emplace_back();
        continue;
      }
      if (sep.kind == TokenKind::RBrace) break;
      return fail("expected `,`, `;` or `}`, found " + describe_token(sep), pos());
    }
    for (const auto& row : rows)
      if (row.size() != rows.front().size())
        return fail("array rows must have the same length", pos());
    return ArrayNode{std::move(rows)};
  }

  std::vector<FormulaToken> toks_;
  bool localized_;
  std::size_t i_ = 0;
  std::size_t depth_ = 0;
};

// Keeps a Space only between an operand end (Error, Word, Struct, ")") and an operand start
// (Error, Word, Sheet, Func, "("): there it is the intersection operator.
std::vector<FormulaToken> drop_insignificant_space(std::vector<FormulaToken> raw) {
  auto ends_operand = [](TokenKind k) {
    return k == TokenKind::Error || k == TokenKind::Word || k == TokenKind::Struct ||
           k == TokenKind::RParen;
  };
  auto starts_operand = [](TokenKind k) {
    return k == TokenKind::Error || k == TokenKind::Word || k == TokenKind::Sheet ||
           k == TokenKind::Func || k == TokenKind::LParen;
  };
  std::size_t kept = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i].kind == TokenKind::Space) {
      bool keep = kept > 0 && ends_operand(raw[kept - 1].kind) && i + 1 < raw.size() &&
                  starts_operand(raw[i + 1].kind);
      if (!keep) continue;
    }
    if (kept != i) raw[kept] = std::move(raw[i]);
    ++kept;
  }
  raw.resize(kept);
  return raw;
}

// Depth of the finished tree: Unary operands, Paren contents and Apply parts are one level
// deeper; Array elements, Binary operands and Call arguments stay at their node's level.
bool tree_within_depth(const FormulaExpr& root) {
  std::vector<std::pair<const FormulaExpr*, std::size_t>> stack;
  stack.emplace_back(&root, 0);
  while (!stack.empty()) {
    auto [n, d] = stack.back();
    stack.pop_back();
    if (d > kMaxFormulaNesting) return false;
    switch (n->kind()) {
      case ExprKind::Unary:
        stack.emplace_back(n->as<UnaryNode>().operand.get(), d + 1);
        break;
      case ExprKind::Paren:
        stack.emplace_back(n->as<ParenNode>().inner.get(), d + 1);
        break;
      case ExprKind::Apply: {
        const auto& a = n->as<ApplyNode>();
        stack.emplace_back(a.callee.get(), d + 1);
        for (const auto& x : a.args) stack.emplace_back(x.get(), d + 1);
        break;
      }
      case ExprKind::Binary: {
        const auto& b = n->as<BinaryNode>();
        stack.emplace_back(b.left.get(), d);
        stack.emplace_back(b.right.get(), d);
        break;
      }
      case ExprKind::Call:
        for (const auto& x : n->as<CallNode>().args) stack.emplace_back(x.get(), d);
        break;
      case ExprKind::Array:
        for (const auto& row : n->as<ArrayNode>().rows)
          for (const auto& x : row) stack.emplace_back(x.get(), d);
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

std::string normalize_function_name(std::string_view written) {
  std::string name = base::ascii_to_upper(written);
  std::string_view v = name;
  if (v.starts_with("_XLFN._XLWS.")) return name.substr(12);
  if (v.starts_with("_XLFN.") || v.starts_with("_XLWS.")) return name.substr(6);
  if (v.starts_with("_XLUDF.")) return "_xludf." + name.substr(7);
  return name;
}

std::expected<FormulaExpr, FormulaParseError> parse_formula(std::string_view text, bool localized,
                                                            bool allow_union) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  if (text.size() > kMaxFormulaChars && base::utf8_count_chars(text) > kMaxFormulaChars)
    return std::unexpected(FormulaParseError{"formula is longer than 8192 characters", 0});
  auto raw = tokenize_formula(text, localized);
  if (!raw) return std::unexpected(std::move(raw.error()));
  Parser parser(drop_insignificant_space(std::move(*raw)), localized);
  auto tree = parser.run(allow_union);
  if (tree && !tree_within_depth(*tree))
    return std::unexpected(FormulaParseError{"formula is nested too deeply", 0});
  return tree;
}

std::expected<FormulaExpr, FormulaParseError> parse_formula_union(std::string_view text) {
  return parse_formula(text, false, true);
}

std::expected<FormulaExpr, FormulaParseError> parse_formula_plain(std::string_view text) {
  return parse_formula(text, false, false);
}

}  // namespace tabulorix::formula
