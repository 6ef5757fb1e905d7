#include "vexil/ui/widgets/slider.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "vexil/ui/widgets/common.h"

namespace vexil::ui {
namespace {

bool use_log(double min, double max, bool logarithmic) {
  return logarithmic && min > 0.0 && max > 0.0 && std::isfinite(min) && std::isfinite(max);
}

}  // namespace

double slider_value_at(double t, double min, double max, bool logarithmic) {
  t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
  if (use_log(min, max, logarithmic))
    return std::exp(std::log(min) + t * (std::log(max) - std::log(min)));
  return min + t * (max - min);
}

double slider_position_of(double value, double min, double max, bool logarithmic) {
  double t = 0.0;
  if (use_log(min, max, logarithmic)) {
    const double span = std::log(max) - std::log(min);
    t = span != 0.0 && value > 0.0 ? (std::log(value) - std::log(min)) / span : 0.0;
  } else {
    t = max != min ? (value - min) / (max - min) : 0.0;
  }
  return std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
}

Response slider(Ui& ui, double& value, double min, double max, const SliderOptions& o) {
  return slider(ui, ui.next_auto_id(), value, min, max, o);
}

Response slider(Ui& ui, Id id, double& value, double min, double max, const SliderOptions& o) {
  using namespace widget_detail;
  const Spacing& sp = ui.style().spacing;
  const double before = value;
  const double lo = std::min(min, max), hi = std::max(min, max);
  if (!std::isfinite(value)) value = min;
  if (std::isfinite(lo) && std::isfinite(hi)) value = std::clamp(value, lo, hi);
  const float h = sp.interact_height;
  Response r = ui.interact(ui.allocate_space({sp.slider_width, h}), id, Sense::click_and_drag());
  const float radius = h * 0.4f;
  const float x0 = r.rect.min.x + radius, x1 = r.rect.max.x - radius;
  if ((r.is_pointer_button_down_on || r.clicked()) && ui.ctx().input().pointer().interact_pos()) {
    const Pos2 p = r.dragged ? *ui.ctx().input().pointer().hover_pos()
                             : *ui.ctx().input().pointer().interact_pos();
    value = slider_value_at((p.x - x0) / std::max(x1 - x0, 1.0f), min, max, o.logarithmic);
  }
  if (r.has_focus) {
    InputState& in = ui.ctx().input_mut();
    const int up = static_cast<int>(in.count_and_consume_key({}, Key::ArrowRight) +
                                    in.count_and_consume_key({}, Key::ArrowUp));
    const int down = static_cast<int>(in.count_and_consume_key({}, Key::ArrowLeft) +
                                      in.count_and_consume_key({}, Key::ArrowDown));
    if (up != down) {
      const double t = slider_position_of(value, min, max, o.logarithmic) + (up - down) * 0.01;
      value = slider_value_at(t, min, max, o.logarithmic);
    }
  }
  if (value != before && !(std::isnan(value) && std::isnan(before))) r.mark_changed();
  const Visuals& vis = ui.style().visuals;
  const WidgetVisuals& look = look_of(ui, r);
  const float cy = r.rect.center().y;
  const Rect rail = Rect::from_min_max({x0, cy - 2.0f}, {x1, cy + 2.0f});
  ui.painter().rect_filled(rail, CornerRadius::same(2), vis.inactive.bg_fill);
  const float t = static_cast<float>(slider_position_of(value, min, max, o.logarithmic));
  const float x = x0 + (x1 - x0) * t;
  ui.painter().rect_filled(rail.with_max_x(x), CornerRadius::same(2), vis.selection.bg_fill);
  ui.painter().circle({x, cy}, radius + look.expansion, look.weak_bg_fill,
                      look.bg_stroke.is_empty() ? vis.noninteractive.bg_stroke : look.bg_stroke);
  const std::string shown = fmt::format("{:.{}f}", value, std::clamp(o.decimals, 0, 12));
  ui.label(o.text.empty() ? shown : shown + " " + o.text);
  ui.ctx().widget_info(
      r, WidgetInfo::labeled(WidgetRole::Slider, r.enabled, o.text).with_value(value));
  return r;
}

}  // namespace vexil::ui
