#pragma once
// Pure readers the formatting commands share: the colour grammar of colour parameters, the deep
// merge of a partial style, the effective style of the active cell, the built-in number formats
// and one decimal place more or fewer. None of them changes a workbook.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.h"
#include "tabulorix/core/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/color.h"
#include "tabulorix/model/style.h"

namespace tabulorix::engine {

// "none"/"auto"/"automatic" (ASCII case ignored) give Auto; hex RRGGBB or AARRGGBB text gives Rgb;
// {"theme": n, "tint"?: t} gives Theme (index capped at 11, tint in thousandths). Anything else,
// or no value, gives none: each caller words its own message.
std::optional<model::Color> param_color(const base::json::Value* value);

// Objects merge member by member; anything else in the patch (null included) replaces the base.
base::json::Value merge_json_values(base::json::Value base, const base::json::Value& patch);

// A copy of the effective style of the active document's active cell on its active sheet.
std::expected<model::Style, CommandError> active_cell_style(EngineState& engine);

// The code of a built-in format name (exact match), else the text itself.
std::string builtin_number_format(std::string_view name);

// The code with one decimal place more (delta > 0) or fewer in every section; "General" is
// measured on the value's General text.
std::string adjust_decimal_places(std::string_view code, const core::Value& value, int delta);

}  // namespace tabulorix::engine
