#pragma once
// The Clear menu: all, formats, contents, comments and notes, hyperlinks; rows hidden by a
// filter are left alone.

#include <string_view>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

enum class ClearKind : std::uint8_t { All, Formats, Contents, Comments, Hyperlinks };

CommandResult edit_clear(EngineState& engine, const base::json::Value& params, ClearKind kind);

CommandResult edit_clear_all(EngineState& engine, const base::json::Value& params);
CommandResult edit_clear_formats(EngineState& engine, const base::json::Value& params);
CommandResult edit_clear_contents(EngineState& engine, const base::json::Value& params);
CommandResult edit_clear_comments(EngineState& engine, const base::json::Value& params);
CommandResult edit_clear_hyperlinks(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
