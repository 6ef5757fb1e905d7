#include "tabulorix/display/text_width.h"

#include "base/utf8.h"

namespace tabulorix::display {

namespace {

struct Span {
  char32_t first;
  char32_t last;
};

bool in_any(char32_t c, std::initializer_list<Span> spans) {
  for (const Span& s : spans)
    if (c >= s.first && c <= s.last) return true;
  return false;
}

// The first matching row decides.
float width_factor(char32_t c) {
  if (c < 0x80) {
    switch (c) {
      case '!':
      case '\'':
      case ',':
      case '.':
      case ':':
      case ';':
      case 'i':
      case 'j':
      case 'l':
      case '|':
        return 0.28f;
      case ' ':
      case '(':
      case ')':
      case '-':
      case 'I':
      case 'f':
      case 'r':
      case 't':
        return 0.38f;
      case 'M':
      case 'W':
      case 'm':
      case 'w':
        return 0.85f;
      default:
        break;
    }
    if (c >= 'A' && c <= 'Z') return 0.65f;
    if (c >= '0' && c <= '9') return 0.56f;
    return 0.52f;
  }
  if (in_any(c, {{0x0660, 0x0669}, {0x06F0, 0x06F9}})) return 0.56f;
  if (in_any(c, {{0x0610, 0x061A},
                 {0x061C, 0x061C},
                 {0x064B, 0x065F},
                 {0x0670, 0x0670},
                 {0x06D6, 0x06DC},
                 {0x06DF, 0x06E4},
                 {0x06E7, 0x06E8},
                 {0x06EA, 0x06ED},
                 {0x0897, 0x089F},
                 {0x08CA, 0x08E1},
                 {0x08E3, 0x08FF},
                 {0x200B, 0x200F},
                 {0x202A, 0x202E},
                 {0x2060, 0x2069},
                 {0xFE20, 0xFE2F},
                 {0xFEFF, 0xFEFF}}))
    return 0.0f;
  if (c == 0xFDFD) return 11.0f;
  if (in_any(c, {{0xFBC3, 0xFBD2}, {0xFD40, 0xFD4F}, {0xFD90, 0xFD91}, {0xFDC8, 0xFDCF}}))
    return 1.6f;
  if (in_any(c, {{0xFDF0, 0xFDFC}, {0xFDFE, 0xFDFF}})) return 1.2f;
  if (in_any(c, {{0x0600, 0x06FF},
                 {0x0750, 0x077F},
                 {0x0870, 0x08FF},
                 {0xFB50, 0xFDFF},
                 {0xFE70, 0xFEFC}}))
    return 0.48f;
  return 1.0f;
}

}  // namespace

float estimate_text_width(std::string_view text, float font_size, bool bold) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < text.size();) sum += width_factor(base::utf8_next(text, i));
  return font_size * sum * (bold ? 1.07f : 1.0f) * 96.0f / 72.0f;
}

}  // namespace tabulorix::display
