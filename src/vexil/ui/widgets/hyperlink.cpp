#include "vexil/ui/widgets/hyperlink.h"

#include "vexil/ui/widgets/common.h"

namespace vexil::ui {

Response hyperlink(Ui& ui, std::string_view text, std::string_view url) {
  using namespace widget_detail;
  const Color32 color = ui.style().visuals.hyperlink_color;
  base::Arc<Galley> g = body_text(ui, text, color);
  Response r = ui.interact(ui.allocate_space(g->size()), ui.next_auto_id(), Sense::clicks());
  const Color32 c = r.enabled ? color : color.gamma_multiply(ui.style().visuals.disabled_alpha);
  ui.painter().galley(r.rect.min, g, c);
  if (r.hovered && r.enabled) {
    ui.ctx().set_cursor_icon(CursorIcon::PointingHand);
    ui.painter().hline(r.rect.min.x, r.rect.max.x, r.rect.max.y - 1.0f, {1.0f, c});
  }
  if (r.clicked() && !url.empty()) ui.ctx().open_url(std::string(url));
  ui.ctx().widget_info(r, WidgetInfo::labeled(WidgetRole::Link, r.enabled, text));
  return r;
}

}  // namespace vexil::ui
