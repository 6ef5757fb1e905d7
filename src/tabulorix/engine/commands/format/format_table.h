#pragma once
// The Home tab's formatting commands, in their listing order.

#include <vector>

#include "tabulorix/engine/catalogue.h"

namespace tabulorix::engine {

// The 48 Home descriptors; row sizes and hiding have no handler until their subsystem lands.
std::vector<CommandInfo> register_home_commands();

}  // namespace tabulorix::engine
