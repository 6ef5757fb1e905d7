#pragma once
// Conditional formats and validations that go with a moved or copied block. The carry cuts each
// rule to the block, moves its ranges by the block's offset and rebases its formulas from the
// rule's stored top-left to the top-left of the cut part, still in source coordinates: each caller
// then treats the carried formulas as it treats the formulas of the moved cells (a copy offsets
// them, a cut-move lets the workbook-wide rewrite move them), so no reference moves twice.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/model/records/cond_format.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

// The rules that meet `block`, cut to it, ranges moved so the block's top-left lands on `dest`
// (ranges leaving the grid dropped), formulas rebased to the cut part's top-left.
std::vector<model::CondFormat> carry_cond_formats(const std::vector<model::CondFormat>& rules,
                                                  const core::RangeRef& block, core::CellRef dest);
std::vector<model::Validation> carry_validations(const std::vector<model::Validation>& rules,
                                                 const core::RangeRef& block, core::CellRef dest);

// Every formula of the rules (colour-scale stops, data-bar limits and icon thresholds included)
// through the caller's tree rewrite; texts that do not parse stay.
using FormulaTreeRewrite = std::function<formula::FormulaExpr(formula::FormulaExpr)>;
void rewrite_cond_format_formulas(std::vector<model::CondFormat>& rules,
                                  const FormulaTreeRewrite& rewrite);
void rewrite_validation_formulas(std::vector<model::Validation>& rules,
                                 const FormulaTreeRewrite& rewrite);

// Takes the source area out of the source sheet's rules, the destination area (anchor over the
// source area's size, clipped to the grid) out of the target sheet's, then appends the moved
// rules to the target sheet. "no such sheet" when an index is missing.
std::expected<void, CommandError> apply_moved_area_rules(
    model::Workbook& workbook, std::size_t source_sheet, std::size_t target_sheet,
    const core::RangeRef& source_area, std::uint32_t anchor_row, std::uint32_t anchor_col,
    std::vector<model::CondFormat> moved_cond_formats,
    std::vector<model::Validation> moved_validations);

// The rules of a cut-move: carried from `source_before` (the source sheet before the cut), their
// formulas qualified with its name when the target is another sheet, then placed.
std::expected<void, CommandError> move_cut_area_rules(
    model::Workbook& workbook, const model::Sheet& source_before, std::size_t source_sheet,
    std::size_t target_sheet, const core::RangeRef& source_area, core::CellRef anchor);

}  // namespace tabulorix::engine
