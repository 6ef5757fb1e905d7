#pragma once
// BIFF8 formula tokens (reverse Polish) decoded into a formula tree over an explicit stack, so no
// recursion depends on the file. The tree lives in one arena (XlsExpr) released as a whole; a
// failure is one fixed reason phrase.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/xls/workbook.h"

namespace vexil::xls {

inline constexpr std::size_t kMaxFormulaBytes = 16384;
inline constexpr std::size_t kMaxFormulaStack = 16384;
inline constexpr std::uint32_t kMaxFormulaDepth = 256;  // also bounds the text writer
inline constexpr std::uint32_t kMaxArrayValues = 65536;

enum class XlsFormulaMode : std::uint8_t { Cell, Shared, Name };

struct XlsSupBook {
  std::vector<std::string> extern_names;
  bool is_self = false;
  bool is_add_in = false;
};

struct XlsXti {
  std::uint16_t supbook = 0;
  std::uint16_t first_sheet = 0;
  std::uint16_t last_sheet = 0;
};

// What references and names resolve against; the decoder only reads it.
struct XlsFormulaContext {
  std::vector<std::string> sheet_names;
  std::vector<std::string> defined_names;
  std::vector<bool> skipped_names;
  std::vector<XlsSupBook> supbooks;
  std::vector<XlsXti> xti;
};

enum class XlsExprKind : std::uint8_t {
  Number,
  Text,
  Bool,
  Error,
  Array,
  Ref,
  Name,
  Unary,
  Binary,
  Function,
  Missing,
  Paren
};

enum class XlsUnaryOp : std::uint8_t { Negate, Plus, Percent };
enum class XlsBinaryOp : std::uint8_t {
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

struct XlsSheetSpec {
  enum class Kind : std::uint8_t { None, Single, Span };
  Kind kind = Kind::None;
  std::uint32_t first = 0;  // indexes into XlsExpr::strings
  std::uint32_t last = 0;
};

struct XlsArea {
  enum class Kind : std::uint8_t { Cell, Area, Rows, Cols };
  Kind kind = Kind::Cell;
  std::uint32_t first_row = 0, first_col = 0, last_row = 0, last_col = 0;
  bool first_row_abs = false, first_col_abs = false, last_row_abs = false, last_col_abs = false;
};

struct XlsRef {
  XlsSheetSpec sheet;
  XlsArea area;
};

// One node. Children are `kid_count` entries of XlsExpr::kids from `kid_begin`, in written order
// (Unary/Paren: 1, Binary: left, right; Function: arguments; Array: the values row after row,
// `array_cols` to a row). Text, Name and Function carry `str`, an index into XlsExpr::strings.
struct XlsExprNode {
  XlsExprKind kind = XlsExprKind::Missing;
  std::uint8_t op = 0;  // XlsUnaryOp, XlsBinaryOp, XlsErrorValue or the Bool value
  std::uint32_t str = 0;
  std::uint32_t kid_begin = 0;
  std::uint32_t kid_count = 0;
  std::uint32_t array_cols = 0;
  double number = 0;
  XlsRef ref;
};

struct XlsExpr {
  std::vector<XlsExprNode> nodes;
  std::vector<std::uint32_t> kids;
  std::vector<std::string> strings;
  std::uint32_t root = 0;
  // The decoder's stack (node, depth), kept here so a reused arena decodes without allocating.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;

  const XlsExprNode& node(std::uint32_t i) const { return nodes[i]; }
  const XlsExprNode& root_node() const { return nodes[root]; }
  std::uint32_t kid(const XlsExprNode& n, std::uint32_t i) const { return kids[n.kid_begin + i]; }
  void clear() {
    nodes.clear();
    kids.clear();
    strings.clear();
    stack.clear();
    root = 0;
  }
};

// The tree, or a reason phrase (a fixed text).
std::expected<XlsExpr, std::string_view> xls_decode_formula(std::span<const std::uint8_t> tokens,
                                                            std::span<const std::uint8_t> extra,
                                                            std::uint32_t base_row,
                                                            std::uint32_t base_col,
                                                            XlsFormulaMode mode,
                                                            const XlsFormulaContext& context);

// The same into a reused arena; returns null on success, else the reason.
const char* xls_decode_formula_into(XlsExpr& out, std::span<const std::uint8_t> tokens,
                                    std::span<const std::uint8_t> extra, std::uint32_t base_row,
                                    std::uint32_t base_col, XlsFormulaMode mode,
                                    const XlsFormulaContext& context);

struct XlsFunctionInfo {
  std::string_view name;
  int argc = -1;  // -1: variable
};
std::optional<XlsFunctionInfo> xls_lookup_function(std::uint16_t number);

struct XlsNameFormula {
  std::span<const std::uint8_t> tokens;
  std::span<const std::uint8_t> extra;
};
// One flag per name: its own formula failed to decode (mode Name, base A1).
std::vector<bool> xls_failed_name_flags(std::span<const XlsNameFormula> names,
                                        const XlsFormulaContext& context);

}  // namespace vexil::xls
