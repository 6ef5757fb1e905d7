#include "vexil/ui/widgets/selectable_label.h"

#include <algorithm>
#include <cmath>

#include "vexil/ui/widgets/common.h"

namespace vexil::ui {

Response selectable_label(Ui& ui, bool selected, std::string_view text) {
  return selectable_row(ui, ui.next_auto_id(), selected, text, 0.0f);
}

Response selectable_label(Ui& ui, Id id, bool selected, std::string_view text) {
  return selectable_row(ui, id, selected, text, 0.0f);
}

Response selectable_row(Ui& ui, Id id, bool selected, std::string_view text, float width) {
  using namespace widget_detail;
  const Spacing& sp = ui.style().spacing;
  const Visuals& vis = ui.style().visuals;
  base::Arc<Galley> g = body_text(ui, text);
  Vec2 size = g->size() + sp.button_padding * 2.0f;
  size.y = std::max(size.y, sp.interact_height);
  if (width > 0.0f && std::isfinite(width)) size.x = std::max(size.x, width);
  Response r = ui.interact(ui.allocate_space(size), id, Sense::clicks());
  const WidgetVisuals& look = look_of(ui, r);
  if (selected) {
    ui.painter().rect_filled(r.rect, look.corner_radius, vis.selection.bg_fill);
  } else if (r.hovered || r.is_pointer_button_down_on || r.has_focus) {
    ui.painter().rect_filled(r.rect, look.corner_radius, look.weak_bg_fill);
  }
  const Color32 c = selected ? vis.selection.stroke.color : text_color(ui, r, look);
  ui.painter().galley({r.rect.min.x + sp.button_padding.x, r.rect.center().y - g->size().y * 0.5f},
                      g, c);
  ui.ctx().widget_info(
      r, WidgetInfo::labeled(WidgetRole::SelectableLabel, r.enabled, text).with_selected(selected));
  return r;
}

}  // namespace vexil::ui
