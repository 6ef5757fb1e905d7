#pragma once
// Galley: a laid-out text, positioned relative to its own top-left corner. The text layouter
// fills it; shapes only need its rows' rectangles and its bounds to place, mirror and rotate it.

#include <cstdint>
#include <string>
#include <vector>

#include "vexil/ui/color.h"
#include "vexil/ui/geometry.h"

namespace vexil::ui {

struct Glyph {
  std::uint32_t chr = 0;  // the Unicode scalar the glyph starts
  Pos2 pos;               // left end of the glyph on the baseline, galley-relative
  Vec2 size;              // advance width and row height
  Color32 color;
};

struct Row {
  Rect rect;  // galley-relative
  std::vector<Glyph> glyphs;
  bool ends_with_newline = false;
};

struct Galley {
  std::string text;
  std::vector<Row> rows;
  Rect rect = Rect::ZERO;         // the logical bounds of the text, galley-relative
  Rect mesh_bounds = Rect::ZERO;  // what the glyphs actually cover, galley-relative
  Vec2 size() const { return rect.size(); }
};

}  // namespace vexil::ui
