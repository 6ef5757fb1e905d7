#pragma once
// The sheet tab commands: insert, delete, rename, hide, unhide, tab colour, activate, and stepping
// to the next or previous visible sheet; moving and copying sheets.

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

CommandResult insert_sheet_command(EngineState& engine, const base::json::Value& params);
CommandResult delete_sheet_command(EngineState& engine, const base::json::Value& params);
CommandResult rename_sheet_command(EngineState& engine, const base::json::Value& params);
CommandResult hide_sheet_command(EngineState& engine, const base::json::Value& params);
CommandResult unhide_sheet_command(EngineState& engine, const base::json::Value& params);
CommandResult tab_color_command(EngineState& engine, const base::json::Value& params);
CommandResult activate_sheet_command(EngineState& engine, const base::json::Value& params);
CommandResult next_sheet_command(EngineState& engine, const base::json::Value& params);
CommandResult previous_sheet_command(EngineState& engine, const base::json::Value& params);
CommandResult move_sheet_command(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
