#pragma once
#include "vexil/ui/ui.h"

namespace vexil::ui {

// Hue, saturation, value and alpha, each in [0, 1].
struct Hsva {
  float h = 0.0f, s = 0.0f, v = 0.0f, a = 1.0f;
  static Hsva from_color(Color32 c);
  Color32 to_color() const;
  bool operator==(const Hsva&) const = default;
};

// A saturation-value square over the current hue, a hue strip below it and a swatch of the
// colour; pressing or dragging in either sets the colour (marked changed).
Response color_picker_hsv(Ui& ui, Id id, Hsva& color);

}  // namespace vexil::ui
