#pragma once
// The light and dark looks of the interface, built from the kit's standard looks with our
// colours, strokes, corner radii and popup shadow, and the text styles and spacing both share.

#include "vexil/ui/context.h"
#include "vexil/ui/style.h"

namespace tabulorix::interface {

struct TextStyles {
  vexil::ui::FontId body{13.0f, {"ui"}};
  vexil::ui::FontId button{13.0f, {"ui"}};
  vexil::ui::FontId small{11.0f, {"ui"}};
  vexil::ui::FontId heading{18.0f, {"ui-bold"}};
  vexil::ui::FontId monospace{12.0f, {"mono"}};
};

struct Looks {
  vexil::ui::Style light;
  vexil::ui::Style dark;
  TextStyles text;
};

vexil::ui::Visuals light_visuals();
vexil::ui::Visuals dark_visuals();
// Spacing and the body font of one style record.
void set_text_styles(vexil::ui::Style& style);

// Builds both looks, keeps them in the context's memory, sets the fallback to light, the
// preference by `dark`, and installs the chosen look. Calling it again changes nothing.
void apply_theme_visuals(vexil::ui::Context& ctx, bool dark);
// The looks stored by apply_theme_visuals (the defaults before it ran).
const Looks& stored_looks(vexil::ui::Context& ctx);
// Installs the stored look for `dark` as the context's style.
void select_look(vexil::ui::Context& ctx, bool dark);

}  // namespace tabulorix::interface
