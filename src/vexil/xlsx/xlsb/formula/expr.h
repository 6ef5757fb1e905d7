#pragma once
// The expression tree of a decoded binary formula and its formula text. Printing is plain: every
// parenthesis is a Paren node (the decoder adds those precedence needs) and recorded whitespace is
// kept. The decoder keeps trees at most 256 levels deep, which bounds every walk over them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexil::xlsx {

struct XlsbSheetPrefix {
  enum class Kind : std::uint8_t { None, Sheet, SheetRange, External };
  Kind kind = Kind::None;
  std::uint32_t book = 0;           // External: 1-based
  std::string first;                // Sheet, SheetRange, External
  std::optional<std::string> last;  // SheetRange; External with two sheets
  friend bool operator==(const XlsbSheetPrefix&, const XlsbSheetPrefix&) = default;
};

// Rows and columns are zero-based.
struct XlsbRefTarget {
  enum class Kind : std::uint8_t { Cell, Area, Rows, Columns, RefError };
  Kind kind = Kind::Cell;
  std::uint32_t row1 = 0, col1 = 0, row2 = 0, col2 = 0;
  bool row1_abs = false, col1_abs = false, row2_abs = false, col2_abs = false;
  friend bool operator==(const XlsbRefTarget&, const XlsbRefTarget&) = default;
};

// A sheet prefix kept out of line: most references have none, and nodes move often.
class XlsbPrefixBox {
 public:
  XlsbPrefixBox() = default;
  XlsbPrefixBox(XlsbSheetPrefix p)  // NOLINT: implicit on purpose
      : p_(p.kind == XlsbSheetPrefix::Kind::None
               ? nullptr
               : std::make_unique<XlsbSheetPrefix>(std::move(p))) {}
  XlsbPrefixBox(const XlsbPrefixBox& o)
      : p_(o.p_ ? std::make_unique<XlsbSheetPrefix>(*o.p_) : nullptr) {}
  XlsbPrefixBox(XlsbPrefixBox&&) noexcept = default;
  XlsbPrefixBox& operator=(const XlsbPrefixBox& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<XlsbSheetPrefix>(*o.p_) : nullptr;
    return *this;
  }
  XlsbPrefixBox& operator=(XlsbPrefixBox&&) noexcept = default;
  const XlsbSheetPrefix& get() const {
    static const XlsbSheetPrefix kNone;
    return p_ ? *p_ : kNone;
  }
  const XlsbSheetPrefix* operator->() const { return &get(); }
  friend bool operator==(const XlsbPrefixBox& a, const XlsbPrefixBox& b) {
    return a.get() == b.get();
  }

 private:
  std::unique_ptr<XlsbSheetPrefix> p_;
};

enum class XlsbUnaryOp : std::uint8_t { Minus = 0, Plus = 1, Percent = 2 };
enum class XlsbBinaryOp : std::uint8_t {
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
  Intersect
};

struct XlsbExpr {
  enum class Kind : std::uint8_t {
    Number,
    Text,
    Bool,
    Error,
    Array,
    Ref,
    Name,
    ExternalName,
    Spaced,
    StructRef,
    Unary,
    Binary,
    Call,
    Missing,
    Paren
  };
  Kind kind = Kind::Missing;
  std::uint8_t op = 0;  // Error: file code 0 ... 13; Unary and Binary: the operator
  bool flag = false;    // Bool
  double number = 0;    // Number
  std::string text;    // Text, Name, ExternalName, StructRef, Call (function name), Spaced (prefix)
  std::string suffix;  // Spaced
  std::vector<XlsbExpr> children;  // Spaced, Unary, Paren: 1; Binary: 2; Call: the arguments
  std::vector<std::vector<XlsbExpr>> rows;  // Array
  XlsbPrefixBox prefix;                     // Ref
  XlsbRefTarget target;                     // Ref

  static XlsbExpr number_of(double v);
  static XlsbExpr text_of(std::string s);
  static XlsbExpr bool_of(bool v);
  static XlsbExpr error_of(std::uint8_t code);
  static XlsbExpr ref_of(XlsbSheetPrefix prefix, XlsbRefTarget target);
  static XlsbExpr named(Kind kind, std::string text);  // Name, ExternalName, StructRef
  static XlsbExpr unary(XlsbUnaryOp op, XlsbExpr operand);
  static XlsbExpr binary(XlsbBinaryOp op, XlsbExpr left, XlsbExpr right);
  static XlsbExpr call(std::string name, std::vector<XlsbExpr> args);
  static XlsbExpr paren(XlsbExpr inner);
  static XlsbExpr missing();
  friend bool operator==(const XlsbExpr&, const XlsbExpr&) = default;
};

// Appends the formula text of the node, without a leading "=".
void xlsb_write_expr(std::string& out, const XlsbExpr& node);
// The text with leading and trailing Unicode white space removed.
std::string xlsb_expr_to_text(const XlsbExpr& node);

// "[n]Sheet" (or quoted "'[n]It''s'") for one sheet; "'[n]First:Last'" for two.
std::string xlsb_external_sheet_text(std::uint32_t book, std::string_view first,
                                     const std::optional<std::string>& last);
// Splits at the last "!" outside square brackets (an apostrophe inside brackets escapes).
std::optional<std::pair<std::string_view, std::string_view>> xlsb_split_sheet_name(
    std::string_view text);
void xlsb_write_function_name(std::string& out, std::string_view name);

// The literal of a file error code ("#NULL!" ... "#TIMEOUT!").
std::string_view xlsb_error_literal(std::uint8_t code);

}  // namespace vexil::xlsx
