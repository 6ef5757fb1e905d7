#pragma once
#include <functional>
#include <string_view>

#include "vexil/ui/ui.h"

namespace vexil::ui {

// Paints a button's content: given the painter, the inner rectangle and the look of the state.
using ButtonPainter =
    std::function<void(Painter& painter, const Rect& inner, const WidgetVisuals& look)>;

// A button of `size` whose frame the kit draws in the five-state look and whose content the
// caller paints; `label` names it for assistive technology. `open` draws it in the open look.
Response custom_button(Ui& ui, Id id, Vec2 size, std::string_view label, const ButtonPainter& paint,
                       bool open = false);

}  // namespace vexil::ui
