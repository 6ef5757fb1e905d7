#include "vexil/ui/widgets/custom_button.h"

#include "vexil/ui/widgets/common.h"

namespace vexil::ui {

Response custom_button(Ui& ui, Id id, Vec2 size, std::string_view label, const ButtonPainter& paint,
                       bool open) {
  using namespace widget_detail;
  Response r = ui.interact(ui.allocate_space(size), id, Sense::clicks());
  const WidgetVisuals& look = look_of(ui, r, open);
  ui.painter().rect(r.rect.expand(look.expansion), look.corner_radius, look.weak_bg_fill,
                    look.bg_stroke, StrokeKind::Inside);
  if (paint) {
    Painter p = ui.painter().with_clip_rect(r.rect);
    paint(p, r.rect.shrink2(ui.style().spacing.button_padding), look);
  }
  ui.ctx().widget_info(r, WidgetInfo::labeled(WidgetRole::Button, r.enabled, label));
  return r;
}

}  // namespace vexil::ui
