#include "tabulorix/formula/printer.h"

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "base/a1.h"
#include "base/debug_text.h"
#include "base/decimal.h"
#include "base/saturating.h"
#include "base/unicode.h"
#include "tabulorix/core/general_text.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/detail/lex.h"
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

bool is_trim(UnaryOp op) {
  return op == UnaryOp::TrimLeading || op == UnaryOp::TrimTrailing || op == UnaryOp::TrimAll;
}

bool is_whole_number_text(double x) {
  std::string t;
  append_number(t, x);
  return t.find_first_not_of("0123456789") == std::string::npos;
}

// Whether a "." written right after `n` stays apart from it. The lexer joins a "." to a word
// before it unless the word looks like a reference part, and to the digits of a whole number.
// Walks down the right edge of the printed text; conservative where the form is not obvious.
bool ends_apart_from_dot(const FormulaExpr* n) {
  for (;;) {
    switch (n->kind()) {
      case ExprKind::Binary:
        n = n->as<BinaryNode>().right.get();
        continue;
      case ExprKind::Unary: {
        const auto& u = n->as<UnaryNode>();
        if (u.op == UnaryOp::Percent || u.op == UnaryOp::Spill) return true;
        if (is_trim(u.op)) {
          if (auto* r = u.operand->get_if<RefNode>()) return r->shape.kind != RefShape::Kind::Rows;
          if (!u.operand->is<BinaryNode>() && !u.operand->is<ErrorNode>()) return true;
        }
        n = u.operand.get();
        continue;
      }
      case ExprKind::Ref:
        return n->as<RefNode>().shape.kind != RefShape::Kind::Rows;
      case ExprKind::Name: {
        std::string_view name = n->as<NameNode>().name;
        std::size_t bang = name.rfind('!');
        return detail::looks_like_ref_part(bang == std::string_view::npos ? name
                                                                          : name.substr(bang + 1));
      }
      case ExprKind::Number:
        return !is_whole_number_text(n->as<NumberNode>().value);
      case ExprKind::Bool:
      case ExprKind::Missing:
        return false;
      default:
        return true;
    }
  }
}

// Whether the text printed for `n` starts with "$", an ASCII letter or digit and no sheet
// prefix: the lexer reads ":." and ".:." as trim operators only before such a character, and a
// word before ":" takes a following "name!" as a sheet range.
bool starts_as_reference_part(const FormulaExpr* n) {
  auto word_start = [](std::string_view t) {
    return !t.empty() && (t[0] == '$' || base::ascii_is_alpha(t[0]) || base::ascii_is_digit(t[0]));
  };
  for (;;) {
    switch (n->kind()) {
      case ExprKind::Binary:
        n = n->as<BinaryNode>().left.get();
        continue;
      case ExprKind::Apply:
        n = n->as<ApplyNode>().callee.get();
        continue;
      case ExprKind::Unary: {
        const auto& u = n->as<UnaryNode>();
        if (u.op != UnaryOp::Percent && u.op != UnaryOp::Spill) return false;
        n = u.operand.get();
        continue;
      }
      case ExprKind::Ref:
        return n->as<RefNode>().sheet.kind == RefSheet::Kind::None;
      case ExprKind::Name: {
        std::string_view name = n->as<NameNode>().name;
        return word_start(name) && name.find('!') == std::string_view::npos;
      }
      case ExprKind::Number:
        return !std::signbit(n->as<NumberNode>().value);
      case ExprKind::Bool:
        return true;
      case ExprKind::Call:
        return base::ascii_is_alpha(n->as<CallNode>().name.empty() ? '_'
                                                                   : n->as<CallNode>().name[0]);
      case ExprKind::StructRef:
        return word_start(n->as<StructRefNode>().table);
      default:
        return false;
    }
  }
}

// The node whose text comes last (first) in the text printed for `n`.
const FormulaExpr* right_edge(const FormulaExpr* n) {
  for (;;) {
    if (auto* b = n->get_if<BinaryNode>()) {
      n = b->right.get();
    } else if (auto* u = n->get_if<UnaryNode>();
               u && (u->op == UnaryOp::Neg || u->op == UnaryOp::Plus ||
                     u->op == UnaryOp::ImplicitIntersect || is_trim(u->op))) {
      n = u->operand.get();
    } else {
      return n;
    }
  }
}
const FormulaExpr* left_edge(const FormulaExpr* n) {
  for (;;) {
    if (auto* b = n->get_if<BinaryNode>()) {
      n = b->left.get();
    } else if (auto* a = n->get_if<ApplyNode>()) {
      n = a->callee.get();
    } else if (auto* u = n->get_if<UnaryNode>();
               u && (u->op == UnaryOp::Percent || u->op == UnaryOp::Spill)) {
      n = u->operand.get();
    } else {
      return n;
    }
  }
}

bool is_cell(const FormulaExpr* n) {
  auto* r = n->get_if<RefNode>();
  return r && r->shape.kind == RefShape::Kind::Cell;
}

// A cell written right before ":" and a cell right after it read back as one area, so a right
// end that begins with a cell (such as B2#, or B2:C3 after @A1) must not follow a cell directly.
bool right_end_merges(const FormulaExpr& left, const FormulaExpr& right) {
  if (!is_cell(right_edge(&left))) return false;
  auto* first = left_edge(&right)->get_if<RefNode>();
  return first && first->sheet.kind == RefSheet::Kind::None &&
         (first->shape.kind == RefShape::Kind::Cell || first->shape.kind == RefShape::Kind::Area);
}

// The intersection's space survives reading only between an operand's end (a word, an error,
// a structured reference or ")") and an operand's start (a word, an error, a sheet, a function
// or "(").
bool ends_as_operand(const FormulaExpr* n) {
  for (;;) {
    switch (n->kind()) {
      case ExprKind::Binary:
        n = n->as<BinaryNode>().right.get();
        continue;
      case ExprKind::Unary: {
        const auto& u = n->as<UnaryNode>();
        if (u.op == UnaryOp::Percent) return false;
        if (u.op == UnaryOp::Spill) return u.operand->is<ErrorNode>();
        if (is_trim(u.op) && !u.operand->is<BinaryNode>() && !u.operand->is<RefNode>()) return true;
        n = u.operand.get();
        continue;
      }
      case ExprKind::Ref:
        // Whole rows end in a number.
        return n->as<RefNode>().shape.kind != RefShape::Kind::Rows;
      case ExprKind::Name:
      case ExprKind::Error:
      case ExprKind::StructRef:
      case ExprKind::Call:
      case ExprKind::Apply:
      case ExprKind::Paren:
        return true;
      default:
        return false;
    }
  }
}
bool starts_as_operand(const FormulaExpr* n) {
  for (;;) {
    switch (n->kind()) {
      case ExprKind::Binary:
        n = n->as<BinaryNode>().left.get();
        continue;
      case ExprKind::Apply:
        n = n->as<ApplyNode>().callee.get();
        continue;
      case ExprKind::Unary: {
        const auto& u = n->as<UnaryNode>();
        if (u.op == UnaryOp::Neg || u.op == UnaryOp::Plus || u.op == UnaryOp::ImplicitIntersect)
          return false;
        if (is_trim(u.op) && !u.operand->is<BinaryNode>()) return true;
        n = u.operand.get();
        continue;
      }
      case ExprKind::Ref:
      case ExprKind::Name:
      case ExprKind::Error:
      case ExprKind::Call:
      case ExprKind::Paren:
        return true;
      case ExprKind::StructRef:
        return !n->as<StructRefNode>().table.empty();
      default:
        return false;
    }
  }
}

// Whether `t` can end a span of whole columns (`rows` false) or whole rows: "$"s, then column
// letters or a row number.
bool span_end(std::string_view t, bool rows) {
  while (!t.empty() && t.front() == '$') t.remove_prefix(1);
  if (!rows) return base::a1_column_from_letters(t).has_value();
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.size() > 7) return false;
  std::uint32_t n = 0;
  for (char c : t) {
    if (!base::ascii_is_digit(c)) return false;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return n >= 1 && n <= core::kGridRows;
}

// The word the text printed for `n` begins with, when it begins with one the reader could take
// as the far end of a column or row span.
std::string leading_word(const FormulaExpr& n, const RefStyle& st) {
  const FormulaExpr* first = left_edge(&n);
  switch (first->kind()) {
    case ExprKind::Name: {
      std::string_view name = first->as<NameNode>().name;
      return name.find('!') == std::string_view::npos ? std::string(name) : std::string();
    }
    case ExprKind::StructRef:
      return first->as<StructRefNode>().table;
    case ExprKind::Number: {
      std::string t;
      append_number(t, first->as<NumberNode>().value);
      return t;
    }
    case ExprKind::Ref: {
      const auto& r = first->as<RefNode>();
      if (r.sheet.kind != RefSheet::Kind::None) return {};
      std::string t;
      print_reference(t, r, st);
      return t.substr(0, t.find(':'));
    }
    default:
      return {};
  }
}

// A name right before ":" reads back as the start of a column or row span when the word after
// the ":" can end the same kind of span ("X:T[]" would read as the columns X:T).
bool name_makes_span(const FormulaExpr& left, const FormulaExpr& right, const RefStyle& st) {
  const FormulaExpr* last = right_edge(&left);
  auto* name = last->get_if<NameNode>();
  if (!name) return false;
  // After a sheet prefix the word is what follows the last "!".
  std::string_view word = name->name;
  if (std::size_t bang = word.rfind('!'); bang != std::string_view::npos)
    word = word.substr(bang + 1);
  if (!detail::looks_like_ref_part(word)) return false;
  std::string far = leading_word(right, st);
  return (span_end(word, false) && span_end(far, false)) ||
         (span_end(word, true) && span_end(far, true));
}

// A word right before ":" takes a sheet name written after the ":" into a range of sheets
// ("A1:Sheet2!B2"), except for the same sheet on both sides.
bool sheet_joins_left(const FormulaExpr& left, const FormulaExpr& right) {
  const FormulaExpr* last = right_edge(&left);
  if (!last->is<RefNode>() && !last->is<NameNode>() && !last->is<BoolNode>()) return false;
  const FormulaExpr* first = left_edge(&right);
  if (auto* n = first->get_if<NameNode>()) return n->name.find('!') != std::string::npos;
  auto* r = first->get_if<RefNode>();
  if (!r || r->sheet.kind == RefSheet::Kind::None) return false;
  if (r->sheet.kind == RefSheet::Kind::One && core::sheet_name_needs_quotes(r->sheet.first))
    return false;
  // The exception holds for a word right after its own sheet prefix: a single cell.
  auto* l = last->get_if<RefNode>();
  return !(l && l->shape.kind == RefShape::Kind::Cell && l->sheet.kind == RefSheet::Kind::One &&
           r->sheet.kind == RefSheet::Kind::One &&
           base::ascii_eq_ignore_case(l->sheet.first, r->sheet.first));
}

// Whether the text of `n` ends inside the operand of a prefix "-" or "+", which reads on through
// every operator at least as strong as "%" (so "-a" before ":b" reads as -(a:b)).
bool ends_in_sign_operand(const FormulaExpr* n) {
  for (;;) {
    if (auto* b = n->get_if<BinaryNode>()) {
      n = b->right.get();
      continue;
    }
    auto* u = n->get_if<UnaryNode>();
    if (!u) return false;
    if (u->op == UnaryOp::Neg || u->op == UnaryOp::Plus) return true;
    if (u->op == UnaryOp::Percent || u->op == UnaryOp::Spill) return false;
    if (is_trim(u->op) && !u->operand->is<BinaryNode>()) return false;
    n = u->operand.get();
  }
}

// Left ends of ":" that would read back as part of a reference or a longer word.
bool range_left_needs_parens(const FormulaExpr& left) {
  if (ends_in_sign_operand(&left)) return true;
  const FormulaExpr& n = *right_edge(&left);
  switch (n.kind()) {
    case ExprKind::Number:
      return is_whole_number_text(n.as<NumberNode>().value);
    case ExprKind::Bool:
      return true;
    case ExprKind::Name:
      return n.as<NameNode>().name.ends_with('.');
    default:
      return false;
  }
}

// How a node is read back where it stands. kTight: above the range operator's strength (the
// right end of a range, the operand of "@"), where a trim operator must not stand between range
// ends. kInArgs: inside an argument list, where a "," at this level would split the argument.
enum : std::uint8_t { kTight = 1, kInArgs = 2 };

// One step of the explicit print stack: a node to print, or literal text to write.
struct Task {
  const FormulaExpr* node;
  std::string_view text;
  std::uint8_t flags = 0;
};

class Printer {
 public:
  Printer(std::string& out, const RefStyle& style) : out_(out), style_(style) {}

  void run(const FormulaExpr& root) {
    pending_ = &root;
    for (;;) {
      if (const FormulaExpr* n = std::exchange(pending_, nullptr)) {
        node(*n, std::exchange(pending_flags_, 0));
        continue;
      }
      if (stack_.empty()) return;
      Task t = stack_.pop();
      if (t.node) {
        node(*t.node, t.flags);
      } else {
        out_ += t.text;
      }
    }
  }

 private:
  // The top of the stack, when it is a node, is held in `pending_`: most pushed nodes are
  // printed right away, and keeping them out of memory saves a store and a reload each.
  void flush_pending() {
    if (pending_)
      stack_.push({std::exchange(pending_, nullptr), {}, std::exchange(pending_flags_, 0)});
  }
  void lit(std::string_view s) {
    flush_pending();
    stack_.push({nullptr, s});
  }
  // Children are pushed well before they are printed; fetching them now hides the cache misses
  // of trees spread over the heap.
  // An operand of the node being printed: it is read back in the same argument list, if any.
  void sub(const FormulaExpr& n, std::uint8_t flags = 0) {
    __builtin_prefetch(&n);
    flush_pending();
    pending_ = &n;
    pending_flags_ = static_cast<std::uint8_t>(flags | (flags_ & kInArgs));
  }
  // A node inside brackets of its own: parentheses, braces or a call's argument list.
  void enclosed(const FormulaExpr& n) {
    sub(n);
    pending_flags_ = 0;
  }

  // One end of a range; constants that would read back as part of a reference are wrapped.
  void range_end(const FormulaExpr& n, bool left, bool parens) {
    if (parens) {
      wrapped(n, true);
      return;
    }
    sub(n, left ? 0 : kTight);
  }

  void wrapped(const FormulaExpr& n, bool parens) {
    if (!parens) {
      sub(n);
      return;
    }
    lit(")");
    enclosed(n);
    lit("(");
  }

  // "l:r" with the range's own rules for its ends.
  void range(const BinaryNode& b, std::string_view op) {
    range_end(*b.right, false, right_needs_parens(b));
    lit(op);
    range_end(*b.left, true, left_needs_parens(b));
  }
  bool left_needs_parens(const BinaryNode& b) const {
    return range_left_needs_parens(*b.left) || name_makes_span(*b.left, *b.right, style_);
  }
  bool right_needs_parens(const BinaryNode& b) const {
    return right_end_merges(*b.left, *b.right) || sheet_joins_left(*b.left, *b.right);
  }
  // A trim operator between the ends of `b` reads back only between an end that keeps a "."
  // apart and one that starts like a reference.
  bool infix_trim_reads_back(const BinaryNode& b) const {
    return (left_needs_parens(b) || ends_apart_from_dot(b.left.get())) && !right_needs_parens(b) &&
           starts_as_reference_part(b.right.get());
  }

  // Pushes "open arg1 sep arg2 ... close" in reverse so that it prints in order.
  void list(std::string_view open, const std::vector<ExprBox>& items, std::string_view close) {
    lit(close);
    for (std::size_t i = items.size(); i-- > 0;) {
      enclosed(*items[i]);
      if (i > 0) lit(",");
    }
    lit(open);
  }

  void node(const FormulaExpr& n, std::uint8_t flags) {
    flags_ = flags;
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
            enclosed(*rows[r][c]);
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
        unary(n.as<UnaryNode>(), flags & kTight);
        return;
      case ExprKind::Binary: {
        const auto& b = n.as<BinaryNode>();
        if (b.op == BinaryOp::Union && (flags & kInArgs)) {
          wrapped(n, true);
          return;
        }
        if (b.op == BinaryOp::Range) {
          range(b, ":");
          return;
        }
        if (b.op == BinaryOp::Intersect) {
          wrapped(*b.right, !starts_as_operand(b.right.get()));
          lit(" ");
          wrapped(*b.left, !ends_as_operand(b.left.get()) || ends_in_sign_operand(b.left.get()));
          return;
        }
        if (b.op == BinaryOp::Union) {
          sub(*b.right);
          lit(",");
          wrapped(*b.left, ends_in_sign_operand(b.left.get()));
          return;
        }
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
        enclosed(*n.as<ParenNode>().inner);
        out_.push_back('(');
        return;
    }
  }

  void unary(const UnaryNode& u, bool tight) {
    const FormulaExpr& operand = *u.operand;
    switch (u.op) {
      case UnaryOp::Neg:
      case UnaryOp::Plus:
        out_ += unary_op_text(u.op);
        sub(operand);
        return;
      case UnaryOp::ImplicitIntersect:
        out_ += unary_op_text(u.op);
        sub(operand, kTight);
        return;
      case UnaryOp::Percent:
        lit("%");
        wrapped(operand, ends_in_sign_operand(&operand));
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
    static constexpr std::string_view kFunction[] = {"_xlfn._TRO_LEADING(", "_xlfn._TRO_TRAILING(",
                                                     "_xlfn._TRO_ALL("};
    auto* r = operand.get_if<RefNode>();
    auto* b = operand.get_if<BinaryNode>();
    if (b && b->op != BinaryOp::Range) b = nullptr;
    if (r && r->shape.kind == RefShape::Kind::Cell) r = nullptr;
    // Written between range ends, a trim operator would bind differently where the reader takes
    // the right end alone, and some ends would run into it; the function form reads back the same.
    if ((r || b) && (tight || (b && !infix_trim_reads_back(*b)))) {
      lit(")");
      flags_ = kInArgs;
      if (b) {
        range(*b, ":");
      } else {
        sub(operand);
      }
      out_ += kFunction[static_cast<std::size_t>(u.op)];
      return;
    }
    if (r) {
      print_reference(out_, *r, style_, t);
      return;
    }
    if (b) {
      range(*b, t);
      return;
    }
    static constexpr std::string_view kTail[] = {",1,1)", ",2,2)", ",3,3)"};
    lit(kTail[static_cast<std::size_t>(u.op)]);
    flags_ = kInArgs;
    sub(operand);
    out_ += "TRIMRANGE(";
  }

  std::string& out_;
  const RefStyle& style_;
  detail::SmallStack<Task, 64> stack_;
  const FormulaExpr* pending_ = nullptr;
  std::uint8_t pending_flags_ = 0;
  // The flags of the node being printed.
  std::uint8_t flags_ = 0;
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
