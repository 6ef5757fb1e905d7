#pragma once
// Style: spacing and the light and dark looks widgets draw with.

#include <cstdint>

#include "vexil/ui/color.h"
#include "vexil/ui/geometry.h"
#include "vexil/ui/text.h"

namespace vexil::ui {

// Which theme the interface wants: one of its own, or the system's.
enum class ThemePreference : std::uint8_t { Dark, Light, System };

// The look of a widget in one interaction state.
struct WidgetVisuals {
  Color32 bg_fill;   // the background of boxes that hold a value (fields, check boxes)
  Stroke bg_stroke;  // the outline
  Stroke fg_stroke;  // text and marks
  CornerRadius corner_radius;
  float expansion = 0.0f;  // how far the frame grows beyond the widget's rectangle
  Color32 weak_bg_fill;    // the fill of buttons and other clickable surfaces
};

// The five interaction states a widget is drawn in.
enum class WidgetState : std::uint8_t { Inactive, Hovered, Active, Open, Disabled };

struct Selection {
  Color32 bg_fill;  // behind selected text and selected items
  Stroke stroke;    // text on the selection, the caret
};

struct Shadow {
  Vec2 offset{6, 10};
  float blur = 8.0f;  // how far it fades out beyond the popup
  Color32 color = Color32::from_black_alpha(40);
};

struct Visuals {
  bool dark_mode = false;
  // `noninteractive` frames labels and panels; it is also the disabled look.
  WidgetVisuals noninteractive, inactive, hovered, active, open;
  Selection selection;
  Color32 hyperlink_color;
  Color32 extreme_bg_color;  // text fields and other wells
  Color32 window_fill;
  Color32 panel_fill;
  Color32 weak_text_color;
  Color32 modal_dim;
  Shadow popup_shadow;
  Stroke text_cursor{2.0f, Color32::BLACK};
  float disabled_alpha = 0.5f;  // opacity of disabled widgets

  static Visuals light();
  static Visuals dark();
  // The look for a response: active while pressed, hovered, else inactive.
  const WidgetVisuals& for_state(bool enabled, bool hovered_now, bool pressed) const;
  // The state, in this precedence: disabled, active (pressed), open (its popup is open),
  // hovered, inactive.
  static WidgetState state_of(bool enabled, bool hovered_now, bool pressed, bool open);
  const WidgetVisuals& look(WidgetState state) const;
};

struct Spacing {
  Vec2 item_spacing{8.0f, 3.0f};
  Vec2 button_padding{4.0f, 1.0f};
  float interact_height = 18.0f;  // minimum height of a clickable row
  Vec2 text_edit_margin{4.0f, 2.0f};
  float text_edit_width = 280.0f;  // single-line fields without a width of their own
  float icon_width = 14.0f;        // check boxes, radio buttons
  float icon_spacing = 4.0f;       // between an icon and its text
  float slider_width = 100.0f;
  float combo_width = 100.0f;
  float combo_height = 200.0f;  // the longest list before it scrolls
  float menu_width = 150.0f;    // the least width of a menu
  float indent = 18.0f;         // of a collapsing header's body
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
