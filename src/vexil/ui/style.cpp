#include "vexil/ui/style.h"

namespace vexil::ui {

Visuals Visuals::light() {
  Visuals v;
  v.dark_mode = false;
  auto gray = [](std::uint8_t l) { return Color32::from_gray(l); };
  v.noninteractive = {gray(248), {1.0f, gray(190)}, {1.0f, gray(80)}, CornerRadius::same(2), 0};
  v.inactive = {
      gray(230), {0.0f, Color32::TRANSPARENT}, {1.0f, gray(60)}, CornerRadius::same(2), 0};
  v.hovered = {gray(220), {1.0f, gray(105)}, {1.5f, Color32::BLACK}, CornerRadius::same(3), 1};
  v.active = {gray(165), {1.0f, Color32::BLACK}, {2.0f, Color32::BLACK}, CornerRadius::same(2), 1};
  v.window_fill = gray(248);
  v.panel_fill = gray(248);
  v.weak_text_color = gray(120);
  v.modal_dim = Color32::from_black_alpha(100);
  return v;
}

Visuals Visuals::dark() {
  Visuals v;
  v.dark_mode = true;
  auto gray = [](std::uint8_t l) { return Color32::from_gray(l); };
  v.noninteractive = {gray(27), {1.0f, gray(60)}, {1.0f, gray(140)}, CornerRadius::same(2), 0};
  v.inactive = {
      gray(60), {0.0f, Color32::TRANSPARENT}, {1.0f, gray(180)}, CornerRadius::same(2), 0};
  v.hovered = {gray(70), {1.0f, gray(150)}, {1.5f, gray(240)}, CornerRadius::same(3), 1};
  v.active = {gray(55), {1.0f, Color32::WHITE}, {2.0f, Color32::WHITE}, CornerRadius::same(2), 1};
  v.window_fill = gray(27);
  v.panel_fill = gray(27);
  v.weak_text_color = gray(140);
  v.modal_dim = Color32::from_black_alpha(160);
  return v;
}

const WidgetVisuals& Visuals::for_state(bool enabled, bool hovered_now, bool pressed) const {
  if (!enabled) return noninteractive;
  if (pressed) return active;
  if (hovered_now) return hovered;
  return inactive;
}

}  // namespace vexil::ui
