#include "vexil/ui/galley.h"

#include <algorithm>

namespace vexil::ui {

namespace {

// The glyph of the smallest char index ≥ ci, or null.
const Glyph* glyph_at_or_after(const Row& row, std::size_t ci) {
  const Glyph* best = nullptr;
  for (const Glyph& g : row.glyphs) {
    if (g.char_index >= ci && (!best || g.char_index < best->char_index)) best = &g;
  }
  return best;
}

const Glyph* last_logical(const Row& row) {
  const Glyph* best = nullptr;
  for (const Glyph& g : row.glyphs) {
    if (!best || g.char_index > best->char_index) best = &g;
  }
  return best;
}

std::size_t row_end_char(const Row& row) {
  return row.ends_with_newline ? row.char_end - 1 : row.char_end;
}

// The char after glyph `g`'s cluster in logical order.
std::size_t next_char(const Row& row, const Glyph& g) {
  std::size_t best = row_end_char(row);
  for (const Glyph& h : row.glyphs) {
    if (h.char_index > g.char_index && h.char_index < best) best = h.char_index;
  }
  return best;
}

}  // namespace

Rect Galley::pos_from_char(std::size_t ci) const {
  if (rows.empty()) return Rect::from_min_max({0, 0}, {0, 0});
  ci = std::min(ci, num_chars);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    // The end of a wrapped row is the start of the next one.
    if (ci >= row.char_end && r + 1 < rows.size()) continue;
    float x = row.rect.min.x;
    if (const Glyph* g = glyph_at_or_after(row, ci)) {
      x = g->rtl ? g->pos.x + g->size.x : g->pos.x;
    } else if (const Glyph* h = last_logical(row)) {
      x = h->rtl ? h->pos.x : h->pos.x + h->size.x;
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
  if (row.glyphs.empty()) return snap(row.char_start);
  const Glyph* hit = &row.glyphs.front();
  bool left_half = true;
  if (pos.x >= row.glyphs.back().pos.x + row.glyphs.back().size.x) {
    hit = &row.glyphs.back();
    left_half = false;
  } else {
    for (const Glyph& g : row.glyphs) {
      if (pos.x < g.pos.x + g.size.x) {
        hit = &g;
        left_half = pos.x < g.pos.x + g.size.x * 0.5f;
        break;
      }
    }
  }
  // Left of a left-to-right glyph is before it; left of a right-to-left glyph is after it.
  // Glyphs of one grapheme cluster in separate font clusters still land on its start.
  return snap(left_half != hit->rtl ? hit->char_index : next_char(row, *hit));
}

std::size_t Galley::snap(std::size_t ci) const {
  ci = std::min(ci, num_chars);
  if (grapheme_starts.empty()) return ci;  // a galley built by hand: every char stands alone
  auto it = std::upper_bound(grapheme_starts.begin(), grapheme_starts.end(), ci);
  return it == grapheme_starts.begin() ? 0 : *(it - 1);
}

std::size_t Galley::next_cursor(std::size_t ci) const {
  if (grapheme_starts.empty()) return std::min(ci + 1, num_chars);
  auto it =
      std::upper_bound(grapheme_starts.begin(), grapheme_starts.end(), std::min(ci, num_chars));
  return it == grapheme_starts.end() ? num_chars : *it;
}

std::size_t Galley::prev_cursor(std::size_t ci) const {
  ci = std::min(ci, num_chars);
  if (grapheme_starts.empty()) return ci == 0 ? 0 : ci - 1;
  auto it = std::lower_bound(grapheme_starts.begin(), grapheme_starts.end(), ci);
  return it == grapheme_starts.begin() ? 0 : *(it - 1);
}

}  // namespace vexil::ui
