#pragma once
// Protection decisions of edits: locked cells of protected sheets, allowed edit ranges, parts of
// legacy array formulas, and whether a cell's content (not its formatting) changed. Errors are
// message errors shown to the user as they stand.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

using UnlockedEditRanges = std::vector<std::pair<std::string, std::string>>;  // (sheet, title)

// Whether one protected cell may change: ok, or the protected-sheet or edit-range message.
std::expected<void, CommandError> protected_cell_error(const model::Sheet& sheet, std::uint32_t row,
                                                       std::uint32_t col,
                                                       const UnlockedEditRanges& unlocked);
// Asked before typing starts into a cell of the active document.
std::expected<void, CommandError> check_cell_editable(EngineState& engine, std::size_t sheet,
                                                      std::uint32_t row, std::uint32_t col);

// The locked flag of the cell's effective style.
bool cell_locked(const model::Workbook& workbook, const model::Sheet& sheet, std::uint32_t row,
                 std::uint32_t col);

// Value, formula (text and array range) and Python code; the style is not content.
bool cell_content_equal(const model::Cell* a, const model::Cell* b);
bool value_equal(const core::Value& x, const core::Value& y);

// The new sheet an old one became: the one with its stable id, else one with its name under ASCII
// case folding that does not continue another old sheet. A sheet renamed in the same edit is still
// checked, and a new sheet given its old name does not stand in for it.
const model::Sheet* paired_sheet(const model::Sheet& old_sheet, const model::Workbook& old_workbook,
                                 const model::Workbook& new_workbook);

}  // namespace tabulorix::engine
