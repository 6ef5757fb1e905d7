#include "vexil/ui/galley.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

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

// The grapheme starts in [from, to): where a cursor may stand inside a cluster the shaper drew
// as one glyph (a ligature).
std::vector<std::size_t> starts_in(const Galley& g, std::size_t from, std::size_t to) {
  std::vector<std::size_t> out;
  if (g.grapheme_starts.empty()) {
    for (std::size_t c = from; c < to; ++c) out.push_back(c);
    return out;
  }
  auto it = std::lower_bound(g.grapheme_starts.begin(), g.grapheme_starts.end(), from);
  for (; it != g.grapheme_starts.end() && *it < to; ++it) out.push_back(*it);
  if (out.empty() || out.front() != from) out.insert(out.begin(), from);
  return out;
}

// The horizontal extent of every glyph of the cluster starting at `ci`.
std::pair<float, float> cluster_extent(const Row& row, std::size_t ci) {
  float x0 = std::numeric_limits<float>::infinity(), x1 = -x0;
  for (const Glyph& h : row.glyphs) {
    if (h.char_index != ci) continue;
    x0 = std::min(x0, h.pos.x);
    x1 = std::max(x1, h.pos.x + h.size.x);
  }
  return {x0, x1};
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
    // Inside a cluster drawn as one glyph, the cluster's advance is split evenly by grapheme.
    const Glyph* owner = nullptr;
    for (const Glyph& g : row.glyphs) {
      if (g.char_index <= ci && (!owner || g.char_index > owner->char_index)) owner = &g;
    }
    std::size_t owner_end = owner ? next_char(row, *owner) : 0;
    if (owner && ci > owner->char_index && ci < owner_end) {
      std::vector<std::size_t> starts = starts_in(*this, owner->char_index, owner_end);
      auto k = static_cast<float>(std::upper_bound(starts.begin(), starts.end(), ci) -
                                  starts.begin() - 1);
      if (starts[static_cast<std::size_t>(k)] < ci) k += 1.0f;  // ci inside a grapheme: its end
      auto [x0, x1] = cluster_extent(row, owner->char_index);
      float f = k / static_cast<float>(starts.size());
      x = owner->rtl ? x1 - (x1 - x0) * f : x0 + (x1 - x0) * f;
    } else if (const Glyph* g = glyph_at_or_after(row, ci)) {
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
  // A point on a ligature of several graphemes lands on the nearest split of its advance.
  const std::size_t end = next_char(row, *hit);
  std::vector<std::size_t> starts = starts_in(*this, hit->char_index, end);
  if (starts.size() > 1) {
    auto [x0, x1] = cluster_extent(row, hit->char_index);
    float f = x1 > x0 ? std::clamp((pos.x - x0) / (x1 - x0), 0.0f, 1.0f) : 0.0f;
    if (hit->rtl) f = 1.0f - f;
    auto k = static_cast<std::size_t>(std::lround(f * static_cast<float>(starts.size())));
    return k >= starts.size() ? snap(end) : starts[k];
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
