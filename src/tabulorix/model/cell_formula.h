#pragma once
// Making cell formulas: text is parsed once, the tree is kept beside it and shared by every copy.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/arc.h"
#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell.h"

namespace tabulorix::model {

// The stored form of a cell formula in the JSON workbook file.
struct SavedFormula {
  std::string text;
  std::optional<core::RangeRef> array;
  bool dynamic = false;
};

// One leading "=" dropped; a parsable text is stored as the printer writes its tree.
CellFormula formula_from_text(std::string_view text);
CellFormula formula_from_tree(formula::FormulaExpr tree);
// Keeps the stored text as saved; the tree is parsed from it when it parses.
CellFormula formula_from_saved(SavedFormula saved);
// The held tree, or a fresh parse of the text (not stored back); none when it does not parse.
base::Arc<formula::FormulaExpr> formula_tree(const CellFormula& f);

struct FormulaUnchanged {};
struct FormulaNotParsable {};
using FormulaRewrite = std::variant<formula::FormulaExpr, FormulaUnchanged, FormulaNotParsable>;
// The rewrite takes its own copy of the tree and returns a new tree or nothing.
using CellFormulaRewrite =
    formula::FunctionRef<std::optional<formula::FormulaExpr>(formula::FormulaExpr)>;
FormulaRewrite rewrite_cell_formula(const CellFormula& f, CellFormulaRewrite rewrite);

inline base::Arc<CellFormula> share_formula(CellFormula f) {
  return base::make_arc<CellFormula>(std::move(f));
}

}  // namespace tabulorix::model
