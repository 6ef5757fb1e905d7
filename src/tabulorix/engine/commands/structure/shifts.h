#pragma once
// Everything a sheet keeps by position follows a structural edit: line records, merges, rules,
// validations, edit ranges, tables, the filter, cell-keyed records (pictures, notes, links,
// sparklines), the print area, anchored objects and pivot tables. Cells move in the cell store
// and formula texts are rewritten workbook-wide elsewhere; one rule, `shift_range`, decides where
// a range goes, exactly as a formula reference to it would.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::engine {

// One structural change of one sheet (lines inserted or deleted, cells inserted or deleted, a
// block moved).
using StructuralEdit = formula::RefEdit;

// The range moved by the edit; none when every cell of it went (or left the grid).
std::optional<core::RangeRef> shift_range(const core::RangeRef& range, const StructuralEdit& edit);
// The cell whose image under a line or cell edit is `cell` (the cell itself when there is none).
core::CellRef unshift_cell(const StructuralEdit& edit, core::CellRef cell);

// After the cell store moved: everything else of the sheet follows `count` lines inserted before
// (or deleted from) `first`.
void shift_sheet_lines(model::Sheet& sheet, bool columns, std::uint32_t first, std::uint32_t count,
                       bool insert);
// The same for a cell or block edit (no line records, anchors or pivots move).
void shift_sheet_cells(model::Sheet& sheet, const StructuralEdit& edit);

// Re-anchors the formula texts of one rule whose ranges went from `old_ranges` to the surviving
// (old, new) pairs.
void rebase_rule_formulas(std::span<std::string* const> formulas,
                          std::span<const core::RangeRef> old_ranges,
                          std::span<const std::pair<core::RangeRef, core::RangeRef>> pairs,
                          const StructuralEdit& edit);

// Adds or removes the table columns that a column-wise edit cuts into (the table's range still
// as before the edit).
void adjust_table_columns(model::Table& table, std::uint32_t first, std::uint32_t count,
                          bool insert);

}  // namespace tabulorix::engine
