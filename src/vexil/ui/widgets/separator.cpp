#include "vexil/ui/widgets/separator.h"

#include <cmath>

namespace vexil::ui {

Response separator(Ui& ui) {
  const Rect room = ui.available_rect();
  const bool across = !ui.layout().is_horizontal();
  const float span = across ? room.width() : room.height();
  const float len = std::isfinite(span) && span > 0.0f ? span : 0.0f;
  const Vec2 size = across ? Vec2{len, 6.0f} : Vec2{6.0f, len};
  Response r = ui.interact(ui.allocate_space(size), ui.next_auto_id(), Sense::hover());
  const Stroke s = ui.style().visuals.noninteractive.bg_stroke;
  if (across) {
    ui.painter().hline(r.rect.min.x, r.rect.max.x, r.rect.center().y, s);
  } else {
    ui.painter().vline(r.rect.center().x, r.rect.min.y, r.rect.max.y, s);
  }
  return r;
}

}  // namespace vexil::ui
