#include "vexil/ui/galley.h"

#include <algorithm>

namespace vexil::ui {

namespace {

float row_end_x(const Row& row) {
  if (row.glyphs.empty()) return row.rect.min.x;
  return row.glyphs.back().pos.x + row.glyphs.back().size.x;
}

}  // namespace

Rect Galley::pos_from_char(std::size_t ci) const {
  if (rows.empty()) return Rect::from_min_max({0, 0}, {0, 0});
  ci = std::min(ci, num_chars);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    // The end of a wrapped row is the start of the next one.
    if (ci >= row.char_end && r + 1 < rows.size()) continue;
    float x = row_end_x(row);
    for (const Glyph& g : row.glyphs) {
      if (g.char_index >= ci) {
        x = g.pos.x;
        break;
      }
    }
    return Rect::from_min_max({x, row.rect.min.y}, {x, row.rect.max.y});
  }
  return Rect::ZERO;
}

std::size_t Galley::char_from_pos(Vec2 pos) const {
  if (rows.empty()) return 0;
  std::size_t r = 0;
  while (r + 1 < rows.size() && pos.y >= rows[r].rect.max.y) ++r;
  const Row& row = rows[r];
  for (const Glyph& g : row.glyphs) {
    if (pos.x < g.pos.x + g.size.x * 0.5f) return g.char_index;
  }
  // Past the row's end: before its newline, or at the end of the text.
  if (row.ends_with_newline) return row.char_end - 1;
  return row.char_end;
}

}  // namespace vexil::ui
