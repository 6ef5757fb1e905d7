#pragma once
// FormulaExpr: the syntax tree of a formula, shared by the evaluator, recalculation, the printer,
// the reference rewrites and the file writers. A node owns its children through ExprBox. Every
// operation on trees (destruction included) walks them with explicit stacks, so a tree of any
// shape can be dropped, printed, copied, compared and rewritten without exhausting the stack.
// Trees are move-only values; copy one with clone_formula_tree, share one with base::Arc.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/shared_text.h"
#include "tabulorix/core/value.h"

namespace tabulorix::formula {

struct FormulaExpr;

// Owning pointer to one node; its destructor frees the whole subtree without recursion.
class ExprBox {
 public:
  ExprBox() noexcept = default;
  explicit ExprBox(FormulaExpr&& node);
  ExprBox(ExprBox&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ExprBox& operator=(ExprBox&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ExprBox(const ExprBox&) = delete;
  ExprBox& operator=(const ExprBox&) = delete;
  ~ExprBox() { reset(); }

  // Empty boxes (most of them are moved-from) are common enough to test here, inline.
  void reset() noexcept {
    if (p_) free_tree();
  }
  FormulaExpr* release() noexcept { return std::exchange(p_, nullptr); }
  static ExprBox adopt(FormulaExpr* p) noexcept {
    ExprBox b;
    b.p_ = p;
    return b;
  }

  FormulaExpr* get() const noexcept { return p_; }
  FormulaExpr& operator*() const noexcept { return *p_; }
  FormulaExpr* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  void free_tree() noexcept;

  FormulaExpr* p_ = nullptr;
};

// Binary operators in code order; see binary_op_text and binary_op_strength.
enum class BinaryOp : std::uint8_t {
  Add,
  Sub,
  Mul,
  Div,
  Pow,
  Concat,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Range,
  Union,
  Intersect,
};
// Unary operators in code order; see unary_op_text.
enum class UnaryOp : std::uint8_t {
  TrimLeading,
  TrimTrailing,
  TrimAll,
  Neg,
  Plus,
  Percent,
  ImplicitIntersect,
  Spill,
};

std::string_view binary_op_text(BinaryOp op) noexcept;
// Binding strength used by the parser (higher binds tighter).
int binary_op_strength(BinaryOp op) noexcept;
std::string_view unary_op_text(UnaryOp op) noexcept;

// The sheet part of a reference: none (the formula's own sheet), one sheet, or a range of sheets.
// Names are held unquoted; `last` is used only by Range.
struct RefSheet {
  enum class Kind : std::uint8_t { None, One, Range };
  Kind kind = Kind::None;
  std::string first;
  std::string last;

  static RefSheet none() { return {}; }
  static RefSheet one(std::string name) { return {Kind::One, std::move(name), {}}; }
  static RefSheet range(std::string first, std::string last) {
    return {Kind::Range, std::move(first), std::move(last)};
  }
  friend bool operator==(const RefSheet& a, const RefSheet& b) noexcept;
};

// One corner of a reference: zero-based row and column with their "$" flags.
struct RefCorner {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool row_abs = false;
  bool col_abs = false;
  friend bool operator==(const RefCorner&, const RefCorner&) = default;
};

// The shape of a reference. Cell uses `first` only; Area both corners in the order written;
// Rows uses the row fields of both corners (first and last row); Columns the column fields.
// Fields a shape does not use are kept zero by every producer in this library and are ignored
// by equality.
struct RefShape {
  enum class Kind : std::uint8_t { Cell, Area, Rows, Columns };
  Kind kind = Kind::Cell;
  RefCorner first;
  RefCorner second;

  static RefShape cell(RefCorner c) { return {Kind::Cell, c, {}}; }
  static RefShape area(RefCorner a, RefCorner b) { return {Kind::Area, a, b}; }
  static RefShape rows(std::uint32_t r1, bool abs1, std::uint32_t r2, bool abs2) {
    return {Kind::Rows, {r1, 0, abs1, false}, {r2, 0, abs2, false}};
  }
  static RefShape columns(std::uint32_t c1, bool abs1, std::uint32_t c2, bool abs2) {
    return {Kind::Columns, {0, c1, false, abs1}, {0, c2, false, abs2}};
  }
  friend bool operator==(const RefShape& a, const RefShape& b) noexcept;
};

// Item specifiers of a structured reference, in code order.
enum class StructItem : std::uint8_t { All, Data, Headers, Totals, ThisRow };

struct NumberNode {
  double value = 0;
};
struct TextNode {
  base::SharedText text;
};
struct BoolNode {
  bool value = false;
};
struct ErrorNode {
  core::ErrorKind kind = core::ErrorKind::Ref;
};
// Rows of elements; the parser makes every row the same, non-zero length.
struct ArrayNode {
  std::vector<std::vector<ExprBox>> rows;
};
struct RefNode {
  RefSheet sheet;
  RefShape shape;
  friend bool operator==(const RefNode&, const RefNode&) = default;
};
// A name as written; after a one-sheet prefix it holds "Sheet!Name" with the sheet unquoted.
struct NameNode {
  std::string name;
};
// Column names are held unescaped; `last_column` is only present with `first_column`.
struct StructRefNode {
  std::string table;  // empty when written without a table name
  std::vector<StructItem> items;
  std::optional<std::string> first_column;
  std::optional<std::string> last_column;
  friend bool operator==(const StructRefNode&, const StructRefNode&) = default;
};
struct UnaryNode {
  UnaryOp op = UnaryOp::Neg;
  ExprBox operand;
};
struct BinaryNode {
  BinaryOp op = BinaryOp::Add;
  ExprBox left;
  ExprBox right;
};
// The name is normalised (normalize_function_name).
struct CallNode {
  std::string name;
  std::vector<ExprBox> args;
};
// A call of a computed callee, such as LAMBDA(x,x+1)(2).
struct ApplyNode {
  ExprBox callee;
  std::vector<ExprBox> args;
};
// An argument left empty, as in IF(A1,,2).
struct MissingNode {};
struct ParenNode {
  ExprBox inner;
};

// Node kinds in code order; the variant index of FormulaExpr::node is the kind's code.
enum class ExprKind : std::uint8_t {
  Number,
  Text,
  Bool,
  Error,
  Array,
  Ref,
  Name,
  StructRef,
  Unary,
  Binary,
  Call,
  Apply,
  Missing,
  Paren,
};

struct FormulaExpr {
  using Node = std::variant<NumberNode, TextNode, BoolNode, ErrorNode, ArrayNode, RefNode, NameNode,
                            StructRefNode, UnaryNode, BinaryNode, CallNode, ApplyNode, MissingNode,
                            ParenNode>;
  Node node;

  FormulaExpr() = default;
  template <class N>
  requires std::is_constructible_v<Node, N&&> &&
      (!std::is_same_v<std::decay_t<N>, FormulaExpr>)FormulaExpr(N&& n)
      : node(std::forward<N>(n)) {}
  FormulaExpr(FormulaExpr&&) noexcept = default;
  FormulaExpr& operator=(FormulaExpr&&) noexcept = default;
  FormulaExpr(const FormulaExpr&) = delete;
  FormulaExpr& operator=(const FormulaExpr&) = delete;
  ~FormulaExpr() = default;

  ExprKind kind() const noexcept { return static_cast<ExprKind>(node.index()); }
  template <class N>
  bool is() const noexcept {
    return std::holds_alternative<N>(node);
  }
  template <class N>
  N& as() {
    return std::get<N>(node);
  }
  template <class N>
  const N& as() const {
    return std::get<N>(node);
  }
  template <class N>
  N* get_if() noexcept {
    return std::get_if<N>(&node);
  }
  template <class N>
  const N* get_if() const noexcept {
    return std::get_if<N>(&node);
  }

  // Constructors for trees built in code.
  static FormulaExpr number(double v) { return NumberNode{v}; }
  static FormulaExpr text(std::string_view t) { return TextNode{base::SharedText(t)}; }
  static FormulaExpr boolean(bool v) { return BoolNode{v}; }
  static FormulaExpr error(core::ErrorKind k) { return ErrorNode{k}; }
  static FormulaExpr ref(RefSheet sheet, RefShape shape) {
    return RefNode{std::move(sheet), shape};
  }
  static FormulaExpr name(std::string n) { return NameNode{std::move(n)}; }
  static FormulaExpr unary(UnaryOp op, FormulaExpr operand) {
    return UnaryNode{op, ExprBox(std::move(operand))};
  }
  // Builds the node exactly as given (no merging of ranges: see make_binary).
  static FormulaExpr binary(BinaryOp op, FormulaExpr left, FormulaExpr right) {
    return BinaryNode{op, ExprBox(std::move(left)), ExprBox(std::move(right))};
  }
  static FormulaExpr call(std::string name, std::vector<FormulaExpr> args);
  static FormulaExpr paren(FormulaExpr inner) { return ParenNode{ExprBox(std::move(inner))}; }
  static FormulaExpr missing() { return MissingNode{}; }
};

inline ExprBox::ExprBox(FormulaExpr&& node) : p_(new FormulaExpr(std::move(node))) {}

// The parser's binary constructor: for Range, two single-cell Refs whose right one has no sheet
// part merge into one area Ref with the left one's sheet part; otherwise a Binary node.
FormulaExpr make_binary(BinaryOp op, FormulaExpr left, FormulaExpr right);

}  // namespace tabulorix::formula
