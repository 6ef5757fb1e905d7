#pragma once
// The file and window commands: new, open, save, encode, export, close, properties, options and
// the window switches. Handlers never call the interface: where the user must choose or answer
// they append a request and return.

#include <string_view>

#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

struct EngineState;

CommandResult handle_file_new(EngineState& engine, const base::json::Value& params);
CommandResult handle_file_open(EngineState& engine, const base::json::Value& params);
CommandResult handle_file_save(EngineState& engine, const base::json::Value& params);
CommandResult handle_file_save_as(EngineState& engine, const base::json::Value& params);
CommandResult handle_file_save_bytes(EngineState& engine, const base::json::Value& params);
CommandResult handle_file_close(EngineState& engine, const base::json::Value& params);
CommandResult handle_file_export_csv(EngineState& engine, const base::json::Value& params);
CommandResult handle_file_export_html(EngineState& engine, const base::json::Value& params);
CommandResult handle_file_properties(EngineState& engine, const base::json::Value& params);
CommandResult handle_file_options(EngineState& engine, const base::json::Value& params);
CommandResult handle_window_activate(EngineState& engine, const base::json::Value& params);
CommandResult handle_window_close(EngineState& engine, const base::json::Value& params);

// Every row that holds cells refitted as after an edit; a height the file stated is lowered only
// when the content needs at least 0.5 px less.
void fit_row_heights_after_open(model::Workbook& workbook);

// The notices as the one message the interface shows: the first five, then a count of the rest;
// none when only the password notice is left.
std::optional<std::string> open_notices_message(const std::vector<std::string>& notices);

}  // namespace tabulorix::engine
