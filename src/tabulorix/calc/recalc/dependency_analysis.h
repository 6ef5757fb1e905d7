#pragma once
// Static dependency analysis of one formula: every rectangle it reads and whether it must be
// evaluated in every recalculation. Nothing is evaluated; what cannot be resolved statically
// (defined names, structured references, computed references, unknown functions) makes the
// formula volatile instead.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/model/cell.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::calc {

// Walks stop after this many nodes and call the formula volatile: hostile trees cost bounded work.
inline constexpr std::uint64_t kMaxDependencyVisits = 1'000'000;

// Whether a normalised function name (upper case, no prefixes) is provided by the registry.
using FunctionKnownTest = bool (*)(std::string_view name);
// The process-wide function registry's answer.
bool registry_knows_function(std::string_view name);

// The dependencies of a formula standing on the sheet at that position.
FormulaDeps analyze_formula_dependencies(const model::Workbook& workbook, std::uint64_t sheet,
                                         const formula::FormulaExpr& tree,
                                         FunctionKnownTest known = registry_knows_function);

// From the formula's kept tree, or a fresh parse of its text; none when the text does not parse.
std::optional<FormulaDeps> formula_dependencies(const model::CellFormula& formula,
                                                const model::Workbook& workbook,
                                                std::uint64_t sheet,
                                                FunctionKnownTest known = registry_knows_function);

// The function names the evaluator handles itself (exact upper-case comparison).
bool evaluator_function_names(std::string_view name) noexcept;

// The name (ASCII letters upper-cased) is an evaluator function or known to the registry, which
// also ignores "_XLFN." and "_XLWS." prefixes. File readers use it to check function names.
bool is_known_function_name(std::string_view name);

}  // namespace tabulorix::calc
