#pragma once
// The kit's demo: a menu bar, a formula-bar text field, a side panel of widgets, a sheet of
// cells in several scripts, an open combo list and a floating window. `tabulorix-dev ui-demo`
// shows it and the pixel tests compare it with a reference frame.

#include <string>
#include <vector>

#include "vexil/ui/context.h"
#include "vexil/ui/widgets/color_picker.h"

namespace vexil::ui_testing {

struct DemoState {
  std::string formula = "=SUM(B2:B9)*1,5";
  std::string name = "Quarterly revenue";
  bool gridlines = true;
  bool headings = false;
  int orientation = 0;
  double zoom_slider = 100;
  double copies = 2;
  std::size_t font = 1;
  std::vector<std::string> fonts{"Arial",       "Calibri",     "Cambria",
                                 "Courier New", "DejaVu Sans", "Noto Sans"};
  ui::Hsva fill{0.33f, 0.6f, 0.7f, 1.0f};
  bool window_open = true;
  std::uint64_t frames = 0;
};

// One frame of the demo. On its first frame it focuses the text field and opens the combo list,
// so a screenshot shows both.
void demo_frame(ui::Context& ctx, DemoState& state);

}  // namespace vexil::ui_testing
