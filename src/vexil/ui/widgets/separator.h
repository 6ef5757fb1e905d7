#pragma once
#include "vexil/ui/ui.h"

namespace vexil::ui {

// A thin line across the region (along a horizontal layout: a vertical one).
Response separator(Ui& ui);

}  // namespace vexil::ui
