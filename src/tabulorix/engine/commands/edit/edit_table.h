#pragma once
// The edit and selection commands: cell entry, selection, go to, undo and redo, the clipboard,
// clearing, filling, find and replace, the format painter and in-cell editing.

#include <vector>

#include "tabulorix/engine/catalogue.h"

namespace tabulorix::engine {

// A fresh list of the descriptors, in catalogue order.
std::vector<CommandInfo> register_edit_commands();

}  // namespace tabulorix::engine
