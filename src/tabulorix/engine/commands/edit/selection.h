#pragma once
// The selection commands: select by reference, arrows, Ctrl+arrow, Shift+arrow, Enter and Tab
// inside a selection, the next corner, select all, the current region, whole rows and columns.
// They change only the document's selection: no edit, no undo entry, no recalculation.

#include <cstdint>
#include <utility>

#include "base/json/value.h"
#include "tabulorix/core/references.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::engine {

// The Ctrl+arrow target from (row, col); steps are -1, 0 or 1.
core::CellRef jump_target(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col,
                          int row_step, int col_step);

enum class Axis : std::uint8_t { Rows, Columns };
// One axis of Shift+arrow: `range` grows or shrinks by `count` lines relative to the anchor area.
core::RangeRef extend_axis(const model::Sheet& sheet, const core::RangeRef& range,
                           const core::RangeRef& anchor_area, std::int64_t count, Axis axis);

// Whether a protected sheet lets the user select the cell (always on an unprotected sheet).
bool is_cell_selectable(const model::Workbook& workbook, const model::Sheet& sheet,
                        std::uint32_t row, std::uint32_t col);

CommandResult selection_set(EngineState& engine, const base::json::Value& params);
CommandResult selection_move(EngineState& engine, const base::json::Value& params);
CommandResult selection_next(EngineState& engine, const base::json::Value& params);
CommandResult selection_next_corner(EngineState& engine, const base::json::Value& params);
CommandResult edit_select_all(EngineState& engine, const base::json::Value& params);
CommandResult selection_current_region(EngineState& engine, const base::json::Value& params);
CommandResult selection_row(EngineState& engine, const base::json::Value& params);
CommandResult selection_column(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
