#pragma once
// The View tab's commands: frozen panes, display switches of the sheet and the workbook, zoom, the
// formula bar; windows and view modes; custom views; the watch window. View state that is no edit
// (zoom, view modes, windows, the watch list) changes the document's snapshot by copy-on-write and
// leaves no undo entry.

#include <functional>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/engine/catalogue.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

struct Document;

// Changes the document's current workbook outside an edit: the snapshot shared with undo entries,
// the clipboard and readers is copied first. With `keep_clean`, a document without unsaved changes
// still has none afterwards.
void change_view_state(Document& document, const std::function<void(model::Workbook&)>& change,
                       bool keep_clean);

// The freeze, switch and zoom commands, in listing order.
std::vector<CommandInfo> view_command_table();

CommandResult freeze_panes_command(EngineState& engine, const base::json::Value& params);
CommandResult set_view_zoom_percent(EngineState& engine, const base::json::Value& params);

// Windows and view modes.
CommandResult arrange_all_command(EngineState& engine, const base::json::Value& params);
CommandResult hide_window_command(EngineState& engine, const base::json::Value& params);
CommandResult unhide_window_command(EngineState& engine, const base::json::Value& params);
CommandResult switch_windows_command(EngineState& engine, const base::json::Value& params);
CommandResult ruler_command(EngineState& engine, const base::json::Value& params);
CommandResult split_command(EngineState& engine, const base::json::Value& params);
CommandResult view_normal_command(EngineState& engine, const base::json::Value& params);
CommandResult view_page_layout_command(EngineState& engine, const base::json::Value& params);
CommandResult view_page_break_preview_command(EngineState& engine, const base::json::Value& params);

// "view.customViews" and "formulas.watchWindow".
CommandResult custom_views_command(EngineState& engine, const base::json::Value& params);
CommandResult watch_window_command(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
