#pragma once
#include <string_view>

#include "vexil/ui/ui.h"

namespace vexil::ui {

// Text in the hyperlink colour, underlined while hovered, with the pointing-hand cursor; a click
// asks the platform to open `url` (nothing when it is empty).
Response hyperlink(Ui& ui, std::string_view text, std::string_view url);

}  // namespace vexil::ui
