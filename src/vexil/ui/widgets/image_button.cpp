#include "vexil/ui/widgets/image_button.h"

#include "vexil/ui/widgets/common.h"

namespace vexil::ui {

Response image_button(Ui& ui, TextureId texture, Vec2 size, std::string_view label,
                      const Rect& uv) {
  using namespace widget_detail;
  const Vec2 pad = ui.style().spacing.button_padding;
  Response r = ui.interact(ui.allocate_space(size + pad * 2.0f), ui.make_id(label).with("image"),
                           Sense::clicks());
  const WidgetVisuals& look = look_of(ui, r);
  ui.painter().rect(r.rect.expand(look.expansion), look.corner_radius, look.weak_bg_fill,
                    look.bg_stroke, StrokeKind::Inside);
  const Color32 tint =
      r.enabled ? Color32::WHITE : Color32::WHITE.gamma_multiply(ui.style().visuals.disabled_alpha);
  ui.painter().image(texture, Rect::from_center_size(r.rect.center(), size), uv, tint);
  ui.ctx().widget_info(r, WidgetInfo::labeled(WidgetRole::ImageButton, r.enabled, label));
  return r;
}

}  // namespace vexil::ui
