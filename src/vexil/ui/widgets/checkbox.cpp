#include "vexil/ui/widgets/checkbox.h"

#include <algorithm>

#include "vexil/ui/widgets/common.h"

namespace vexil::ui {

Response checkbox(Ui& ui, bool& checked, std::string_view text) {
  return checkbox(ui, ui.next_auto_id(), checked, text);
}

Response checkbox(Ui& ui, Id id, bool& checked, std::string_view text) {
  using namespace widget_detail;
  const Spacing& sp = ui.style().spacing;
  base::Arc<Galley> g = body_text(ui, text);
  const float icon = sp.icon_width;
  const Vec2 size{icon + (text.empty() ? 0.0f : sp.icon_spacing + g->size().x),
                  std::max({icon, g->size().y, sp.interact_height})};
  Response r = ui.interact(ui.allocate_space(size), id, Sense::clicks());
  if (r.clicked()) {
    checked = !checked;
    r.mark_changed();
  }
  const WidgetVisuals& look = look_of(ui, r);
  const Rect box =
      Rect::from_center_size({r.rect.min.x + icon * 0.5f, r.rect.center().y}, {icon, icon});
  ui.painter().rect(box.expand(look.expansion), look.corner_radius, look.bg_fill, look.bg_stroke,
                    StrokeKind::Inside);
  const Color32 c = text_color(ui, r, look);
  if (checked) {
    const Rect in = box.shrink(3.0f);
    ui.painter().add(
        Shape::line({{in.min.x, in.center().y}, {in.center().x, in.max.y}, {in.max.x, in.min.y}},
                    {std::max(look.fg_stroke.width, 1.5f), c}));
  }
  ui.painter().galley({box.max.x + sp.icon_spacing, r.rect.center().y - g->size().y * 0.5f}, g, c);
  ui.ctx().widget_info(
      r, WidgetInfo::labeled(WidgetRole::Checkbox, r.enabled, text).with_selected(checked));
  return r;
}

}  // namespace vexil::ui
