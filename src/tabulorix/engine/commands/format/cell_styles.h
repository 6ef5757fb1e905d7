#pragma once
// Named cell styles (the built-in table, accents and the workbook's own styles) and the small
// theme, background and formula-name commands of other tabs that lean on formatting.

#include <optional>
#include <string_view>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/color.h"
#include "tabulorix/model/style.h"

namespace tabulorix::engine {

// The built-in style of that exact name ("Good", "Heading 1", "20% - Accent1", …), or none.
std::optional<model::Style> builtin_cell_style(std::string_view name, const model::Theme& theme);

CommandResult cell_style_command(EngineState& engine, const base::json::Value& params);
CommandResult new_cell_style_command(EngineState& engine, const base::json::Value& params);

CommandResult page_background_command(EngineState& engine, const base::json::Value& params);
CommandResult theme_fonts_command(EngineState& engine, const base::json::Value& params);
CommandResult theme_colors_command(EngineState& engine, const base::json::Value& params);
CommandResult recently_used_command(EngineState& engine, const base::json::Value& params);
CommandResult use_in_formula_command(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
