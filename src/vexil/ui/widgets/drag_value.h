#pragma once
#include <optional>
#include <string_view>

#include "vexil/ui/ui.h"

namespace vexil::ui {

struct DragValueOptions {
  double speed = 1.0;  // value change per point dragged, and per Up/Down press
  std::optional<double> min, max;
  int decimals = 0;
  std::string_view label;  // the accessible name
};

// A number in a box: dragging sideways changes it by `speed` per point, Up/Down by `speed`
// while focused; clamped to the range when given; NaN becomes the range's start (else 0).
Response drag_value(Ui& ui, double& value, const DragValueOptions& options = {});

}  // namespace vexil::ui
