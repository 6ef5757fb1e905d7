#include "tabulorix/interface/looks/fonts.h"

#include <ft2build.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <fmt/format.h>

#include "base/log.h"
#include "tabulorix/interface/looks/font_lists.h"

namespace tabulorix::interface {

using vexil::ui::FontData;
using vexil::ui::FontDefinitions;

namespace {

constexpr std::string_view kTarget = "tabulorix_interface::theme::font_setup";

std::mutex& cache_mutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, base::Arc<std::string>>& font_file_cache() {
  static std::map<std::string, base::Arc<std::string>> cache;
  return cache;
}

std::optional<std::string> read_font_file(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxFontFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uint64_t>(in.gcount()) != size) return std::nullopt;
  return bytes;
}

using Folders = std::vector<std::string_view>;

std::vector<FontCandidate> in_folders(const Folders& folders,
                                      std::initializer_list<std::string_view> names,
                                      std::uint32_t face = 0) {
  std::vector<FontCandidate> out;
  for (auto folder : folders)
    for (auto name : names) out.push_back({fmt::format("{}/{}", folder, name), face});
  return out;
}

void append(std::vector<FontCandidate>& to, std::vector<FontCandidate> more) {
  to.insert(to.end(), more.begin(), more.end());
}

const Folders kDejaVu = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu-sans-fonts",
                         "/usr/share/fonts/TTF", "/usr/share/fonts/dejavu"};
const Folders kNoto = {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto",
                       "/usr/share/fonts/truetype", "/usr/share/fonts"};
const Folders kCrosextra = {"/usr/share/fonts/truetype/crosextra",
                            "/usr/share/fonts/truetype/carlito"};
const Folders kLiberation = {"/usr/share/fonts/truetype/liberation",
                             "/usr/share/fonts/truetype/liberation2"};

std::vector<FontCandidate> noto_cjk(std::uint32_t face) {
  std::vector<FontCandidate> out;
  for (std::string_view folder :
       {"/usr/share/fonts/opentype/noto", "/usr/share/fonts/google-noto-cjk",
        "/usr/share/fonts/noto-cjk", "/usr/share/fonts/truetype/noto"})
    out.push_back({fmt::format("{}/NotoSansCJK-Regular.ttc", folder), face});
  out.push_back({"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 0});
  return out;
}

void warn(std::string message) { base::log_warn(kTarget, message); }

}  // namespace

std::vector<FontCandidate> family_font_candidates(std::string_view family) {
  std::vector<FontCandidate> c;
  if (family == "ui") {
    append(c, in_folders(kNoto, {"NotoSans-Regular.ttf"}));
    append(c, in_folders(kDejaVu, {"DejaVuSans.ttf"}));
  } else if (family == "ui-bold") {
    append(c, in_folders(kNoto, {"NotoSans-Bold.ttf"}));
    append(c, in_folders(kDejaVu, {"DejaVuSans-Bold.ttf"}));
  } else if (family == "cell") {
    append(c, in_folders(kCrosextra, {"Carlito-Regular.ttf"}));
    append(c, in_folders(kLiberation, {"LiberationSans-Regular.ttf"}));
    append(c, in_folders(kNoto, {"NotoSans-Regular.ttf"}));
    append(c, in_folders(kDejaVu, {"DejaVuSans.ttf"}));
  } else if (family == "cell-bold") {
    append(c, in_folders(kCrosextra, {"Carlito-Bold.ttf"}));
    append(c, in_folders(kLiberation, {"LiberationSans-Bold.ttf"}));
    append(c, in_folders(kNoto, {"NotoSans-Bold.ttf"}));
    append(c, in_folders(kDejaVu, {"DejaVuSans-Bold.ttf"}));
  } else if (family == "cell-italic") {
    append(c, in_folders(kCrosextra, {"Carlito-Italic.ttf"}));
    append(c, in_folders(kLiberation, {"LiberationSans-Italic.ttf"}));
    append(c, in_folders(kNoto, {"NotoSans-Italic.ttf"}));
    append(c, in_folders(kDejaVu, {"DejaVuSans-Oblique.ttf"}));
  } else if (family == "cell-bold-italic") {
    append(c, in_folders(kCrosextra, {"Carlito-BoldItalic.ttf"}));
    append(c, in_folders(kLiberation, {"LiberationSans-BoldItalic.ttf"}));
    append(c, in_folders(kNoto, {"NotoSans-BoldItalic.ttf"}));
    append(c, in_folders(kDejaVu, {"DejaVuSans-BoldOblique.ttf"}));
  } else if (family == "serif" || family == "math") {
    append(c, in_folders(kLiberation, {"LiberationSerif-Regular.ttf"}));
    append(c, in_folders(kNoto, {"NotoSerif-Regular.ttf"}));
    append(c, in_folders(kDejaVu, {"DejaVuSerif.ttf"}));
  } else if (family == "math-italic") {
    append(c, in_folders(kLiberation, {"LiberationSerif-Italic.ttf"}));
    append(c, in_folders(kNoto, {"NotoSerif-Italic.ttf"}));
    append(c, in_folders(kDejaVu, {"DejaVuSerif-Italic.ttf"}));
  } else if (family == "math-bold") {
    append(c, in_folders(kLiberation, {"LiberationSerif-Bold.ttf"}));
    append(c, in_folders(kNoto, {"NotoSerif-Bold.ttf"}));
    append(c, in_folders(kDejaVu, {"DejaVuSerif-Bold.ttf"}));
  } else if (family == "mono") {
    append(c, in_folders(kLiberation, {"LiberationMono-Regular.ttf"}));
    append(c, in_folders(kNoto, {"NotoSansMono-Regular.ttf"}));
    append(c, in_folders(kDejaVu, {"DejaVuSansMono.ttf"}));
  }
  return c;
}

FontCandidates system_font_candidates() {
  FontCandidates c;
  c.family = family_font_candidates;
  c.scripts = [](Language language) {
    // The collection's faces: 0 Japanese, 2 Simplified Chinese, 1 Korean.
    std::vector<std::pair<std::string, std::vector<FontCandidate>>> s;
    auto han_zh = std::pair{std::string("sys-cjk-han-zh"), noto_cjk(2)};
    auto han_ja = std::pair{std::string("sys-cjk-han-ja"), noto_cjk(0)};
    if (language == Language::Japanese) {
      s.push_back(han_ja);
      s.push_back(han_zh);
    } else {
      s.push_back(han_zh);
      s.push_back(han_ja);
    }
    s.emplace_back("sys-cjk-hangul", noto_cjk(1));
    s.emplace_back("sys-thai",
                   in_folders(kNoto, {"NotoSansThai-Regular.ttf", "NotoLoopedThai-Regular.ttf"}));
    s.emplace_back("sys-lao",
                   in_folders(kNoto, {"NotoSansLao-Regular.ttf", "NotoLoopedLao-Regular.ttf"}));
    s.emplace_back("sys-hebrew", in_folders(kNoto, {"NotoSansHebrew-Regular.ttf"}));
    s.emplace_back("sys-arabic", in_folders(kNoto, {"NotoSansArabic-Regular.ttf",
                                                    "NotoNaskhArabic-Regular.ttf"}));
    s.emplace_back("sys-symbols", in_folders(kNoto, {"NotoSansSymbols-Regular.ttf"}));
    s.emplace_back("sys-symbols-2", in_folders(kNoto, {"NotoSansSymbols2-Regular.ttf"}));
    return s;
  };
  return c;
}

bool font_face_usable(const std::string& bytes, std::uint32_t face) {
  if (bytes.empty()) return false;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return false;
  FT_Face ft = nullptr;
  bool ok =
      FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), static_cast<FT_Long>(face), &ft) == 0;
  if (ok) {
    FT_ULong length = 0;
    ok = FT_Load_Sfnt_Table(ft, TTAG_cmap, 0, nullptr, &length) == 0 && length >= 4 &&
         ft->num_charmaps > 0;
    FT_Done_Face(ft);
  }
  FT_Done_FreeType(lib);
  return ok;
}

std::optional<FontData> load_first_font(const std::vector<FontCandidate>& candidates) {
  for (const FontCandidate& c : candidates) {
    std::lock_guard lock(cache_mutex());
    auto& cache = font_file_cache();
    if (auto it = cache.find(c.path); it != cache.end()) {
      if (font_face_usable(*it->second, c.face)) return FontData{it->second, int(c.face)};
      continue;
    }
    auto bytes = read_font_file(c.path);
    if (!bytes) continue;
    if (!font_face_usable(*bytes, c.face)) {
      warn(
          fmt::format("skipping font {} (face {}): not a font file the interface's text "
                      "renderer can read",
                      base::escape_for_log(c.path), c.face));
      continue;
    }
    base::Arc<std::string> shared = base::make_arc<std::string>(std::move(*bytes));
    cache.emplace(c.path, shared);
    return FontData{shared, int(c.face)};
  }
  return std::nullopt;
}

FontDefinitions setup_fonts(Language language, bool discover, const FontDefinitions& defaults,
                            const FontCandidates& candidates) {
  FontDefinitions defs = defaults;
  auto chain_of = [&](const char* name) {
    auto it = defaults.families.find(name);
    return it == defaults.families.end() ? std::vector<std::string>{} : it->second;
  };
  const std::vector<std::string> proportional = chain_of("proportional");
  const std::vector<std::string> monospace = chain_of("monospace");

  std::vector<std::string> fallbacks;
  if (discover && candidates.scripts) {
    std::vector<std::string> used_paths;
    for (auto& [name, list] : candidates.scripts(language)) {
      for (const FontCandidate& c : list) {
        if (std::find(used_paths.begin(), used_paths.end(), c.path) != used_paths.end()) break;
        if (auto rec = load_first_font({c})) {
          defs.font_data[name] = *rec;
          fallbacks.push_back(name);
          used_paths.push_back(c.path);
          break;
        }
      }
    }
  }
  const bool has_hack = defs.font_data.contains("Hack");
  for (std::string_view family : kNamedFamilies) {
    std::vector<std::string> chain;
    const std::string own = "sys-" + std::string(family);
    std::optional<FontData> found;
    if (discover && candidates.family) found = load_first_font(candidates.family(family));
    if (found) {
      defs.font_data[own] = *found;
      chain.push_back(own);
    } else if (family == "ui-bold") {
      chain.push_back("sys-ui");
    } else if (family == "cell-bold" || family == "cell-italic" || family == "cell-bold-italic") {
      chain.push_back("sys-cell");
    }
    if (family == "math-bold" || family == "math-italic") chain.push_back("sys-math");
    if (family.starts_with("math")) chain.push_back("sys-serif");
    const auto& defaults_chain = family == "mono" ? monospace : proportional;
    chain.insert(chain.end(), defaults_chain.begin(), defaults_chain.end());
    if (has_hack && std::find(chain.begin(), chain.end(), "Hack") == chain.end())
      chain.push_back("Hack");
    chain.insert(chain.end(), fallbacks.begin(), fallbacks.end());
    std::erase_if(chain, [&](const std::string& n) { return !defs.font_data.contains(n); });
    defs.families[std::string(family)] = std::move(chain);
  }
  if (defs.font_data.contains("sys-cell")) {
    for (const char* family : {"ui", "ui-bold", "serif", "mono"}) {
      auto it = defs.families.find(family);
      if (it == defs.families.end()) continue;
      auto& chain = it->second;
      if (std::find(chain.begin(), chain.end(), "sys-cell") != chain.end()) continue;
      auto at = std::find_if(chain.begin(), chain.end(), [&](const std::string& n) {
        return std::find(fallbacks.begin(), fallbacks.end(), n) != fallbacks.end();
      });
      chain.insert(at, "sys-cell");
    }
  }
  if (auto ui = defs.families.find("ui"); ui != defs.families.end())
    defs.families["proportional"] = ui->second;
  const std::vector<std::string> dropped = unusable_font_names(defs.font_data);
  for (const std::string& name : dropped) {
    warn(fmt::format("dropping font {}: the interface's text renderer cannot parse it", name));
    defs.font_data.erase(name);
  }
  if (!dropped.empty())
    for (auto& [family, chain] : defs.families)
      std::erase_if(chain, [&](const std::string& n) {
        return std::find(dropped.begin(), dropped.end(), n) != dropped.end();
      });
  return defs;
}

std::string cell_font_family(std::string_view font_name, bool bold, bool italic) {
  std::string n(font_name);
  for (char& c : n)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  auto has = [&](std::string_view w) { return n.find(w) != std::string::npos; };
  if (has("courier") || has("mono") || has("consolas")) return "mono";
  if (has("times") || has("georgia") || has("cambria") || (has("serif") && !has("sans")) ||
      has("garamond"))
    return "serif";
  if (bold && italic) return "cell-bold-italic";
  if (bold) return "cell-bold";
  if (italic) return "cell-italic";
  return "cell";
}

vexil::ui::FontId ui_font_id(float size) { return {size, {"ui"}}; }

std::string substitute_missing_symbols(vexil::ui::Context& ctx, std::string_view text) {
  vexil::ui::Fonts* fonts = ctx.fonts();
  const vexil::ui::FontId font = ui_font_id(13.0f);
  return glyph_safe_text(text, [&](char32_t c) { return fonts && fonts->has_glyph(font, c); });
}

}  // namespace tabulorix::interface
