#pragma once
// Chart design and format, arranging objects, workbook views and windows, then table resizing,
// data import, scripts, cell checkboxes, themes and the Formulas-tab function library.

#include <vector>

#include "tabulorix/engine/catalogue.h"

namespace tabulorix::engine {

// A fresh list of the descriptors, in catalogue order.
std::vector<CommandInfo> register_view_data_commands();

}  // namespace tabulorix::engine
