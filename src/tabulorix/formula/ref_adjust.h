#pragma once
// Rewrites of the references of one formula tree when cells move: copying or filling a formula,
// renaming or deleting a sheet, and the structural edits of one sheet. A reference that can no
// longer be expressed becomes the error literal #REF! in its place. None of them fails.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "tabulorix/formula/formula_expr.h"

namespace tabulorix::formula {

enum class Axis : std::uint8_t { Rows, Columns };
enum class InsertDirection : std::uint8_t { Down, Right };
enum class DeleteDirection : std::uint8_t { Up, Left };

// `count` rows or columns inserted before index `at`.
struct InsertLines {
  std::uint32_t at = 0, count = 0;
  Axis axis = Axis::Rows;
};
// Rows or columns at .. at + count - 1 deleted.
struct DeleteLines {
  std::uint32_t at = 0, count = 0;
  Axis axis = Axis::Rows;
};
// The block top..bottom x left..right moved so that its top-left lands on (dest_row, dest_col).
struct MoveBlock {
  std::uint32_t top = 0, left = 0, bottom = 0, right = 0, dest_row = 0, dest_col = 0;
};
// Empty cells inserted at the block; Down pushes the cells below, Right those to the right.
struct InsertCells {
  std::uint32_t top = 0, left = 0, bottom = 0, right = 0;
  InsertDirection direction = InsertDirection::Down;
};
// The block deleted; Up pulls the cells below, Left those to the right.
struct DeleteCells {
  std::uint32_t top = 0, left = 0, bottom = 0, right = 0;
  DeleteDirection direction = DeleteDirection::Up;
};
// As MoveBlock, with the destination on the sheet named `sheet`.
struct MoveBlockToSheet {
  std::string sheet;
  std::uint32_t top = 0, left = 0, bottom = 0, right = 0, dest_row = 0, dest_col = 0;
};

using RefEdit =
    std::variant<InsertLines, DeleteLines, MoveBlock, InsertCells, DeleteCells, MoveBlockToSheet>;

// Moves every relative part by the offsets, wrapping around the grid.
FormulaExpr shift_formula_references(FormulaExpr tree, std::int64_t row_offset,
                                     std::int64_t col_offset);
// Moves every relative part by the offsets; a reference leaving the grid becomes #REF!.
FormulaExpr offset_formula_references(FormulaExpr tree, std::int64_t row_offset,
                                      std::int64_t col_offset);
// Sheet names compare ASCII-case-insensitively.
FormulaExpr rename_sheet_references(FormulaExpr tree, std::string_view old_name,
                                    std::string_view new_name);
// `sheet_names`: the workbook's sheets in tab order, still holding the deleted one.
FormulaExpr remove_sheet_references(FormulaExpr tree, std::string_view deleted,
                                    std::span<const std::string> sheet_names);
// Applies `edit` of sheet `edited_sheet` to the references of a formula held by `host_sheet`.
FormulaExpr adjust_formula_references(FormulaExpr tree, std::string_view host_sheet,
                                      std::string_view edited_sheet, const RefEdit& edit);
// The rule for one reference; none means #REF!.
std::optional<RefNode> adjust_reference_for_edit(const RefNode& ref, const RefEdit& edit);

}  // namespace tabulorix::formula
