#pragma once
// The font-free estimate of a text's width, used where no real font measures the text.

#include <string_view>

namespace tabulorix::display {

// Pixels at 100% zoom: the characters' width factors (fractions of the font size) times the
// size in points, times 1.07 when bold, times 96 / 72. Computed in 32-bit floating point.
float estimate_text_width(std::string_view text, float font_size, bool bold);

}  // namespace tabulorix::display
