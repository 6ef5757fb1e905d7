#pragma once
// The table, chart, sparkline, picture, shape, object, link, note and comment commands, symbols
// and the conditional-formatting entry points of the Home tab.

#include <vector>

#include "tabulorix/engine/catalogue.h"

namespace tabulorix::engine {

// A fresh list of the descriptors, in catalogue order.
std::vector<CommandInfo> register_table_chart_commands();

}  // namespace tabulorix::engine
