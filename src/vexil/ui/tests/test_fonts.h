#pragma once
// The font set of the tests that lay out or draw text: DejaVu Sans as the proportional family,
// from the file Debian's fonts-dejavu-core installs, so glyph sizes are the same on every machine.

#include "vexil/ui/text.h"

namespace vexil::ui {

inline FontDefinitions dejavu_sans_test_fonts() {
  FontDefinitions defs;
  defs.font_data["sans"] =
      FontDefinitions::from_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  defs.families["proportional"] = {"sans"};
  return defs;
}

}  // namespace vexil::ui
