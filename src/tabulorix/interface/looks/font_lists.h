#pragma once
// Small list operations of the font setup and the font boxes: candidate lists from folders and
// from the system catalogue, the faces the text engine cannot use, symbol fallbacks for a font
// without their glyphs, and the orders of faces and font names.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/interface/looks/fonts.h"
#include "vexil/ui/text.h"

namespace tabulorix::interface {

// One face of an installed font as the system catalogue lists it.
struct SystemFontEntry {
  std::string family;
  std::vector<std::string> other_names;  // localised or alternative family names
  std::string path;
  std::uint32_t face = 0;
  float weight = 400;  // 600 and above is bold
  bool italic = false;
};

// "{folder}\{name}" for each name, face 0; nothing is looked up on disk.
std::vector<FontCandidate> windows_font_candidates(std::string_view folder,
                                                   const std::vector<std::string>& names);
// Appends the catalogue's entries in their order.
void catalogue_font_candidates(std::vector<SystemFontEntry> entries,
                               std::vector<FontCandidate>& candidates);
// The fonts the text engine cannot use (not a font, no usable character map), in name order.
std::vector<std::string> unusable_font_names(
    const std::map<std::string, vexil::ui::FontData>& fonts);
// U+2715, U+2713 and U+2303 replaced by near equivalents where the font has no glyph for them.
std::string glyph_safe_text(std::string_view text, const std::function<bool(char32_t)>& has_glyph);

std::vector<SystemFontEntry> faces_of_family(const std::vector<SystemFontEntry>& catalogue,
                                             std::string_view family);
std::vector<SystemFontEntry> faces_listing_name(const std::vector<SystemFontEntry>& catalogue,
                                                const SystemFontEntry& chosen,
                                                std::string_view requested);
// Lightest first; upright before italic; then by face index.
void sort_family_faces(std::vector<SystemFontEntry>& faces);
// By the names' full lower-case mapping; equal keys keep their order.
void sort_font_names_caseless(std::vector<std::string>& names);
// As above, equal keys then by the names' bytes.
void sort_matched_font_names(std::vector<std::string>& names);

}  // namespace tabulorix::interface
