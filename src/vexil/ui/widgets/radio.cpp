#include "vexil/ui/widgets/radio.h"

#include <algorithm>

#include "vexil/ui/widgets/common.h"

namespace vexil::ui {

Response radio(Ui& ui, bool selected, std::string_view text) {
  return radio(ui, ui.next_auto_id(), selected, text);
}

Response radio(Ui& ui, Id id, bool selected, std::string_view text) {
  using namespace widget_detail;
  const Spacing& sp = ui.style().spacing;
  base::Arc<Galley> g = body_text(ui, text);
  const float icon = sp.icon_width;
  const Vec2 size{icon + sp.icon_spacing + g->size().x,
                  std::max({icon, g->size().y, sp.interact_height})};
  Response r = ui.interact(ui.allocate_space(size), id, Sense::clicks());
  const WidgetVisuals& look = look_of(ui, r);
  const Pos2 c{r.rect.min.x + icon * 0.5f, r.rect.center().y};
  ui.painter().circle(c, icon * 0.5f + look.expansion, look.bg_fill, look.bg_stroke);
  const Color32 fg = text_color(ui, r, look);
  if (selected) ui.painter().circle_filled(c, icon * 0.25f, fg);
  ui.painter().galley({r.rect.min.x + icon + sp.icon_spacing, c.y - g->size().y * 0.5f}, g, fg);
  ui.ctx().widget_info(
      r, WidgetInfo::labeled(WidgetRole::RadioButton, r.enabled, text).with_selected(selected));
  return r;
}

}  // namespace vexil::ui
