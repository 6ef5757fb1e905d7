#pragma once
// The sheet command table: inserting, deleting and moving rows, columns, cells and sheets, and
// switching sheets.

#include <vector>

#include "tabulorix/engine/catalogue.h"

namespace tabulorix::engine {

std::vector<CommandInfo> register_sheet_commands();

}  // namespace tabulorix::engine
