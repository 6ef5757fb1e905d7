#pragma once
// FormulaExpr: the syntax tree of a formula, shared by the evaluator, recalculation, the printer,
// the reference rewrites and the file writers. A node owns its children through ExprBox. Every
// operation on trees (destruction included) walks them with explicit stacks, so a tree of any
// shape can be dropped, printed, copied, compared and rewritten without exhausting the stack.
// Trees are move-only values; copy one with clone_formula_tree, share one with base::Arc.
//
// Memory: a node is 40 bytes and comes from a node store (no heap allocation of its own); the
// rare large payloads (sheet names, structured references) sit behind one shared pointer, and a
// call's arguments are one allocation per call.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/arc.h"
#include "base/shared_text.h"
#include "tabulorix/core/value.h"

namespace tabulorix::formula {

struct FormulaExpr;

namespace detail {
// The node store: memory for one FormulaExpr, and its return. Any thread may free a node that
// another allocated.
void* allocate_node();
void free_node(void* p) noexcept;
// What the calling thread took from the node store: slots in use (taken minus returned, which
// may go negative when it frees nodes other threads made) and the bytes of the slabs it added.
// Zero where nodes are plain heap allocations (sanitizer builds). For measurements.
struct NodeStoreUse {
  std::int64_t slots = 0;
  std::int64_t slab_bytes = 0;
};
NodeStoreUse node_store_use() noexcept;
}  // namespace detail

// Owning pointer to one node; its destructor frees the whole subtree without recursion.
class ExprBox {
 public:
  ExprBox() noexcept = default;
  explicit ExprBox(FormulaExpr&& node);
  // A new node built in place from one node payload (NumberNode ... ParenNode).
  template <class N>
  static ExprBox make(N&& payload);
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
  // Hands over the node; give it back with adopt (never delete it: it lives in the node store).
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

// The boxes of an argument list, held by one pointer (size and capacity live with the
// elements), so that a Call node stays small. Vector-like; elements are contiguous.
class ExprList {
 public:
  ExprList() noexcept = default;
  // Takes the boxes of `v`.
  ExprList(std::vector<ExprBox>&& v);
  ExprList(ExprList&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
  ExprList& operator=(ExprList&& o) noexcept {
    if (this != &o) {
      release();
      b_ = std::exchange(o.b_, nullptr);
    }
    return *this;
  }
  ExprList(const ExprList&) = delete;
  ExprList& operator=(const ExprList&) = delete;
  ~ExprList() { release(); }

  std::size_t size() const noexcept { return b_ ? b_->size : 0; }
  bool empty() const noexcept { return size() == 0; }
  ExprBox* data() noexcept { return b_ ? b_->items() : nullptr; }
  const ExprBox* data() const noexcept { return b_ ? b_->items() : nullptr; }
  ExprBox* begin() noexcept { return data(); }
  ExprBox* end() noexcept { return data() + size(); }
  const ExprBox* begin() const noexcept { return data(); }
  const ExprBox* end() const noexcept { return data() + size(); }
  auto rbegin() const noexcept { return std::reverse_iterator<const ExprBox*>(end()); }
  auto rend() const noexcept { return std::reverse_iterator<const ExprBox*>(begin()); }
  ExprBox& operator[](std::size_t i) noexcept { return data()[i]; }
  const ExprBox& operator[](std::size_t i) const noexcept { return data()[i]; }
  ExprBox& front() noexcept { return data()[0]; }
  const ExprBox& front() const noexcept { return data()[0]; }
  ExprBox& back() noexcept { return data()[size() - 1]; }
  const ExprBox& back() const noexcept { return data()[size() - 1]; }

  void reserve(std::size_t n);
  // Grows with empty boxes or drops the last ones.
  void resize(std::size_t n);
  void push_back(ExprBox&& box);
  template <class... A>
  ExprBox& emplace_back(A&&... args) {
    push_back(ExprBox(std::forward<A>(args)...));
    return back();
  }

 private:
  struct Block {
    std::uint32_t size;
    std::uint32_t capacity;
    ExprBox* items() noexcept { return reinterpret_cast<ExprBox*>(this + 1); }
    const ExprBox* items() const noexcept { return reinterpret_cast<const ExprBox*>(this + 1); }
  };
  static_assert(sizeof(Block) % alignof(ExprBox) == 0);
  void release() noexcept;

  Block* b_ = nullptr;
};

// A function name: up to 15 bytes inside the object, longer ones on the heap. Reads as a
// string_view.
class FunctionName {
 public:
  FunctionName() noexcept { buf_[kTag] = 0; }
  FunctionName(std::string_view s) { init(s); }
  FunctionName(const std::string& s) { init(s); }
  FunctionName(const char* s) { init(s); }
  FunctionName(const FunctionName& o) { init(o.view()); }
  FunctionName(FunctionName&& o) noexcept {
    std::memcpy(buf_, o.buf_, sizeof buf_);
    o.buf_[kTag] = 0;
  }
  FunctionName& operator=(const FunctionName& o) {
    if (this != &o) *this = FunctionName(o);
    return *this;
  }
  FunctionName& operator=(FunctionName&& o) noexcept {
    if (this != &o) {
      release();
      std::memcpy(buf_, o.buf_, sizeof buf_);
      o.buf_[kTag] = 0;
    }
    return *this;
  }
  ~FunctionName() { release(); }

  std::string_view view() const noexcept {
    if (!on_heap()) return {buf_, static_cast<std::size_t>(buf_[kTag])};
    const char* p;
    std::uint32_t n;
    std::memcpy(&p, buf_, sizeof p);
    std::memcpy(&n, buf_ + sizeof p, sizeof n);
    return {p, n};
  }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }
  std::size_t size() const noexcept { return view().size(); }
  bool empty() const noexcept { return size() == 0; }
  const char* data() const noexcept { return view().data(); }

  friend bool operator==(const FunctionName& a, std::string_view b) noexcept {
    return a.view() == b;
  }

 private:
  static constexpr std::size_t kTag = 15;
  static constexpr char kHeap = static_cast<char>(0xFF);
  bool on_heap() const noexcept { return buf_[kTag] == kHeap; }
  void init(std::string_view s);
  void release() noexcept;

  char buf_[16];
};
std::ostream& operator<<(std::ostream& os, const FunctionName& name);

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
// Names are held unquoted; `last` is used only by Range. The names sit behind one shared pointer
// (a Ref node stays small; copies share them).
class RefSheet {
 public:
  enum class Kind : std::uint8_t { None, One, Range };

  RefSheet() noexcept = default;
  static RefSheet none() { return {}; }
  static RefSheet one(std::string name);
  static RefSheet range(std::string first, std::string last);

  Kind kind() const noexcept { return names_ ? names_->kind : Kind::None; }
  // The sheet (One) or first sheet (Range); empty for None.
  const std::string& first() const noexcept;
  // The last sheet (Range); empty otherwise.
  const std::string& last() const noexcept;

  friend bool operator==(const RefSheet& a, const RefSheet& b) noexcept;

 private:
  struct Names {
    Kind kind;
    std::string first;
    std::string last;
  };
  base::Arc<Names> names_;
};

// One corner of a reference: zero-based row and column with their "$" flags.
// Columns fit 16 bits (the grid has 16,384), which keeps a Ref node small.
struct RefCorner {
  std::uint32_t row = 0;
  std::uint16_t col = 0;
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
    return {Kind::Columns,
            {0, static_cast<std::uint16_t>(c1), false, abs1},
            {0, static_cast<std::uint16_t>(c2), false, abs2}};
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
struct StructRefParts {
  std::string table;  // empty when written without a table name
  std::vector<StructItem> items;
  std::optional<std::string> first_column;
  std::optional<std::string> last_column;
  friend bool operator==(const StructRefParts&, const StructRefParts&) = default;
};
// The parts are shared (never null once built); copies of a tree share them.
struct StructRefNode {
  base::Arc<StructRefParts> parts;
  friend bool operator==(const StructRefNode& a, const StructRefNode& b) noexcept {
    return ptr_eq(a.parts, b.parts) || (a.parts && b.parts && *a.parts == *b.parts);
  }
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
  FunctionName name;
  ExprList args;
};
// A call of a computed callee, such as LAMBDA(x,x+1)(2).
struct ApplyNode {
  ExprBox callee;
  ExprList args;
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

static_assert(sizeof(FormulaExpr) <= 40, "formula nodes must stay small");

inline ExprBox::ExprBox(FormulaExpr&& node)
    : p_(new (detail::allocate_node()) FormulaExpr(std::move(node))) {}

template <class N>
ExprBox ExprBox::make(N&& payload) {
  return adopt(new (detail::allocate_node()) FormulaExpr(std::forward<N>(payload)));
}

// The parser's binary constructor: for Range, two single-cell Refs whose right one has no sheet
// part merge into one area Ref with the left one's sheet part; otherwise a Binary node.
FormulaExpr make_binary(BinaryOp op, FormulaExpr left, FormulaExpr right);

}  // namespace tabulorix::formula
