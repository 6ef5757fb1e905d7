#pragma once
// Applying one formula rewrite rule to every formula a workbook holds (sheet renames and deletions,
// table and name renames, structural edits, moves), and giving calls of LAMBDA-defined names the
// letter case of their definitions. Cell formulas are rewritten from their kept trees; every other
// holder keeps text, which is replaced only when its printed form changes. Nothing here fails: a
// text that does not parse is left as it is.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::model {

// What a rule is told about the holder of the formula it rewrites.
struct RewriteContext {
  std::optional<std::uint64_t> sheet;  // the holder's sheet; a defined name's scope as stored
  std::string sheet_name;              // that sheet's name, or "[]" (never a sheet name)
};

// The caller's rule: returns the rewritten tree (or the tree it was given). Must be a pure
// function of its inputs: the walk calls it on trial copies first and again on the real formulas.
using RewriteRule =
    std::function<formula::FormulaExpr(formula::FormulaExpr, const RewriteContext&)>;

// How a holder's text is parsed: defined names allow a union at the top level.
enum class FormulaParseForm : std::uint8_t { Union, Plain };

// Rewrites one formula text in place (every leading "=" skipped for parsing; one "=" kept in front
// when the text had any). True when the text changed; an unparsable text is left unchanged.
bool rewrite_formula_text(std::string& text, const RewriteContext& context, const RewriteRule& rule,
                          FormulaParseForm form);

// Applies `rule` to every formula of the workbook (the caller's own copy): defined names, cells,
// conditional formats, validations, charts, sparklines, pivot sources and control links. Sheets
// with nothing to change stay shared; in a changed sheet only the changed lists are replaced.
void rewrite_formulas_in_workbook(Workbook& workbook, const RewriteRule& rule);

// True when the name's formula (leading "=" and white space skipped) begins with "LAMBDA(", in
// any ASCII case.
bool is_lambda_definition(const DefinedName& name);
// The names of LAMBDA definitions, in list order.
std::vector<std::string> lambda_definition_names(const std::vector<DefinedName>& names);
// Calls of LAMBDA-defined names get the definition's spelling; other nodes stay.
formula::FormulaExpr rewrite_tree_with_names(const std::vector<DefinedName>& names,
                                             formula::FormulaExpr tree);
// The same over every cell formula and defined name of a workbook just read from a file.
void rewrite_loaded_formulas(Workbook& workbook);

}  // namespace tabulorix::model
