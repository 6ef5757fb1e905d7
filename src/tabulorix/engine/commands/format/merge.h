#pragma once
// Merging and unmerging cells, and the Home borders. Merge & Center merges and centres in one
// edit, so it is all or nothing and one undo step.

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

CommandResult merge_center_command(EngineState& engine, const base::json::Value& params);
CommandResult merge_across_command(EngineState& engine, const base::json::Value& params);
CommandResult merge_cells_command(EngineState& engine, const base::json::Value& params);
CommandResult unmerge_cells_command(EngineState& engine, const base::json::Value& params);

// "home.borders": one of eighteen presets over the target ranges, cell by cell.
CommandResult borders_command(EngineState& engine, const base::json::Value& params);
// "home.drawBorder": an edge name mapped to a preset, run through "home.borders".
CommandResult draw_border_command(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
