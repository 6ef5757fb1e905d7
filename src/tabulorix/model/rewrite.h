#pragma once
// Applying one formula rewrite rule to every formula a workbook holds (sheet renames and deletions,
// table and name renames, structural edits, moves), and giving calls of LAMBDA-defined names the
// letter case of their definitions. Cell formulas are rewritten from their kept trees; every other
// holder keeps text, which is replaced only when its printed form changes. Nothing here fails: a
// text that does not parse is left as it is.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/formula/ref_adjust.h"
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

// ---- References following cells that move on one sheet ----

// A refused rewrite: the message shown to the user; nothing of the workbook is to be kept.
struct RewriteError {
  std::string message;
};

// The edits of sheet `edited_sheet`, in list order, applied to a formula held by `host_sheet`
// ("[]" for a workbook-level name). An empty list returns the tree unchanged.
formula::FormulaExpr apply_edits_to_formula(formula::FormulaExpr tree, std::string_view host_sheet,
                                            std::string_view edited_sheet,
                                            std::span<const formula::RefEdit> edits);

// A range of the edited sheet through one edit, as an area reference without a sheet part; the
// result normalised (ordered corners; whole rows and columns keep their form). None when the edit
// deletes the range or pushes it off the grid.
std::optional<core::RangeRef> transform_range(const core::RangeRef& range,
                                              const formula::RefEdit& edit);

// Fails with the user's message when the Python cell at (row, col) of `sheet` would no longer fit
// the file format's formula length.
std::expected<void, RewriteError> check_python_code_length(const PyCode& code,
                                                           std::string_view sheet,
                                                           std::uint32_t row, std::uint32_t col);

// Makes everything of the workbook that refers to cells of `sheet` follow `edits` (applied in list
// order; the caller has already moved the cells): the formulas of every holder, the legacy array
// ranges of the edited sheet and the references inside Python code. Unchanged formulas keep their
// exact text and shared records. Fails only when Python code would grow too long; the workbook is
// then partly rewritten and must be dropped by the caller.
std::expected<void, RewriteError> rewrite_workbook_refs(Workbook& workbook, std::string_view sheet,
                                                        std::span<const formula::RefEdit> edits);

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
