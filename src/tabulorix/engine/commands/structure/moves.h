#pragma once
// Moving whole columns within a sheet, and inserting the clipboard's cells (Insert Copied Cells;
// Insert Cut Cells for a cut of whole rows or columns).

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

CommandResult move_columns(EngineState& engine, const base::json::Value& params);
CommandResult insert_copied_cells(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
