#include "tabulorix/interface/looks/fonts.h"

#include <ft2build.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <fmt/format.h>

#include "base/log.h"
#include "base/utf8.h"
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

using Names = std::vector<std::string_view>;

const Names kL5 = {"/usr/share/fonts/truetype", "/usr/share/fonts", "/usr/local/share/fonts",
                   "/usr/share/fonts/TTF", "/usr/share/fonts/chromeos"};
const Names kN5 = {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto",
                   "/usr/share/fonts/truetype", "/usr/share/fonts",
                   "/usr/share/fonts/chromeos/noto"};
const Names kN4 = {kN5.begin(), kN5.begin() + 4};
const Names kC22 = {"/run/host/fonts/opentype/noto",
                    "/run/host/fonts/google-noto-cjk",
                    "/run/host/fonts/noto-cjk",
                    "/run/host/fonts/truetype/noto",
                    "/run/host/fonts/noto",
                    "/run/host/fonts/truetype",
                    "/run/host/fonts/TTF",
                    "/run/host/fonts",
                    "/run/host/local-fonts",
                    "/run/host/local-fonts/noto-cjk",
                    "/run/host/user-fonts",
                    "/usr/share/fonts/opentype/noto",
                    "/usr/share/fonts/google-noto-cjk",
                    "/usr/share/fonts/noto-cjk",
                    "/usr/share/fonts/truetype/noto",
                    "/usr/share/fonts/noto",
                    "/usr/share/fonts/truetype",
                    "/usr/share/fonts/TTF",
                    "/usr/share/fonts",
                    "/usr/local/share/fonts",
                    "/usr/local/share/fonts/noto-cjk",
                    "/usr/share/fonts/chromeos/notocjk"};
const Names kD7 = {"/usr/share/fonts/truetype/dejavu",
                   "/usr/share/fonts/dejavu-sans-fonts",
                   "/usr/share/fonts/TTF",
                   "/usr/share/fonts/dejavu",
                   "/usr/share/fonts/truetype/ttf-dejavu",
                   "/usr/local/share/fonts/dejavu",
                   "/usr/local/share/fonts"};
const Names kY7 = {
    "/usr/share/fonts/noto",          "/usr/share/fonts/truetype/noto",
    "/usr/share/fonts/opentype/noto", "/usr/share/fonts/google-noto-sans-symbols-2-fonts",
    "/usr/share/fonts/google-noto",   "/usr/local/share/fonts/noto",
    "/usr/share/fonts/chromeos/noto"};
constexpr std::string_view kS = "/System/Library/Fonts";
constexpr std::string_view kS2 = "/System/Library/Fonts/Supplemental";

// Every folder, and within it every name, in that order.
void cross(std::vector<FontCandidate>& out, const Names& folders, const Names& names) {
  for (auto folder : folders)
    for (auto name : names) out.push_back({fmt::format("{}/{}", folder, name), 0});
}
void append(std::vector<FontCandidate>& to, std::vector<FontCandidate> more) {
  to.insert(to.end(), more.begin(), more.end());
}
void add(std::vector<FontCandidate>& out, std::string path, std::uint32_t face = 0) {
  out.push_back({std::move(path), face});
}
std::string in(std::string_view folder, std::string_view name) {
  return fmt::format("{}/{}", folder, name);
}
std::string win(std::string_view name) { return windows_fonts_dir() + "\\" + std::string(name); }

// Debian's own folders, tried after the portable lists.
void debian(std::vector<FontCandidate>& out, const Names& names) {
  cross(out,
        {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/truetype/liberation2",
         "/usr/share/fonts/truetype/crosextra", "/usr/share/fonts/truetype/dejavu"},
        names);
}

std::vector<FontCandidate> script_font_candidates(const Names& windows, const Names& absolute,
                                                  const Names& relative, std::string_view last) {
  std::vector<FontCandidate> out;
  for (auto n : windows) add(out, win(n));
  for (auto p : absolute) add(out, std::string(p));
  cross(out, kN5, relative);
  add(out, std::string(last));
  return out;
}

void warn(std::string message) { base::log_warn(kTarget, message); }

}  // namespace

std::string windows_fonts_dir() {
  const char* windir = std::getenv("WINDIR");
  if (windir && base::utf8_is_valid(windir)) return std::string(windir) + "\\Fonts";
  return "C:\\Windows\\Fonts";
}

std::string home_library_font_path(std::string_view file) {
  const char* home = std::getenv("HOME");
  const std::string h = home && base::utf8_is_valid(home) ? home : "";
  return h + "/Library/Fonts/" + std::string(file);
}

std::vector<FontCandidate> noto_cjk_candidates(std::string_view region, std::uint32_t face) {
  std::vector<FontCandidate> out;
  for (auto folder : kC22) {
    add(out, fmt::format("{}/NotoSansCJK{}-Regular.otf", folder, region));
    add(out, fmt::format("{}/NotoSansCJK-Regular.ttc", folder), face);
  }
  return out;
}

std::vector<FontCandidate> family_font_candidates(std::string_view family) {
  std::vector<FontCandidate> c;
  struct CellFiles {
    std::string_view family, calibri_name, calibri_file, carlito, arial_name, arial_file,
        liberation, dejavu;
  };
  static constexpr CellFiles kCell[] = {
      {"cell", "Calibri.ttf", "calibri.ttf", "Carlito-Regular.ttf", "Arial.ttf", "arial.ttf",
       "LiberationSans-Regular.ttf", "DejaVuSans.ttf"},
      {"cell-bold", "Calibri Bold.ttf", "calibrib.ttf", "Carlito-Bold.ttf", "Arial Bold.ttf",
       "arialbd.ttf", "LiberationSans-Bold.ttf", "DejaVuSans-Bold.ttf"},
      {"cell-italic", "Calibri Italic.ttf", "calibrii.ttf", "Carlito-Italic.ttf",
       "Arial Italic.ttf", "ariali.ttf", "LiberationSans-Italic.ttf", "DejaVuSans-Oblique.ttf"},
      {"cell-bold-italic", "Calibri Bold Italic.ttf", "calibriz.ttf", "Carlito-BoldItalic.ttf",
       "Arial Bold Italic.ttf", "arialbi.ttf", "LiberationSans-BoldItalic.ttf",
       "DejaVuSans-BoldOblique.ttf"},
  };
  if (family == "ui") {
    add(c, in(kS, "SFNS.ttf"));
    add(c, in(kS, "HelveticaNeue.ttc"));
    add(c, win("segoeui.ttf"));
    cross(c, kL5,
          {"cantarell/Cantarell-Regular.otf", "noto/NotoSans-Regular.ttf", "dejavu/DejaVuSans.ttf",
           "liberation/LiberationSans-Regular.ttf"});
    add(c, "/usr/share/fonts/abattis-cantarell-fonts/Cantarell-Regular.otf");
    add(c, "/usr/share/fonts/google-noto/NotoSans-Regular.ttf");
    add(c, "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf");
    add(c, "/usr/share/fonts/liberation-sans-fonts/LiberationSans-Regular.ttf");
    debian(c, {"NotoSans-Regular.ttf", "LiberationSans-Regular.ttf", "DejaVuSans.ttf"});
  } else if (family == "ui-bold") {
    add(c, in(kS, "HelveticaNeue.ttc"), 1);
    add(c, win("segoeuib.ttf"));
    cross(c, kL5,
          {"noto/NotoSans-Bold.ttf", "dejavu/DejaVuSans-Bold.ttf",
           "liberation/LiberationSans-Bold.ttf"});
    add(c, "/usr/share/fonts/google-noto/NotoSans-Bold.ttf");
    add(c, "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans-Bold.ttf");
    add(c, "/usr/share/fonts/liberation-sans-fonts/LiberationSans-Bold.ttf");
    debian(c, {"NotoSans-Bold.ttf", "LiberationSans-Bold.ttf", "DejaVuSans-Bold.ttf"});
  } else if (family == "serif") {
    add(c, in(kS2, "Times New Roman.ttf"));
    add(c, win("times.ttf"));
    cross(c, kL5, {"liberation/LiberationSerif-Regular.ttf", "dejavu/DejaVuSerif.ttf"});
    add(c, "/usr/share/fonts/liberation-serif-fonts/LiberationSerif-Regular.ttf");
    add(c, "/usr/share/fonts/dejavu-serif-fonts/DejaVuSerif.ttf");
    debian(c, {"NotoSerif-Regular.ttf", "LiberationSerif-Regular.ttf", "DejaVuSerif.ttf"});
  } else if (family == "mono") {
    add(c, in(kS, "SFNSMono.ttf"));
    add(c, in(kS, "Menlo.ttc"));
    add(c, win("consola.ttf"));
    cross(c, kL5, {"dejavu/DejaVuSansMono.ttf"});
    add(c, "/usr/share/fonts/dejavu-sans-mono-fonts/DejaVuSansMono.ttf");
    cross(c, kL5, {"liberation/LiberationMono-Regular.ttf"});
    add(c, "/usr/share/fonts/liberation-mono-fonts/LiberationMono-Regular.ttf");
    add(c, "/usr/share/fonts/google-noto-vf/NotoSansMono[wght].ttf");
    debian(c, {"NotoSansMono-Regular.ttf", "LiberationMono-Regular.ttf", "DejaVuSansMono.ttf"});
  } else if (family == "math") {
    add(c, in(kS2, "STIXTwoMath.otf"));
    add(c, win("cambria.ttc"), 1);
    cross(c, kL5,
          {"opentype/stix/STIXTwoMath-Regular.otf", "stix/STIXTwoMath-Regular.otf",
           "opentype/lmodern/latinmodern-math.otf", "dejavu/DejaVuSerif.ttf",
           "liberation/LiberationSerif-Regular.ttf"});
    add(c, in(kS2, "Times New Roman.ttf"));
    add(c, win("times.ttf"));
    debian(c, {"NotoSerif-Regular.ttf", "LiberationSerif-Regular.ttf", "DejaVuSerif.ttf"});
  } else if (family == "math-italic") {
    add(c, in(kS2, "STIXTwoText-Italic.ttf"));
    add(c, in(kS2, "Times New Roman Italic.ttf"));
    add(c, win("cambriai.ttf"));
    add(c, win("timesi.ttf"));
    cross(c, kL5,
          {"opentype/stix/STIXTwoText-Italic.otf", "liberation/LiberationSerif-Italic.ttf",
           "dejavu/DejaVuSerif-Italic.ttf"});
    debian(c, {"NotoSerif-Italic.ttf", "LiberationSerif-Italic.ttf", "DejaVuSerif-Italic.ttf"});
  } else if (family == "math-bold") {
    add(c, in(kS2, "Times New Roman Bold.ttf"));
    add(c, win("cambriab.ttf"));
    add(c, win("timesbd.ttf"));
    cross(c, kL5,
          {"opentype/stix/STIXTwoText-Bold.otf", "liberation/LiberationSerif-Bold.ttf",
           "dejavu/DejaVuSerif-Bold.ttf"});
    debian(c, {"NotoSerif-Bold.ttf", "LiberationSerif-Bold.ttf", "DejaVuSerif-Bold.ttf"});
  } else {
    for (const CellFiles& f : kCell) {
      if (family != f.family) continue;
      add(c, in("/Library/Fonts", f.calibri_name));
      add(c, home_library_font_path(f.calibri_name));
      add(c, win(f.calibri_file));
      cross(c, kL5, {fmt::format("crosextra/{}", f.carlito), fmt::format("carlito/{}", f.carlito)});
      add(c, in("/usr/share/fonts/google-carlito-fonts", f.carlito));
      add(c, home_library_font_path(f.carlito));
      add(c, in(kS2, f.arial_name));
      add(c, win(f.arial_file));
      cross(c, kL5,
            {fmt::format("liberation/{}", f.liberation), fmt::format("dejavu/{}", f.dejavu)});
      add(c, in("/usr/share/fonts/liberation-sans-fonts", f.liberation));
      add(c, in("/usr/share/fonts/dejavu-sans-fonts", f.dejavu));
      debian(c, {f.carlito, f.liberation, f.dejavu});
    }
  }
  return c;
}

FontCandidates system_font_candidates() {
  FontCandidates c;
  c.family = family_font_candidates;
  c.scripts = [](Language language) {
    std::vector<std::pair<std::string, std::vector<FontCandidate>>> s;
    std::vector<FontCandidate> ja;
    add(ja, win("YuGothR.ttc"));
    add(ja, win("msgothic.ttc"));
    add(ja, in(kS, "ヒラギノ角ゴシック W3.ttc"));
    append(ja, noto_cjk_candidates("jp", 0));
    std::vector<FontCandidate> zh;
    for (auto n : {"msyh.ttc", "simsun.ttc", "simhei.ttf"}) add(zh, win(n));
    add(zh, in(kS, "Hiragino Sans GB.ttc"));
    add(zh, in(kS, "PingFang.ttc"));
    append(zh, noto_cjk_candidates("sc", 2));
    cross(zh, kC22, {"wqy/wqy-microhei.ttc", "wenquanyi/wqy-microhei.ttc", "wqy-microhei.ttc"});
    if (language == Language::Japanese) {
      s.emplace_back("sys-cjk-han-ja", std::move(ja));
      s.emplace_back("sys-cjk-han-zh", std::move(zh));
    } else {
      s.emplace_back("sys-cjk-han-zh", std::move(zh));
      s.emplace_back("sys-cjk-han-ja", std::move(ja));
    }
    std::vector<FontCandidate> ko;
    add(ko, win("malgun.ttf"));
    add(ko, in(kS, "AppleSDGothicNeo.ttc"));
    append(ko, noto_cjk_candidates("kr", 1));
    s.emplace_back("sys-cjk-hangul", std::move(ko));
    s.emplace_back(
        "sys-thai",
        script_font_candidates({"LeelawUI.ttf", "tahoma.ttf", "micross.ttf"},
                               {"/System/Library/Fonts/Supplemental/Thonburi.ttc",
                                "/System/Library/Fonts/SukhumvitSet.ttc"},
                               {"NotoSansThai-Regular.ttf", "tlwg/Garuda.ttf", "garuda/Garuda.ttf"},
                               "/usr/share/fonts/google-noto-vf/NotoSansThai[wght].ttf"));
    std::vector<FontCandidate> lao;
    add(lao, win("LeelawUI.ttf"));
    add(lao, win("dokchamp.ttf"));
    add(lao, in(kS2, "Lao Sangam MN.ttf"));
    add(lao, in(kS2, "Lao MN.ttc"));
    cross(lao, kN4, {"NotoSansLao-Regular.ttf", "lao/Phetsarath_OT.ttf", "Phetsarath_OT.ttf"});
    s.emplace_back("sys-lao", std::move(lao));
    s.emplace_back(
        "sys-hebrew",
        script_font_candidates(
            {"david.ttf", "frank.ttf", "tahoma.ttf"},
            {"/System/Library/Fonts/ArialHB.ttc", "/System/Library/Fonts/SFHebrew.ttf",
             "/System/Library/Fonts/Supplemental/Arial Hebrew.ttf",
             "/System/Library/Fonts/Supplemental/David.ttf",
             "/System/Library/Fonts/LucidaGrande.ttc", "/System/Library/Fonts/Lucida Grande.ttc"},
            {"NotoSansHebrew-Regular.ttf", "dejavu/DejaVuSans.ttf", "freefont/FreeSans.ttf"},
            "/usr/share/fonts/google-noto-vf/NotoSansHebrew[wght].ttf"));
    s.emplace_back("sys-arabic",
                   script_font_candidates(
                       {"tahoma.ttf", "arial.ttf", "segoeui.ttf"},
                       {"/System/Library/Fonts/GeezaPro.ttc",
                        "/System/Library/Fonts/Supplemental/GeezaPro.ttc"},
                       {"NotoSansArabic-Regular.ttf", "NotoNaskhArabic-Regular.ttf",
                        "noto/NotoSansArabic-Regular.ttf", "noto/NotoNaskhArabic-Regular.ttf"},
                       "/usr/share/fonts/google-noto-vf/NotoSansArabic[wght].ttf"));
    std::vector<FontCandidate> sym;
    add(sym, win("seguisym.ttf"));
    add(sym, "/System/Library/Fonts/Apple Symbols.ttf");
    cross(sym, kD7, {"DejaVuSans.ttf"});
    s.emplace_back("sys-symbols", std::move(sym));
    std::vector<FontCandidate> sym2;
    cross(sym2, kY7, {"NotoSansSymbols2-Regular.ttf"});
    s.emplace_back("sys-symbols-2", std::move(sym2));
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
