#include "tabulorix/interface/looks/font_lists.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/unicode.h"
#include "base/utf8.h"

namespace tabulorix::interface {

namespace {

// IEEE 754 total order as a signed integer key.
std::int64_t total_order_key(float f) {
  const auto bits = static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(f));
  return bits < 0 ? static_cast<std::int64_t>(bits ^ 0x7FFFFFFF) : bits;
}

}  // namespace

std::vector<FontCandidate> windows_font_candidates(std::string_view folder,
                                                   const std::vector<std::string>& names) {
  std::vector<FontCandidate> out;
  for (const std::string& n : names) out.push_back({std::string(folder) + "\\" + n, 0});
  return out;
}

void catalogue_font_candidates(std::vector<SystemFontEntry> entries,
                               std::vector<FontCandidate>& candidates) {
  for (SystemFontEntry& e : entries) candidates.push_back({std::move(e.path), e.face});
}

std::vector<std::string> unusable_font_names(
    const std::map<std::string, vexil::ui::FontData>& fonts) {
  std::vector<std::string> out;
  for (const auto& [name, data] : fonts)
    if (!data.bytes || !font_face_usable(*data.bytes, static_cast<std::uint32_t>(data.index)))
      out.push_back(name);
  return out;
}

std::string glyph_safe_text(std::string_view text, const std::function<bool(char32_t)>& has_glyph) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = base::utf8_next(text, i);
    if (!has_glyph(c)) {
      if (c == U'\u2715') {
        out += "\u00d7";
        continue;
      }
      if (c == U'\u2713') {
        out += "\u2714";
        continue;
      }
      if (c == U'\u2303') {
        out += '^';
        continue;
      }
    }
    out.append(text.substr(start, i - start));
  }
  return out;
}

std::vector<SystemFontEntry> faces_of_family(const std::vector<SystemFontEntry>& catalogue,
                                             std::string_view family) {
  std::vector<SystemFontEntry> out;
  for (const SystemFontEntry& e : catalogue)
    if (base::ascii_eq_ignore_case(e.family, family)) out.push_back(e);
  return out;
}

std::vector<SystemFontEntry> faces_listing_name(const std::vector<SystemFontEntry>& catalogue,
                                                const SystemFontEntry& chosen,
                                                std::string_view requested) {
  std::vector<SystemFontEntry> out;
  for (const SystemFontEntry& e : catalogue) {
    if (!base::ascii_eq_ignore_case(e.family, chosen.family)) continue;
    if (std::any_of(e.other_names.begin(), e.other_names.end(),
                    [&](const std::string& n) { return base::ascii_eq_ignore_case(n, requested); }))
      out.push_back(e);
  }
  return out;
}

void sort_family_faces(std::vector<SystemFontEntry>& faces) {
  std::stable_sort(faces.begin(), faces.end(),
                   [](const SystemFontEntry& a, const SystemFontEntry& b) {
                     const auto wa = total_order_key(a.weight), wb = total_order_key(b.weight);
                     if (wa != wb) return wa < wb;
                     if (a.italic != b.italic) return !a.italic;
                     return a.face < b.face;
                   });
}

void sort_font_names_caseless(std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> keyed;
  for (std::string& n : names) keyed.emplace_back(base::to_lower(n), std::move(n));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

void sort_matched_font_names(std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> keyed;
  for (std::string& n : names) keyed.emplace_back(base::to_lower(n), std::move(n));
  std::stable_sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

}  // namespace tabulorix::interface
