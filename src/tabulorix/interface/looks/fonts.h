#pragma once
// Font setup: the system's font files from fixed candidate lists, last-resort faces for scripts
// the main fonts miss, and the eleven named families the interface, the grid and the equation
// editor draw with. Every face is checked with FreeType before it is used.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/interface/i18n/language.h"
#include "vexil/ui/context.h"
#include "vexil/ui/text.h"

namespace tabulorix::interface {

// Larger font files are not read: no interface font comes near it.
inline constexpr std::uint64_t kMaxFontFileBytes = 64ull << 20;

struct FontCandidate {
  std::string path;
  std::uint32_t face = 0;
};

inline constexpr std::string_view kNamedFamilies[] = {
    "ui",    "ui-bold", "cell", "cell-bold",   "cell-italic", "cell-bold-italic",
    "serif", "mono",    "math", "math-italic", "math-bold"};

// The candidate lists; tests inject their own.
struct FontCandidates {
  std::function<std::vector<FontCandidate>(std::string_view family)> family;
  // Script fallbacks in registration order: (font name, candidates).
  std::function<std::vector<std::pair<std::string, std::vector<FontCandidate>>>(Language)> scripts;
};
FontCandidates system_font_candidates();
// The candidates of one of the eleven named families (none for any other name): the standard
// folders of the common desktop systems, then Debian's own.
std::vector<FontCandidate> family_font_candidates(std::string_view family);
// "$WINDIR\Fonts", else "C:\Windows\Fonts".
std::string windows_fonts_dir();
// "$HOME/Library/Fonts/{file}".
std::string home_library_font_path(std::string_view file);
// For each CJK folder: NotoSansCJK{region}-Regular.otf, then the collection's `face`.
std::vector<FontCandidate> noto_cjk_candidates(std::string_view region, std::uint32_t face);

// Whether the bytes hold a usable face: FreeType opens it and it has a character map.
bool font_face_usable(const std::string& bytes, std::uint32_t face);
// The first usable candidate; unusable files are skipped with a warning.
std::optional<vexil::ui::FontData> load_first_font(const std::vector<FontCandidate>& candidates);

// Builds the font definitions from the kit's `defaults`; with `discover` false no file is read.
vexil::ui::FontDefinitions setup_fonts(Language language, bool discover,
                                       const vexil::ui::FontDefinitions& defaults,
                                       const FontCandidates& candidates);

// The family that draws a cell font: "mono", "serif", or "cell" with its bold/italic forms.
std::string cell_font_family(std::string_view font_name, bool bold, bool italic);
vexil::ui::FontId ui_font_id(float size);
// Tooltips and menu rows: three symbols the "ui" family lacks replaced by near equivalents.
std::string substitute_missing_symbols(vexil::ui::Context& ctx, std::string_view text);

}  // namespace tabulorix::interface
