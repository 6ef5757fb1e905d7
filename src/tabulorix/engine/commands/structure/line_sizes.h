#pragma once
// Row heights, column widths (set, default, fitted to the text) and hiding rows and columns, with
// the reader of the rows or columns these commands act on.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <utility>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

// (first, last) zero-based rows or columns, both inclusive.
using LineSpan32 = std::pair<std::uint32_t, std::uint32_t>;

struct LinesTarget {
  std::size_t sheet = 0;
  std::vector<LineSpan32> spans;
};

// The sheet and spans of a row (`rows`) or column command: the "rows"/"cols" text (an optional
// "Sheet!" prefix, then spans joined by ","), else the selection on the active sheet; refused on a
// sheet whose protection does not allow formatting them.
std::expected<LinesTarget, CommandError> format_rows_or_columns(EngineState& engine,
                                                                const base::json::Value& params,
                                                                bool rows);

CommandResult row_height_command(EngineState& engine, const base::json::Value& params);
CommandResult column_width_command(EngineState& engine, const base::json::Value& params);
CommandResult default_width_command(EngineState& engine, const base::json::Value& params);
CommandResult autofit_row_height_command(EngineState& engine, const base::json::Value& params);
CommandResult autofit_column_width_command(EngineState& engine, const base::json::Value& params);
CommandResult hide_rows_command(EngineState& engine, const base::json::Value& params);
CommandResult hide_columns_command(EngineState& engine, const base::json::Value& params);
CommandResult unhide_rows_command(EngineState& engine, const base::json::Value& params);
CommandResult unhide_columns_command(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
