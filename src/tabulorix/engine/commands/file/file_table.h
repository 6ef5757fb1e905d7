#pragma once
// The file and window command descriptors that have handlers: the window list.

#include <vector>

#include "tabulorix/engine/catalogue.h"

namespace tabulorix::engine {

// A fresh list of the descriptors, in catalogue order.
std::vector<CommandInfo> file_command_table();

}  // namespace tabulorix::engine
