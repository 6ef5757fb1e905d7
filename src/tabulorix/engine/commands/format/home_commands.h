#pragma once
// Handlers of the Home tab's cell-appearance commands: colours, orientation, Format Cells,
// alignment, indent, the eight toggles, number formats, fonts and underline. Each reads its own
// parameter first, then the common target steps, then runs one formatting edit.

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

CommandResult fill_color_command(EngineState& engine, const base::json::Value& params);
CommandResult font_color_command(EngineState& engine, const base::json::Value& params);
CommandResult orientation_command(EngineState& engine, const base::json::Value& params);
CommandResult format_cells_command(EngineState& engine, const base::json::Value& params);

CommandResult align_left_command(EngineState& engine, const base::json::Value& params);
CommandResult align_center_command(EngineState& engine, const base::json::Value& params);
CommandResult align_right_command(EngineState& engine, const base::json::Value& params);
CommandResult justify_command(EngineState& engine, const base::json::Value& params);
CommandResult align_top_command(EngineState& engine, const base::json::Value& params);
CommandResult align_middle_command(EngineState& engine, const base::json::Value& params);
CommandResult align_bottom_command(EngineState& engine, const base::json::Value& params);
CommandResult increase_indent_command(EngineState& engine, const base::json::Value& params);
CommandResult decrease_indent_command(EngineState& engine, const base::json::Value& params);

CommandResult bold_command(EngineState& engine, const base::json::Value& params);
CommandResult italic_command(EngineState& engine, const base::json::Value& params);
CommandResult strikethrough_command(EngineState& engine, const base::json::Value& params);
CommandResult superscript_command(EngineState& engine, const base::json::Value& params);
CommandResult subscript_command(EngineState& engine, const base::json::Value& params);
CommandResult wrap_text_command(EngineState& engine, const base::json::Value& params);
CommandResult shrink_to_fit_command(EngineState& engine, const base::json::Value& params);
CommandResult lock_cell_command(EngineState& engine, const base::json::Value& params);

// Sets `code` as the number format of the target ranges; null.
CommandResult apply_number_format(EngineState& engine, const base::json::Value& params,
                                  std::string code);
CommandResult number_format_command(EngineState& engine, const base::json::Value& params);
CommandResult accounting_command(EngineState& engine, const base::json::Value& params);
CommandResult percent_command(EngineState& engine, const base::json::Value& params);
CommandResult comma_command(EngineState& engine, const base::json::Value& params);
CommandResult increase_decimal_command(EngineState& engine, const base::json::Value& params);
CommandResult decrease_decimal_command(EngineState& engine, const base::json::Value& params);

CommandResult font_name_command(EngineState& engine, const base::json::Value& params);
CommandResult font_size_command(EngineState& engine, const base::json::Value& params);
CommandResult increase_font_size_command(EngineState& engine, const base::json::Value& params);
CommandResult decrease_font_size_command(EngineState& engine, const base::json::Value& params);
CommandResult underline_command(EngineState& engine, const base::json::Value& params);
CommandResult double_underline_command(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
