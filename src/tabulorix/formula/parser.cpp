// Precedence climbing over the token list, after the white space that is not an intersection
// operator has been dropped:
//   expr    := primary (postfix | binop expr)*        binding strengths in binary_op_strength
//   postfix := "%" | "(" args ")"  (after a Name, Call, Apply or Paren: Apply)
//            | trim expr                               (strength 90, right side read at 91)
//   primary := Number | Text | Bool | Error | ref-or-name | Sheet ref-or-name | Sheet #REF!
//            | Word Struct | Struct | Func args ")" | "-" expr | "+" expr | "@" expr
//            | "(" expr ")" | "{" array "}"
// The recursion is bounded by kMaxFormulaNesting expression levels. Tokens are read as views into
// the text, and nodes are built on the heap once and then passed around as pointers.
#include "tabulorix/formula/parser.h"

#include <cmath>
#include <utility>
#include <vector>

#include "base/decimal.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/detail/lex.h"
#include "tabulorix/formula/names.h"
#include "tabulorix/formula/structured_ref.h"

namespace tabulorix::formula {
namespace {

using detail::LexToken;

// The whole word as one cell reference: an optional "$", 1-3 letters, an optional "$", then at
// most 7 digits, inside the grid.
std::optional<RefCorner> cell_corner(std::string_view w) {
  auto p = base::a1_parse_cell_prefix(w);
  if (!p || !p->rest.empty()) return std::nullopt;
  RefCorner c;
  c.row = p->row;
  c.col = p->col;
  c.row_abs = p->row_absolute;
  c.col_abs = p->col_absolute;
  return c;
}

bool is_complete_cell(std::string_view w) { return cell_corner(w).has_value(); }

// "$"* then 1-3 letters naming a column; returns (index, absolute).
std::optional<std::pair<std::uint32_t, bool>> column_end(std::string_view t) {
  bool abs = false;
  while (!t.empty() && t.front() == '$') {
    abs = true;
    t.remove_prefix(1);
  }
  auto col = base::a1_column_from_letters(t);
  if (!col) return std::nullopt;
  return std::pair{*col, abs};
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

std::optional<BinaryOp> binary_op_of(const LexToken& t, bool allow_union) {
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
  std::string_view s = t.text;
  switch (s[0]) {
    case '+':
      return BinaryOp::Add;
    case '-':
      return BinaryOp::Sub;
    case '*':
      return BinaryOp::Mul;
    case '/':
      return BinaryOp::Div;
    case '^':
      return BinaryOp::Pow;
    case '&':
      return BinaryOp::Concat;
    case '=':
      return BinaryOp::Eq;
    case '<':
      if (s.size() == 1) return BinaryOp::Lt;
      return s[1] == '>' ? BinaryOp::Ne : BinaryOp::Le;
    case '>':
      if (s.size() == 1) return BinaryOp::Gt;
      return BinaryOp::Ge;
    default:
      return std::nullopt;
  }
}

bool is_op(const LexToken& t, std::string_view op) {
  return t.kind == TokenKind::Op && t.text == op;
}

std::string describe(const LexToken& t) { return describe_token(detail::to_formula_token(t)); }

// Every parse function returns the subtree it read, or a null box after recording the failure.
class Parser {
 public:
  Parser(const detail::TokenList& tokens, bool localized) : toks_(tokens), localized_(localized) {}

  ExprBox run(bool allow_union) {
    ExprBox tree = expression(0, allow_union);
    if (!tree) return {};
    if (cur().kind != TokenKind::Eof) return fail("unexpected " + describe(cur()), pos());
    return tree;
  }

  FormulaParseError& error() { return err_; }
  // Nodes made so far; a tree of n nodes is at most n - 1 levels deep.
  std::size_t nodes() const { return nodes_; }

 private:
  const LexToken& cur() const { return toks_[std::min(i_, toks_.size() - 1)]; }
  const LexToken* peek(std::size_t ahead) const {
    return i_ + ahead < toks_.size() ? &toks_[i_ + ahead] : nullptr;
  }
  // Byte offset of the current token; 0 once every token is taken.
  std::size_t pos() const { return i_ < toks_.size() ? toks_[i_].start : 0; }
  const LexToken& take() { return toks_[std::min(i_++, toks_.size() - 1)]; }

  ExprBox fail(std::string message, std::size_t position) {
    err_ = FormulaParseError{std::move(message), position};
    return {};
  }
  ExprBox too_deep() { return fail("formula is nested too deeply", pos()); }

  // Each node is built in place on the heap; subtrees move around as pointers.
  template <class N>
  ExprBox box(N&& n) {
    ++nodes_;
    return ExprBox::adopt(new FormulaExpr(std::forward<N>(n)));
  }
  ExprBox unary(UnaryOp op, ExprBox operand) { return box(UnaryNode{op, std::move(operand)}); }

  // make_binary on boxes: a range of two single cells, the right one without a sheet part,
  // becomes one area reference.
  ExprBox binary(BinaryOp op, ExprBox left, ExprBox right) {
    if (op == BinaryOp::Range) {
      auto* l = left->get_if<RefNode>();
      auto* r = right->get_if<RefNode>();
      if (l && r && l->shape.kind == RefShape::Kind::Cell &&
          r->shape.kind == RefShape::Kind::Cell && r->sheet.kind == RefSheet::Kind::None) {
        l->shape = RefShape::area(l->shape.first, r->shape.first);
        return left;
      }
    }
    return box(BinaryNode{op, std::move(left), std::move(right)});
  }

  ExprBox text_node(const LexToken& t) {
    if (!t.escaped) return box(TextNode{base::SharedText(t.text)});
    return box(TextNode{base::SharedText(detail::undouble(t.text, '"'))});
  }

  ExprBox expression(int min_strength, bool allow_union) {
    if (++depth_ > kMaxFormulaNesting) return too_deep();
    ExprBox left = primary(allow_union);
    if (!left) return {};
    std::size_t postfix = 0;
    for (;;) {
      const LexToken& t = cur();
      if (is_op(t, "%")) {
        if (min_strength > 70) break;
        if (depth_ + postfix + 1 > kMaxFormulaNesting) return too_deep();
        take();
        ++postfix;
        left = unary(UnaryOp::Percent, std::move(left));
        continue;
      }
      if (t.kind == TokenKind::LParen && (left->is<NameNode>() || left->is<CallNode>() ||
                                          left->is<ApplyNode>() || left->is<ParenNode>())) {
        if (depth_ + postfix + 1 > kMaxFormulaNesting) return too_deep();
        take();
        std::vector<ExprBox> args;
        if (!arguments(args)) return {};
        ++postfix;
        left = box(ApplyNode{std::move(left), std::move(args)});
        continue;
      }
      if (t.kind == TokenKind::Trim) {
        if (min_strength > 90) break;
        UnaryOp op = *trim_op(take().trim);
        ExprBox right = expression(91, allow_union);
        if (!right) return {};
        left = unary(op, binary(BinaryOp::Range, std::move(left), std::move(right)));
        continue;
      }
      auto op = binary_op_of(t, allow_union);
      if (!op) break;
      int strength = binary_op_strength(*op);
      if (strength < min_strength) break;
      take();
      ExprBox right = expression(strength + 1, allow_union);
      if (!right) return {};
      left = binary(*op, std::move(left), std::move(right));
    }
    --depth_;
    return left;
  }

  ExprBox primary(bool allow_union) {
    const LexToken& t = take();
    switch (t.kind) {
      case TokenKind::Number:
        return box(NumberNode{t.number});
      case TokenKind::Text:
        return text_node(t);
      case TokenKind::Bool:
        return box(BoolNode{t.boolean});
      case TokenKind::Error:
        return box(ErrorNode{t.error});
      case TokenKind::Word: {
        if (cur().kind == TokenKind::Struct && !is_complete_cell(t.text)) {
          const LexToken& s = take();
          auto node = parse_structured_ref(t.text, s.text);
          if (!node) return fail(std::move(node.error()), s.start);
          return box(std::move(*node));
        }
        return ref_or_name(t.text, RefSheet::none());
      }
      case TokenKind::Sheet: {
        const LexToken& n = take();
        if (n.kind == TokenKind::Error && n.error == core::ErrorKind::Ref)
          return box(ErrorNode{core::ErrorKind::Ref});
        if (n.kind == TokenKind::Word) {
          RefSheet sheet = t.has_last
                               ? RefSheet::range(detail::token_text(t), detail::token_last(t))
                               : RefSheet::one(detail::token_text(t));
          return ref_or_name(n.text, std::move(sheet));
        }
        return fail("expected a reference after the sheet name, found " + describe(n), pos());
      }
      case TokenKind::Func:
        return call(t.text);
      case TokenKind::Struct: {
        auto node = parse_structured_ref(std::nullopt, t.text);
        if (!node) return fail(std::move(node.error()), pos());
        return box(std::move(*node));
      }
      case TokenKind::Op: {
        if (t.text == "-" || t.text == "+") {
          UnaryOp op = t.text == "-" ? UnaryOp::Neg : UnaryOp::Plus;
          ExprBox operand = expression(60, allow_union);
          if (!operand) return {};
          return unary(op, std::move(operand));
        }
        if (t.text == "@") {
          ExprBox operand = expression(95, allow_union);
          if (!operand) return {};
          return unary(UnaryOp::ImplicitIntersect, std::move(operand));
        }
        return fail("unexpected " + describe(t), pos());
      }
      case TokenKind::LParen: {
        ExprBox inner = expression(0, true);
        if (!inner) return {};
        if (cur().kind != TokenKind::RParen)
          return fail("expected `)`, found " + describe(cur()), pos());
        take();
        return box(ParenNode{std::move(inner)});
      }
      case TokenKind::LBrace:
        return array();
      default:
        return fail("unexpected " + describe(t), pos());
    }
  }

  // The text a token after ":" or a trim operator offers as the far end of a row or column span;
  // `buf` holds it when it is made here.
  static std::optional<std::string_view> span_end_text(const LexToken& t, std::string& buf) {
    if (t.kind == TokenKind::Word) return t.text;
    if (t.kind == TokenKind::Number && t.number >= 1 && t.number == std::floor(t.number) &&
        t.number <= static_cast<double>(core::kGridRows)) {
      buf = base::format_unsigned(static_cast<std::uint64_t>(t.number));
      return std::string_view(buf);
    }
    return std::nullopt;
  }

  ExprBox ref_or_name(std::string_view w, RefSheet sheet) {
    const LexToken& c = cur();
    std::optional<UnaryOp> trim;
    bool spans = c.kind == TokenKind::Colon;
    if (c.kind == TokenKind::Trim) {
      spans = true;
      trim = trim_op(c.trim);
    }
    auto wrap = [&](ExprBox ref) { return trim ? unary(*trim, std::move(ref)) : std::move(ref); };
    const LexToken* far = spans ? peek(1) : nullptr;
    if (auto corner = cell_corner(w)) {
      if (far && far->kind == TokenKind::Word) {
        if (auto second = cell_corner(far->text)) {
          i_ += 2;
          return wrap(box(RefNode{std::move(sheet), RefShape::area(*corner, *second)}));
        }
      }
      ExprBox ref = box(RefNode{std::move(sheet), RefShape::cell(*corner)});
      if (is_op(cur(), "#")) {
        take();
        return unary(UnaryOp::Spill, std::move(ref));
      }
      return ref;
    }
    if (far) {
      std::string buf;
      if (auto far_text = span_end_text(*far, buf)) {
        auto c1 = column_end(w);
        auto c2 = c1 ? column_end(*far_text) : std::nullopt;
        if (c1 && c2) {
          i_ += 2;
          return wrap(box(RefNode{
              std::move(sheet), RefShape::columns(c1->first, c1->second, c2->first, c2->second)}));
        }
        auto r1 = row_end(w);
        auto r2 = r1 ? row_end(*far_text) : std::nullopt;
        if (r1 && r2) {
          i_ += 2;
          return wrap(box(RefNode{std::move(sheet),
                                  RefShape::rows(r1->first, r1->second, r2->first, r2->second)}));
        }
      }
    }
    switch (sheet.kind) {
      case RefSheet::Kind::One: {
        std::string name = std::move(sheet.first);
        name.push_back('!');
        name += w;
        return box(NameNode{std::move(name)});
      }
      case RefSheet::Kind::Range:
        return fail("invalid 3-D reference", pos());
      case RefSheet::Kind::None:
        break;
    }
    if (!w.empty() && base::ascii_is_digit(w.front()))
      return fail("unexpected `" + std::string(w) + "`", pos());
    // "_xleta." alone stays a name: an empty name would print as nothing.
    if (w.size() > 7 && base::ascii_eq_ignore_case(w.substr(0, 7), "_xleta."))
      return box(NameNode{base::ascii_to_upper(w.substr(7))});
    return box(NameNode{std::string(w)});
  }

  // Reads the arguments after "(" through ")" into `args`; false after a failure.
  bool arguments(std::vector<ExprBox>& args) {
    if (cur().kind == TokenKind::RParen) {
      take();
      return true;
    }
    args.reserve(4);
    for (;;) {
      if (cur().kind == TokenKind::RParen || cur().kind == TokenKind::Comma) {
        args.push_back(box(MissingNode{}));
      } else {
        ExprBox arg = expression(0, false);
        if (!arg) return false;
        args.push_back(std::move(arg));
      }
      const LexToken& t = take();
      if (t.kind == TokenKind::Comma) continue;
      if (t.kind == TokenKind::RParen) {
        if (args.size() > kMaxFormulaArguments) {
          fail("too many arguments", pos());
          return false;
        }
        return true;
      }
      fail("expected `,` or `)`, found " + describe(t), pos());
      return false;
    }
  }

  ExprBox call(std::string_view written) {
    std::string name = normalize_function_name(written);
    std::vector<ExprBox> args;
    if (!arguments(args)) return {};
    if (args.size() == 1) {
      if (name == "SINGLE") {
        ExprBox operand = std::move(args[0]);
        if (operand->is<BinaryNode>()) {
          operand = box(ParenNode{std::move(operand)});
        } else if (auto* u = operand->get_if<UnaryNode>();
                   u &&
                   (u->op == UnaryOp::Neg || u->op == UnaryOp::Plus || u->op == UnaryOp::Percent)) {
          operand = box(ParenNode{std::move(operand)});
        }
        return unary(UnaryOp::ImplicitIntersect, std::move(operand));
      }
      if (name == "_TRO_LEADING") return unary(UnaryOp::TrimLeading, std::move(args[0]));
      if (name == "_TRO_TRAILING") return unary(UnaryOp::TrimTrailing, std::move(args[0]));
      if (name == "_TRO_ALL") return unary(UnaryOp::TrimAll, std::move(args[0]));
      if (name == "ANCHORARRAY") {
        auto* r = args[0]->get_if<RefNode>();
        if (r && r->shape.kind == RefShape::Kind::Cell)
          return unary(UnaryOp::Spill, std::move(args[0]));
      }
    }
    return box(CallNode{std::move(name), std::move(args)});
  }

  ExprBox array() {
    std::vector<std::vector<ExprBox>> rows(1);
    for (;;) {
      const LexToken& t = take();
      ExprBox element;
      switch (t.kind) {
        case TokenKind::Number:
          element = box(NumberNode{t.number});
          break;
        case TokenKind::Text:
          element = text_node(t);
          break;
        case TokenKind::Bool:
          element = box(BoolNode{t.boolean});
          break;
        case TokenKind::Error:
          element = box(ErrorNode{t.error});
          break;
        case TokenKind::Op:
          if (t.text == "+" || t.text == "-") {
            const LexToken& n = take();
            if (n.kind != TokenKind::Number)
              return fail("expected a number in array, found " + describe(n), pos());
            element = box(NumberNode{t.text == "-" ? -n.number : n.number});
            break;
          }
          return fail("array constants may only contain constants, found " + describe(t), pos());
        case TokenKind::Word:
          if (localized_) {
            std::uint8_t b = parse_bool_literal(t.text);
            if (b != 2) {
              element = box(BoolNode{b == 1});
              break;
            }
          }
          return fail("array constants may only contain constants, found " + describe(t), pos());
        default:
          return fail("array constants may only contain constants, found " + describe(t), pos());
      }
      // Rows after the first are as long as the first one when the array is valid.
      if (rows.back().empty()) rows.back().reserve(rows.size() > 1 ? rows.front().size() : 4);
      rows.back().push_back(std::move(element));
      const LexToken& sep = take();
      if (sep.kind == TokenKind::Comma) continue;
      if (sep.kind == TokenKind::Semicolon) {
        rows.emplace_back();
        continue;
      }
      if (sep.kind == TokenKind::RBrace) break;
      return fail("expected `,`, `;` or `}`, found " + describe(sep), pos());
    }
    for (const auto& row : rows)
      if (row.size() != rows.front().size())
        return fail("array rows must have the same length", pos());
    return box(ArrayNode{std::move(rows)});
  }

  const detail::TokenList& toks_;
  bool localized_;
  std::size_t i_ = 0;
  std::size_t depth_ = 0;
  std::size_t nodes_ = 0;
  FormulaParseError err_;
};

// Keeps a Space only between an operand end (Error, Word, Struct, ")") and an operand start
// (Error, Word, Sheet, Func, "("): there it is the intersection operator.
void drop_insignificant_space(detail::TokenList& raw) {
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
    if (kept != i) raw[kept] = raw[i];
    ++kept;
  }
  raw.shrink_to(kept);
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
  auto has_prefix = [&](std::string_view p) {
    return written.size() >= p.size() && base::ascii_eq_ignore_case(written.substr(0, p.size()), p);
  };
  std::string_view keep;
  std::string name;
  if (has_prefix("_XLFN._XLWS.")) {
    keep = written.substr(12);
  } else if (has_prefix("_XLFN.") || has_prefix("_XLWS.")) {
    keep = written.substr(6);
  } else if (has_prefix("_XLUDF.")) {
    name = "_xludf.";
    keep = written.substr(7);
  } else {
    keep = written;
  }
  name.reserve(name.size() + keep.size());
  for (char c : keep) name.push_back(base::ascii_upper(c));
  return name;
}

std::expected<FormulaExpr, FormulaParseError> parse_formula(std::string_view text, bool localized,
                                                            bool allow_union) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  if (text.size() > kMaxFormulaChars && base::utf8_count_chars(text) > kMaxFormulaChars)
    return std::unexpected(FormulaParseError{"formula is longer than 8192 characters", 0});
  detail::TokenList tokens;
  if (auto err = detail::lex_formula(text, localized, tokens))
    return std::unexpected(std::move(*err));
  drop_insignificant_space(tokens);
  Parser parser(tokens, localized);
  ExprBox tree = parser.run(allow_union);
  if (!tree) return std::unexpected(std::move(parser.error()));
  if (parser.nodes() > kMaxFormulaNesting && !tree_within_depth(*tree))
    return std::unexpected(FormulaParseError{"formula is nested too deeply", 0});
  return std::move(*tree);
}

std::expected<FormulaExpr, FormulaParseError> parse_formula_union(std::string_view text) {
  return parse_formula(text, false, true);
}

std::expected<FormulaExpr, FormulaParseError> parse_formula_plain(std::string_view text) {
  return parse_formula(text, false, false);
}

}  // namespace tabulorix::formula
