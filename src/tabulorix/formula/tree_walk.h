#pragma once
// Generic operations over formula trees. All of them walk with explicit stacks, so trees of any
// depth or chain length are safe; callbacks may keep state of their own.

#include <cstddef>

#include "tabulorix/formula/detail/function_ref.h"
#include "tabulorix/formula/formula_expr.h"

namespace tabulorix::formula {

// A non-owning callable reference for per-node callbacks.
template <class Sig>
using FunctionRef = detail::FunctionRef<Sig>;

// Takes one node (ownership passes) and returns its replacement.
using RewriteRule = detail::FunctionRef<FormulaExpr(FormulaExpr)>;
using Visitor = detail::FunctionRef<void(const FormulaExpr&)>;

// Post-order: the rule sees every node once, after its children were rewritten and put back
// (Binary: left subtree, right subtree, node; Apply: callee, arguments, node; Array: row by row).
// What the rule returns is not visited again.
FormulaExpr rewrite_formula_tree(FormulaExpr tree, RewriteRule rule);

// Pre-order, children first to last (Apply: callee before arguments).
void visit_formula_tree(const FormulaExpr& tree, Visitor visitor);

// Deep copy; Text nodes share their text.
FormulaExpr clone_formula_tree(const FormulaExpr& tree);

// Same shape, kinds and contents (numbers by ==, so NaN equals nothing; texts byte for byte).
bool formula_tree_eq(const FormulaExpr& a, const FormulaExpr& b);

// True when some Ref has a part without "$".
bool has_relative_reference(const FormulaExpr& tree);

// The deepest path counted in parent-to-child edges, where the left operand of a Binary node
// stays at its parent's level. Producers other than the parser (file readers) refuse trees
// deeper than kMaxFormulaNesting and keep only the formula's text.
std::size_t formula_nesting_levels(const FormulaExpr& tree);

// Adds the Paren nodes a tree built in code needs so that its printed text parses back to the
// same grouping (the printer adds parentheses only where text would lex differently).
FormulaExpr parenthesize_for_print(FormulaExpr tree);

}  // namespace tabulorix::formula
