#pragma once
// The Data tab's command descriptors that have handlers: the one-key sorts, outline grouping and
// detail, and Flash Fill.

#include <vector>

#include "tabulorix/engine/catalogue.h"

namespace tabulorix::engine {

// A fresh list of the descriptors, in catalogue order.
std::vector<CommandInfo> data_command_table();

}  // namespace tabulorix::engine
