#pragma once
// Checkboxes in cells: a cell whose effective number format is "checkbox" draws its TRUE or
// FALSE as a box.

#include <cstdint>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

bool is_checkbox_cell(const model::Workbook& workbook, const model::Sheet& sheet, std::uint32_t row,
                      std::uint32_t col);

CommandResult insert_checkbox(EngineState& engine, const base::json::Value& params);
CommandResult cell_toggle_checkbox(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
