#pragma once
// The font-free estimate of a text's width, used where no real font measures the text.

#include <string_view>

namespace tabulorix::display {

// Pixels at 100% zoom: the characters' width factors (fractions of the font size) times the
// size in points, times 1.07 when bold, times 96 / 72. Computed in 32-bit floating point.
float estimate_text_width(std::string_view text, float font_size, bool bold);
// The two halves of that estimate, for callers that keep the factor sum of a text they measure
// again: estimate_text_width(t, s, b) == width_from_factors(text_width_factors(t), s, b).
float text_width_factors(std::string_view text);
float width_from_factors(float factors, float font_size, bool bold);

}  // namespace tabulorix::display
