#pragma once
// Galley: a laid-out text, positioned relative to its own top-left corner. Rows hold glyphs in
// visual order; char indices count Unicode scalars of the job's text (logical order).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexil/ui/color.h"
#include "vexil/ui/geometry.h"

namespace vexil::ui {

// The shaping a galley laid out for editing keeps, so the next edit reuses it (opaque).
struct ShapedText;

struct Glyph {
  std::uint32_t chr = 0;       // the Unicode scalar the glyph's cluster starts with
  std::size_t char_index = 0;  // of that scalar in the text
  Pos2 pos;                    // left end of the glyph on the baseline, galley-relative
  Vec2 size;                   // advance width and row height (the tallest font of the row)
  Vec2 offset;                 // where the shaper moved it from the pen (marks), y down
  Color32 color;
  std::uint32_t glyph_id = 0;    // in its font; 0 draws the font's replacement box
  std::uint16_t font_index = 0;  // into the Fonts' loaded fonts
  float font_size = 0.0f;        // points
  float ascent = 0.0f;           // of its own font at that size
  float font_height = 0.0f;      // its own font's line height at that size
  bool rtl = false;              // in a right-to-left run: the cursor before it is at its right
  std::uint32_t section = 0;     // of the job, for its underline and strikethrough
  bool operator==(const Glyph&) const = default;
};

// The lines a section draws through its glyphs.
struct TextDecoration {
  Stroke underline;
  Stroke strikethrough;
  bool operator==(const TextDecoration&) const = default;
};

struct Row {
  Rect rect;                   // galley-relative
  std::vector<Glyph> glyphs;   // in visual order, left to right
  std::size_t char_start = 0;  // first char of the row
  std::size_t char_end = 0;    // one past its last char (newline included)
  bool ends_with_newline = false;
  bool operator==(const Row&) const = default;
};

struct Galley {
  std::string text;
  std::vector<Row> rows;
  Rect rect = Rect::ZERO;         // the logical bounds of the text, galley-relative
  Rect mesh_bounds = Rect::ZERO;  // what the glyphs actually cover, galley-relative
  std::size_t num_chars = 0;
  bool elided = false;  // rows were cut off by the row limit
  // Per section of the job, when any section has an underline or strikethrough (else empty).
  std::vector<TextDecoration> decorations;
  // Char indices where a grapheme cluster starts, ascending, num_chars last.
  std::vector<std::size_t> grapheme_starts;
  // Kept only by `Fonts::relayout_job`, for the next version of the text.
  std::shared_ptr<const ShapedText> shaping;

  Vec2 size() const { return rect.size(); }
  // The text cursor before char `ci` (clamped to the text) as a zero-width rectangle.
  Rect pos_from_char(std::size_t ci) const;
  // The char index whose cursor position is nearest to `pos`.
  std::size_t char_from_pos(Vec2 pos) const;
  // Cursor moves by grapheme: never to a char inside a cluster (an emoji sequence, a letter
  // with its marks). `snap` moves a char index back to its cluster's start.
  std::size_t snap(std::size_t ci) const;
  std::size_t next_cursor(std::size_t ci) const;
  std::size_t prev_cursor(std::size_t ci) const;
};

}  // namespace vexil::ui
