#pragma once
// Style: spacing and the light and dark looks widgets draw with.

#include "vexil/ui/color.h"
#include "vexil/ui/geometry.h"
#include "vexil/ui/text.h"

namespace vexil::ui {

// Which theme the interface wants: one of its own, or the system's.
enum class ThemePreference : std::uint8_t { Dark, Light, System };

// The look of a widget in one interaction state.
struct WidgetVisuals {
  Color32 bg_fill;
  Stroke bg_stroke;
  Stroke fg_stroke;  // text and marks
  CornerRadius corner_radius;
  float expansion = 0.0f;  // how far the frame grows beyond the widget's rectangle
};

struct Visuals {
  bool dark_mode = false;
  WidgetVisuals noninteractive, inactive, hovered, active;
  Color32 window_fill;
  Color32 panel_fill;
  Color32 weak_text_color;
  Color32 modal_dim;
  float disabled_alpha = 0.5f;  // opacity of disabled widgets

  static Visuals light();
  static Visuals dark();
  // The look for a response: active while pressed, hovered, else inactive.
  const WidgetVisuals& for_state(bool enabled, bool hovered_now, bool pressed) const;
};

struct Spacing {
  Vec2 item_spacing{8.0f, 3.0f};
  Vec2 button_padding{4.0f, 1.0f};
  float interact_height = 18.0f;  // minimum height of a clickable row
};

struct Style {
  FontId body{14.0f, FontFamily::proportional()};
  Spacing spacing;
  Visuals visuals = Visuals::light();
  // Hover tooltips: shown once their widget has been hovered this long without a break, their
  // contents at most this wide.
  double tooltip_delay = 0.5;  // seconds
  float tooltip_width = 360.0f;
};

}  // namespace vexil::ui
