#include "vexil/ui/style.h"

namespace vexil::ui {

Visuals Visuals::light() {
  Visuals v;
  v.dark_mode = false;
  auto gray = [](std::uint8_t l) { return Color32::from_gray(l); };
  v.noninteractive = {gray(248), {1.0f, gray(190)}, {1.0f, gray(80)}, CornerRadius::same(2),
                      0,         gray(248)};
  v.inactive = {gray(230), {0.0f, Color32::TRANSPARENT}, {1.0f, gray(60)}, CornerRadius::same(2), 0,
                gray(230)};
  v.hovered = {gray(220), {1.0f, gray(105)}, {1.5f, Color32::BLACK}, CornerRadius::same(3),
               1,         gray(220)};
  v.active = {gray(165), {1.0f, Color32::BLACK}, {2.0f, Color32::BLACK}, CornerRadius::same(2), 1,
              gray(165)};
  v.open = {gray(228), {1.0f, gray(160)}, {1.0f, Color32::BLACK}, CornerRadius::same(2),
            0,         gray(210)};
  v.selection = {Color32::from_rgb(144, 209, 255), {1.0f, Color32::from_rgb(0, 83, 125)}};
  v.hyperlink_color = Color32::from_rgb(0, 155, 255);
  v.extreme_bg_color = Color32::WHITE;
  v.window_fill = gray(248);
  v.panel_fill = gray(248);
  v.weak_text_color = gray(120);
  v.modal_dim = Color32::from_black_alpha(100);
  v.popup_shadow = {{6, 10}, 8.0f, Color32::from_black_alpha(25)};
  v.text_cursor = {2.0f, Color32::from_rgb(0, 83, 125)};
  return v;
}

Visuals Visuals::dark() {
  Visuals v;
  v.dark_mode = true;
  auto gray = [](std::uint8_t l) { return Color32::from_gray(l); };
  v.noninteractive = {gray(27), {1.0f, gray(60)}, {1.0f, gray(140)}, CornerRadius::same(2),
                      0,        gray(27)};
  v.inactive = {gray(60), {0.0f, Color32::TRANSPARENT}, {1.0f, gray(180)}, CornerRadius::same(2), 0,
                gray(60)};
  v.hovered = {gray(70), {1.0f, gray(150)}, {1.5f, gray(240)}, CornerRadius::same(3), 1, gray(70)};
  v.active = {gray(55), {1.0f, Color32::WHITE}, {2.0f, Color32::WHITE}, CornerRadius::same(2), 1,
              gray(55)};
  v.open = {gray(45), {1.0f, gray(60)}, {1.0f, gray(210)}, CornerRadius::same(2), 0, gray(45)};
  v.selection = {Color32::from_rgb(0, 92, 128), {1.0f, Color32::from_rgb(192, 222, 255)}};
  v.hyperlink_color = Color32::from_rgb(90, 170, 255);
  v.extreme_bg_color = gray(10);
  v.window_fill = gray(27);
  v.panel_fill = gray(27);
  v.weak_text_color = gray(140);
  v.modal_dim = Color32::from_black_alpha(160);
  v.popup_shadow = {{6, 10}, 8.0f, Color32::from_black_alpha(96)};
  v.text_cursor = {2.0f, Color32::from_rgb(192, 222, 255)};
  return v;
}

WidgetState Visuals::state_of(bool enabled, bool hovered_now, bool pressed, bool open) {
  if (!enabled) return WidgetState::Disabled;
  if (pressed) return WidgetState::Active;
  if (open) return WidgetState::Open;
  if (hovered_now) return WidgetState::Hovered;
  return WidgetState::Inactive;
}

const WidgetVisuals& Visuals::look(WidgetState state) const {
  switch (state) {
    case WidgetState::Inactive:
      return inactive;
    case WidgetState::Hovered:
      return hovered;
    case WidgetState::Active:
      return active;
    case WidgetState::Open:
      return open;
    case WidgetState::Disabled:
      break;
  }
  return noninteractive;
}

const WidgetVisuals& Visuals::for_state(bool enabled, bool hovered_now, bool pressed) const {
  if (!enabled) return noninteractive;
  if (pressed) return active;
  if (hovered_now) return hovered;
  return inactive;
}

}  // namespace vexil::ui
