#pragma once
#include <string_view>

#include "vexil/ui/texture.h"
#include "vexil/ui/ui.h"

namespace vexil::ui {

// A button showing `texture` at `size` (its `uv` part), named `label` for assistive technology.
Response image_button(Ui& ui, TextureId texture, Vec2 size, std::string_view label,
                      const Rect& uv = Rect::from_min_max({0, 0}, {1, 1}));

}  // namespace vexil::ui
