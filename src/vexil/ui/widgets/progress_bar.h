#pragma once
#include <optional>
#include <string_view>

#include "vexil/ui/ui.h"

namespace vexil::ui {

// A bar filled to `progress` (clamped to [0, 1]; NaN is 0) with optional text over it, the
// room left wide.
Response progress_bar(Ui& ui, float progress, std::optional<std::string_view> text = {});

}  // namespace vexil::ui
