#pragma once
// The kit's test font under the family names the grid asks for.

#include "vexil/ui/testing/frame_driver.h"

namespace tabulorix::interface::grid {

inline vexil::ui::FontDefinitions grid_test_fonts() {
  vexil::ui::FontDefinitions defs = vexil::ui_testing::dejavu_sans_fonts();
  const auto chain = defs.families["proportional"];
  for (const char* f :
       {"cell", "cell-bold", "cell-italic", "cell-bold-italic", "serif", "mono", "ui"})
    defs.families[f] = chain;
  return defs;
}

}  // namespace tabulorix::interface::grid
