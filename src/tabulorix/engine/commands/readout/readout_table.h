#pragma once
// The read-only inspection commands agents and the interface use to read a workbook.

#include <vector>

#include "tabulorix/engine/catalogue.h"

namespace tabulorix::engine {

// A fresh list of the descriptors, in catalogue order.
std::vector<CommandInfo> register_readout_commands();

}  // namespace tabulorix::engine
