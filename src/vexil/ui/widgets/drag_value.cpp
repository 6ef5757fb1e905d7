#include "vexil/ui/widgets/drag_value.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "vexil/ui/widgets/common.h"

namespace vexil::ui {

Response drag_value(Ui& ui, double& value, const DragValueOptions& o) {
  using namespace widget_detail;
  const double before = value;
  auto clamp = [&](double v) {
    if (!std::isfinite(v)) v = o.min.value_or(0.0);
    if (o.min) v = std::max(v, *o.min);
    if (o.max) v = std::min(v, *o.max);
    return v;
  };
  value = clamp(value);
  const Spacing& sp = ui.style().spacing;
  const Id id = o.label.empty() ? ui.next_auto_id() : ui.make_id(o.label).with("drag");
  const std::string shown_before = fmt::format("{:.{}f}", value, std::clamp(o.decimals, 0, 12));
  base::Arc<Galley> g0 = body_text(ui, shown_before);
  Vec2 size{std::max(g0->size().x + sp.button_padding.x * 2.0f, 40.0f), sp.interact_height};
  Response r = ui.interact(ui.allocate_space(size), id, Sense::click_and_drag());
  if (r.hovered) ui.ctx().set_cursor_icon(CursorIcon::ResizeHorizontal);
  if (r.dragged) value = clamp(value + static_cast<double>(r.drag_delta.x) * o.speed);
  if (r.has_focus) {
    InputState& in = ui.ctx().input_mut();
    const auto up = in.count_and_consume_key({}, Key::ArrowUp);
    const auto down = in.count_and_consume_key({}, Key::ArrowDown);
    value = clamp(value + (static_cast<double>(up) - static_cast<double>(down)) * o.speed);
  }
  if (value != before) r.mark_changed();
  const WidgetVisuals& look = look_of(ui, r);
  ui.painter().rect(r.rect.expand(look.expansion), look.corner_radius, look.weak_bg_fill,
                    look.bg_stroke, StrokeKind::Inside);
  const std::string shown = fmt::format("{:.{}f}", value, std::clamp(o.decimals, 0, 12));
  base::Arc<Galley> g = body_text(ui, shown);
  ui.painter().galley(Align2::CENTER_CENTER.align_size_within_rect(g->size(), r.rect).min, g,
                      text_color(ui, r, look));
  ui.ctx().widget_info(r, WidgetInfo::labeled(WidgetRole::DragValue, r.enabled, o.label)
                              .with_value(value)
                              .with_text_value(shown));
  return r;
}

}  // namespace vexil::ui
