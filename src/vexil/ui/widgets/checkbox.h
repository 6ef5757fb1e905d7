#pragma once
#include <string_view>

#include "vexil/ui/ui.h"

namespace vexil::ui {

// A box with a tick and its text; a click flips `checked` (and marks the response changed).
Response checkbox(Ui& ui, bool& checked, std::string_view text);
Response checkbox(Ui& ui, Id id, bool& checked, std::string_view text);

}  // namespace vexil::ui
