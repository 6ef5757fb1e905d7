#pragma once
#include <string_view>

#include "vexil/ui/ui.h"

namespace vexil::ui {

// Text that shows a selection fill when `selected` and a hover fill; the caller acts on clicks.
Response selectable_label(Ui& ui, bool selected, std::string_view text);
Response selectable_label(Ui& ui, Id id, bool selected, std::string_view text);
// As above, filling `width` (the room left when not positive).
Response selectable_row(Ui& ui, Id id, bool selected, std::string_view text, float width);

}  // namespace vexil::ui
