#pragma once
// System fonts through fontconfig: a named family's file, a font that covers a character, and
// the kit's default fallback chains (the DejaVu and Noto families first, then whatever the
// system offers for the scripts they miss).

#include <optional>
#include <string>
#include <string_view>

#include "vexil/ui/text.h"

namespace vexil::ui {

struct SystemFont {
  std::string path;
  int index = 0;       // face inside a collection
  std::string family;  // as fontconfig names it
  bool operator==(const SystemFont&) const = default;
};

// The regular face of `family` (case and spaces as fontconfig compares them); none when the
// system has no such family, rather than fontconfig's nearest substitute.
std::optional<SystemFont> find_system_font(std::string_view family);
// A font that has a glyph for `c`, preferring regular sans faces; none when no font has one.
std::optional<SystemFont> find_font_for_char(char32_t c);

// "proportional" and "monospace" chains: DejaVu Sans (Mono), Noto Sans (Mono), Noto Sans
// Arabic, Hebrew and CJK, Noto Color Emoji, Droid Sans Fallback, where installed. Fonts are
// read from their files; a family missing from the system is left out.
FontDefinitions default_font_definitions();

}  // namespace vexil::ui
