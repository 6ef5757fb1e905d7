#pragma once
// The fill commands: Fill Down, Right, Up and Left, the fill-handle drag and the Series dialog.

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

CommandResult edit_fill_down(EngineState& engine, const base::json::Value& params);
CommandResult edit_fill_right(EngineState& engine, const base::json::Value& params);
CommandResult edit_fill_up(EngineState& engine, const base::json::Value& params);
CommandResult edit_fill_left(EngineState& engine, const base::json::Value& params);
CommandResult edit_auto_fill(EngineState& engine, const base::json::Value& params);
CommandResult edit_fill_series(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
