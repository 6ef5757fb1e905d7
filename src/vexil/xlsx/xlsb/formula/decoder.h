#pragma once
// The binary formula decoder: parsed-expression tokens and their extra data into an expression
// tree, in one pass with an explicit operand stack. A formula it cannot represent faithfully
// yields a reason phrase instead, which the caller puts into its notice.

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "vexil/xlsx/xlsb/formula/context.h"
#include "vexil/xlsx/xlsb/formula/expr.h"
#include "vexil/xlsx/xlsb/stream.h"

namespace vexil::xlsx {

inline constexpr std::size_t kXlsbMaxFormulaTokens = 16'384;  // bytes of one token array
inline constexpr std::size_t kXlsbMaxOperands = 16'384;       // bounds memory per formula
inline constexpr std::uint32_t kXlsbMaxExprDepth = 256;       // bounds every walk over a tree
inline constexpr std::uint64_t kXlsbArrayBudget = 65'536;     // array-constant cells per formula

struct XlsbOperand {
  XlsbExpr node;
  std::uint32_t depth = 0;
};

// Appends to `used_names` the zero-based position of every own-workbook defined name the formula
// uses, in token order (entries stay on failure).
std::expected<XlsbExpr, XlsbReason> xlsb_decode_formula(XlsbBytes tokens, XlsbBytes extra,
                                                        const XlsbFormulaContext& context,
                                                        const XlsbFormulaOrigin& origin,
                                                        std::vector<std::uint32_t>& used_names);
std::expected<XlsbExpr, XlsbReason> xlsb_decode_formula_plain(XlsbBytes tokens, XlsbBytes extra,
                                                              const XlsbFormulaContext& context,
                                                              const XlsbFormulaOrigin& origin);

std::expected<void, XlsbReason> xlsb_push_operand(std::vector<XlsbOperand>& stack,
                                                  std::uint32_t base, XlsbExpr node);
XlsbExpr xlsb_with_leading_space(XlsbExpr node, std::string_view text);
XlsbExpr xlsb_with_trailing_space(XlsbExpr node, std::string_view text);
void xlsb_args_with_closing_space(std::vector<XlsbExpr>& args, std::string_view text);
// The final pass: the parentheses that precedence needs, a union inside call arguments, and text
// chains joined by & laid out left-nested.
XlsbExpr xlsb_parenthesize(XlsbExpr node, bool inside_call_arguments);
bool xlsb_is_text_expr(const XlsbExpr& node);
// The number of Text operands of an & chain, or 0 when it holds anything else or more than 256.
std::size_t xlsb_text_chain_length(const XlsbExpr& node);
void xlsb_flatten_text_chain(XlsbExpr node, std::vector<XlsbExpr>& out);

}  // namespace vexil::xlsx
