#pragma once
#include <string>

#include "vexil/ui/ui.h"

namespace vexil::ui {

struct SliderOptions {
  // Positions follow the logarithm of the value (both ends must be positive, else linear).
  bool logarithmic = false;
  std::string text;  // shown after the value, and the accessible name
  int decimals = 2;  // of the value shown
};

// A horizontal slider over [min, max] (ends in either order). A press or drag sets the value
// at the pointer; Left/Right (and Down/Up) step it by a hundredth of the track while focused.
// A value outside the range or NaN is brought into it.
Response slider(Ui& ui, double& value, double min, double max, const SliderOptions& options = {});
Response slider(Ui& ui, Id id, double& value, double min, double max,
                const SliderOptions& options = {});

// The value at `t` ∈ [0, 1] of the track and back (exposed for callers that draw their own).
double slider_value_at(double t, double min, double max, bool logarithmic);
double slider_position_of(double value, double min, double max, bool logarithmic);

}  // namespace vexil::ui
