#pragma once
// Go To (references, names, tables; a recent list per document) and Go To Special (cells picked
// by a property). Both change only the selection.

#include <string>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

inline constexpr std::size_t kMaxGotoRecent = 10;
inline constexpr std::uint64_t kMaxGotoSpecialCells = 4'000'000;
inline constexpr std::size_t kMaxGotoAreas = 2'000;

// The names Go To offers on the active sheet, sorted case-insensitively without repeats.
std::vector<std::string> goto_names(const model::Workbook& workbook, std::size_t active_sheet);

CommandResult edit_go_to(EngineState& engine, const base::json::Value& params);
CommandResult edit_go_to_special(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
