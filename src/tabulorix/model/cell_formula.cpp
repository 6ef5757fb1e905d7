#include "tabulorix/model/cell_formula.h"

#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"

namespace tabulorix::model {

using formula::FormulaExpr;

CellFormula formula_from_text(std::string_view text) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  auto parsed = formula::parse_formula(text, false, false);
  if (!parsed) return CellFormula{std::string(text), {}, std::nullopt, false};
  return formula_from_tree(std::move(*parsed));
}

CellFormula formula_from_tree(FormulaExpr tree) {
  CellFormula f;
  formula::print_formula(f.text, tree);
  f.tree = base::make_arc<FormulaExpr>(std::move(tree));
  return f;
}

CellFormula formula_from_saved(SavedFormula saved) {
  CellFormula f;
  if (auto parsed = formula::parse_formula(saved.text, false, false))
    f.tree = base::make_arc<FormulaExpr>(std::move(*parsed));
  f.text = std::move(saved.text);
  f.array = saved.array;
  f.dynamic = saved.dynamic;
  return f;
}

base::Arc<FormulaExpr> formula_tree(const CellFormula& f) {
  if (f.tree) return f.tree;
  auto parsed = formula::parse_formula(f.text, false, false);
  if (!parsed) return {};
  return base::make_arc<FormulaExpr>(std::move(*parsed));
}

FormulaRewrite rewrite_cell_formula(const CellFormula& f, CellFormulaRewrite rewrite) {
  std::optional<FormulaExpr> parsed;
  const FormulaExpr* original = f.tree.get();
  if (!original) {
    auto p = formula::parse_formula(f.text, false, false);
    if (!p) return FormulaNotParsable{};
    parsed = std::move(*p);
    original = &*parsed;
  }
  auto result = rewrite(formula::clone_formula_tree(*original));
  if (!result || formula::formula_tree_eq(*result, *original)) return FormulaUnchanged{};
  return std::move(*result);
}

}  // namespace tabulorix::model
