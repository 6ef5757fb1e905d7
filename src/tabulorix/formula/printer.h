#pragma once
// The formula printer: the one writer of formula text. It writes no leading "=" and adds no
// spaces. Operator precedence is the tree's business (see parenthesize_for_print for trees built
// in code); the printer adds parentheses, or writes a trim operator in its _TRO_ function form,
// only where the plain text would read back as another formula: constants and some names before
// ":" (which would read as rows, columns or a longer word), ends that would run into a reference
// or sheet range, operands of "%", ":", "," and " " that end inside a sign's operand, and
// unions inside argument lists.

#include <cstdint>
#include <string>

#include "tabulorix/formula/formula_expr.h"

namespace tabulorix::formula {

// How references are written: A1, or R1C1 with relative parts as offsets from a base cell
// (zero-based row and column).
struct RefStyle {
  bool r1c1 = false;
  std::uint32_t base_row = 0;
  std::uint32_t base_col = 0;

  static RefStyle a1() { return {}; }
  static RefStyle r1c1_at(std::uint32_t row, std::uint32_t col) { return {true, row, col}; }
};

// Appends the text of `tree` to `out`. Cannot fail; walks the tree without recursion.
void print_formula(std::string& out, const FormulaExpr& tree, const RefStyle& style = {});
// print_formula in A1 style into a new text.
std::string formula_to_text(const FormulaExpr& tree);

}  // namespace tabulorix::formula
