#pragma once
// What the widgets share: unwrapped text of the body font, and the look of a response.

#include <limits>
#include <string>
#include <string_view>

#include "vexil/ui/ui.h"

namespace vexil::ui::widget_detail {

inline base::Arc<Galley> body_text(Ui& ui, std::string_view text, Color32 color = Color32::BLACK) {
  return ui.ctx().layout(LayoutJob::simple(std::string(text), ui.style().body, color,
                                           std::numeric_limits<float>::infinity()));
}

inline const WidgetVisuals& look_of(const Ui& ui, const Response& r, bool open = false) {
  return ui.style().visuals.look(
      Visuals::state_of(r.enabled, r.hovered, r.is_pointer_button_down_on, open));
}

// The text colour of a look, faded when disabled.
inline Color32 text_color(const Ui& ui, const Response& r, const WidgetVisuals& look) {
  Color32 c = look.fg_stroke.color;
  return r.enabled ? c : c.gamma_multiply(ui.style().visuals.disabled_alpha);
}

}  // namespace vexil::ui::widget_detail
