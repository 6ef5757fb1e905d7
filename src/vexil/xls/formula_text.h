#pragma once
// Formula trees written as A1 formula text, and the number form of legacy formula text.

#include <string>
#include <string_view>

#include "vexil/xls/formula.h"

namespace vexil::xls {

// A1 formula text without "=", parentheses exactly where the file put them.
void xls_formula_to_text(std::string& out, const XlsExpr& expr);
std::string xls_formula_text(const XlsExpr& expr);
// Trailing zeros, then a trailing ".", dropped when the text has a "."; "-0" becomes "0".
std::string xls_trim_number_text(std::string_view text);
// 15 significant digits, fixed or "E+NN" scientific.
void xls_number_text(std::string& out, double x);

}  // namespace vexil::xls
