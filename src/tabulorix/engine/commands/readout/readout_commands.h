#pragma once
// Handlers of the six inspection commands. None changes the workbook; every object they answer
// has its keys in ascending byte order.

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

// Larger reads are refused; agents read big ranges in parts.
inline constexpr std::uint64_t kMaxSheetReadCells = 1'000'000;
// "document.inspect" shows only this many labels of each history stack.
inline constexpr std::size_t kInspectHistoryLabels = 20;

CommandResult document_inspect(EngineState& engine, const base::json::Value& params);
CommandResult sheet_read(EngineState& engine, const base::json::Value& params);
CommandResult cell_get(EngineState& engine, const base::json::Value& params);
CommandResult selection_stats(EngineState& engine, const base::json::Value& params);
CommandResult history_list(EngineState& engine, const base::json::Value& params);
CommandResult app_commands(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
