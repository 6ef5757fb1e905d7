#pragma once
// Inserting, changing and removing the hyperlink of one cell. Following a link is elsewhere.

#include <cstddef>
#include <string_view>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

// False for a place in the workbook ("#…", a visible defined name, a table, an A1 reference,
// Sheet!A1 naming a sheet or a plausible sheet part); true otherwise.
bool is_external_link_target(const model::Workbook& workbook, std::size_t sheet,
                             std::string_view target);

CommandResult insert_link(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
