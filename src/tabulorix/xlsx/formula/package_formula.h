#pragma once
// Formula text as a workbook package stores it and as the model keeps it, in both directions.
// The package form has no leading "=", names newer functions with "_xlfn." (two with
// "_xlfn._xlws."), LET and LAMBDA parameters with "_xlpm.", and spells "@", "#" and the trim
// operators as function calls. Every conversion parses, rewrites the tree and prints it; text
// that does not parse crosses unchanged but for one leading "=". Nothing here fails.

#include <optional>
#include <string>
#include <string_view>

#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell.h"

namespace tabulorix::xlsx {

// Package text -> model text.
std::string formula_from_ooxml(std::string_view text);
// The same as a cell formula, keeping the tree it parsed (the text alone when it does not parse).
model::CellFormula cell_formula_from_ooxml(std::string_view text);

// Model text -> package text; never begins with "=".
std::string formula_to_ooxml(std::string_view text);
// The package text of a cell's formula, from its kept tree. Equals formula_to_ooxml(f.text);
// a tree that writing leaves alone is printed without a copy.
std::string cell_formula_to_ooxml(const model::CellFormula& formula);
// formula_to_ooxml of a tree (steps after the parse).
std::string formula_tree_to_ooxml(const formula::FormulaExpr& tree);

// "_xlfn.NAME" or "_xlfn._xlws.NAME" for the functions newer versions added; none otherwise.
std::optional<std::string> prefixed_function_name(std::string_view name);
// The name without a leading "_xlpm." (any case).
std::string_view strip_parameter_prefix(std::string_view name) noexcept;

// Undoes IFERROR(__xludf.DUMMYFUNCTION("inner"),fallback) wrappers whose inner formula has at
// most 8192 characters, parses and calls only functions `is_known_function` accepts: the whole
// formula, or each accepted wrapper inside it. The model text of the result; none when the
// formula stays as it is.
std::optional<std::string> unwrap_dummy_functions(
    std::string_view text, formula::FunctionRef<bool(std::string_view)> is_known_function);

}  // namespace tabulorix::xlsx
