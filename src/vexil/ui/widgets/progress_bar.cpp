#include "vexil/ui/widgets/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "vexil/ui/widgets/common.h"

namespace vexil::ui {

Response progress_bar(Ui& ui, float progress, std::optional<std::string_view> text) {
  using namespace widget_detail;
  progress = progress > 0.0f ? std::min(progress, 1.0f) : 0.0f;
  const Visuals& vis = ui.style().visuals;
  float w = ui.available_rect().width();
  if (!std::isfinite(w) || w <= 0.0f) w = ui.style().spacing.slider_width * 2.0f;
  const float h = ui.style().spacing.interact_height;
  Response r = ui.interact(ui.allocate_space({w, h}), ui.next_auto_id(), Sense::hover());
  const CornerRadius cr = CornerRadius::same(h * 0.5f);
  ui.painter().rect_filled(r.rect, cr, vis.extreme_bg_color);
  ui.painter().rect_stroke(r.rect, cr, vis.noninteractive.bg_stroke, StrokeKind::Inside);
  if (progress > 0.0f) {
    Rect fill = r.rect.shrink(1.0f);
    fill.max.x = fill.min.x + std::max(fill.width() * progress, h - 2.0f);
    ui.painter().rect_filled(fill, CornerRadius::same(h * 0.5f - 1.0f), vis.selection.bg_fill);
  }
  std::string label = text ? std::string(*text)
                           : std::to_string(static_cast<int>(std::lround(progress * 100))) + "%";
  base::Arc<Galley> g = body_text(ui, label, vis.inactive.fg_stroke.color);
  ui.painter().galley(Align2::CENTER_CENTER.align_size_within_rect(g->size(), r.rect).min, g,
                      vis.inactive.fg_stroke.color);
  ui.ctx().widget_info(
      r, WidgetInfo::labeled(WidgetRole::ProgressIndicator, true, label).with_value(progress));
  return r;
}

}  // namespace vexil::ui
