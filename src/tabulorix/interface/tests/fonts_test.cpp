#include "tabulorix/interface/looks/fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/log.h"
#include "tabulorix/interface/looks/font_lists.h"
#include "tabulorix/interface/looks/palette.h"
#include "vexil/ui/system_fonts.h"

namespace tabulorix::interface {
namespace {

namespace fs = std::filesystem;
using vexil::ui::FontDefinitions;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Kit defaults with a proportional and a monospace face and a built-in "Hack".
FontDefinitions defaults() {
  FontDefinitions d;
  d.font_data["Sans"] = FontDefinitions::from_file(kDejaVu);
  d.font_data["Hack"] = FontDefinitions::from_file(kDejaVuMono);
  d.families["proportional"] = {"Sans"};
  d.families["monospace"] = {"Hack"};
  return d;
}

struct LogCapture {
  std::vector<std::string> lines;
  base::LogSink previous;
  LogCapture() {
    previous = base::set_log_sink([this](base::LogLevel, std::string_view t, std::string_view m) {
      lines.push_back(std::string(t) + ": " + std::string(m));
    });
  }
  ~LogCapture() { base::set_log_sink(std::move(previous)); }
};

TEST(Fonts, WithoutDiscoveryTheChainsAreTheDefaults) {
  const FontDefinitions defs = setup_fonts(Language::English, false, defaults(), {});
  EXPECT_EQ(defs.families.at("ui"), (std::vector<std::string>{"Sans", "Hack"}));
  EXPECT_EQ(defs.families.at("mono"), (std::vector<std::string>{"Hack"}));
  for (const auto& [name, data] : defs.font_data) EXPECT_FALSE(name.starts_with("sys-")) << name;
}

TEST(Fonts, ChainRulesWithInjectedCandidates) {
  const fs::path dir = fs::temp_directory_path() / ("tbx-fonts-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string garbage = (dir / "garbage.ttf").string();
  std::ofstream(garbage) << "not a font at all";
  FontCandidates c;
  c.family = [&](std::string_view family) -> std::vector<FontCandidate> {
    if (family == "ui") return {{garbage, 0}, {kDejaVu, 0}};
    if (family == "cell") return {{kDejaVu, 0}};
    return {};
  };
  c.scripts = [&](Language l) {
    std::vector<std::pair<std::string, std::vector<FontCandidate>>> s;
    std::pair<std::string, std::vector<FontCandidate>> zh{"sys-cjk-han-zh", {{kDejaVuMono, 0}}};
    std::pair<std::string, std::vector<FontCandidate>> ja{
        "sys-cjk-han-ja", {{kDejaVu + ".missing", 0}, {kDejaVu, 0}}};
    if (l == Language::Japanese)
      s = {ja, zh};
    else
      s = {zh, ja};
    // Served by a file an earlier script took: not registered.
    s.push_back({"sys-thai", {{kDejaVuMono, 0}}});
    return s;
  };
  LogCapture log;
  const FontDefinitions ja = setup_fonts(Language::Japanese, true, defaults(), c);
  const auto& ui = ja.families.at("ui");
  const auto pos = [&](std::string_view n) {
    return std::find(ui.begin(), ui.end(), n) - ui.begin();
  };
  EXPECT_LT(pos("sys-cjk-han-ja"), pos("sys-cjk-han-zh"));
  EXPECT_EQ(ui.front(), "sys-ui");
  EXPECT_FALSE(ja.font_data.contains("sys-thai"));
  EXPECT_EQ(ja.families.at("ui-bold").front(), "sys-ui");
  EXPECT_EQ(ja.families.at("cell-bold").front(), "sys-cell");
  EXPECT_EQ(ja.families.at("proportional"), ui);
  // "sys-cell" joins the interface chains before the script fallbacks.
  EXPECT_LT(pos("sys-cell"), pos("sys-cjk-han-ja"));
  const FontDefinitions en = setup_fonts(Language::Korean, true, defaults(), c);
  const auto& ui_en = en.families.at("ui");
  EXPECT_LT(std::find(ui_en.begin(), ui_en.end(), "sys-cjk-han-zh"),
            std::find(ui_en.begin(), ui_en.end(), "sys-cjk-han-ja"));
  std::size_t skipped = 0;
  for (const std::string& line : log.lines)
    if (line.find("skipping font " + garbage + " (face 0): not a font file") != std::string::npos)
      ++skipped;
  // The file is read once per run and the cache does not keep unusable files.
  EXPECT_EQ(skipped, 2u);
  fs::remove_all(dir);
}

TEST(Fonts, RealDebianFontsLoad) {
  const FontDefinitions defs = setup_fonts(
      Language::English, true, vexil::ui::default_font_definitions(), system_font_candidates());
  EXPECT_TRUE(defs.font_data.contains("sys-ui"));
  EXPECT_FALSE(defs.families.at("ui").empty());
}

TEST(Fonts, CellFontFamily) {
  struct Case {
    std::string_view name;
    bool bold, italic;
    std::string_view family;
  };
  const Case cases[] = {
      {"Consolas", false, false, "mono"},
      {"Courier New", true, false, "mono"},
      {"Georgia", false, false, "serif"},
      {"Times New Roman", true, true, "serif"},
      {"Garamond", false, false, "serif"},
      {"CALIBRI", true, true, "cell-bold-italic"},
      {"Noto Serif Sans", false, false, "cell"},
      {"Mono Serif", false, false, "mono"},
      {"", true, false, "cell-bold"},
      {"Arial", false, true, "cell-italic"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cell_font_family(c.name, c.bold, c.italic), c.family) << c.name;
}

TEST(Palette, FixedSlotsAgreeAcrossLooks) {
  const UiPalette light = ui_palette(false), dark = ui_palette(true);
  EXPECT_TRUE(dark.dark);
  for (std::size_t slot : {12, 14, 23, 29, 34, 35, 58, 65, 71, 81, 84, 87, 90, 93})
    EXPECT_EQ(light[slot], dark[slot]) << slot;
  EXPECT_EQ(light[31].a(), 0x28);
  EXPECT_EQ(dark[31].a(), 0x5A);
  EXPECT_EQ(light[UiPalette::kAccent], vexil::ui::Color32::from_rgb(16, 124, 65));
}

}  // namespace
}  // namespace tabulorix::interface

namespace tabulorix::interface {
namespace {

TEST(FontLists, CandidatesAndUnusableFonts) {
  EXPECT_EQ(windows_font_candidates("C:\\Windows\\Fonts", {"tahoma.ttf"})[0].path,
            "C:\\Windows\\Fonts\\tahoma.ttf");
  std::vector<FontCandidate> list;
  catalogue_font_candidates({{"Noto", {}, "/f.ttc", 2}, {"Noto", {}, "/f.ttc", 0}}, list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].face, 2u);
  std::map<std::string, vexil::ui::FontData> fonts;
  fonts["b"] = {base::make_arc<std::string>("junk"), 0};
  fonts["a"] = {base::make_arc<std::string>("also junk"), 0};
  fonts["ok"] = FontDefinitions::from_file(kDejaVu);
  EXPECT_EQ(unusable_font_names(fonts), (std::vector<std::string>{"a", "b"}));
}

TEST(FontLists, GlyphSafeText) {
  auto none = [](char32_t c) { return c < 0x80; };
  EXPECT_EQ(glyph_safe_text("\u2713 ok \u2715\u2303\u4e00", none), "\u2714 ok \u00d7^\u4e00");
  EXPECT_EQ(glyph_safe_text("\u2713", [](char32_t) { return true; }), "\u2713");
}

TEST(FontLists, FacesAndNameOrders) {
  std::vector<SystemFontEntry> cat = {{"Noto Sans Arabic", {}, "/a", 0, 700, false},
                                      {"Noto Sans Arabic", {"Alt"}, "/b", 1, 400, true},
                                      {"Noto Sans Arabic", {}, "/c", 0, 400, false},
                                      {"Other", {"alt"}, "/d", 0, 400, false}};
  auto faces = faces_of_family(cat, "noto sans arabic");
  ASSERT_EQ(faces.size(), 3u);
  sort_family_faces(faces);
  EXPECT_EQ(faces[0].path, "/c");
  EXPECT_EQ(faces[1].path, "/b");
  EXPECT_EQ(faces[2].path, "/a");
  EXPECT_EQ(faces_listing_name(cat, cat[0], "ALT").size(), 1u);
  std::vector<std::string> names = {"courier new", "Courier New", "Arial"};
  auto caseless = names;
  sort_font_names_caseless(caseless);
  EXPECT_EQ(caseless, (std::vector<std::string>{"Arial", "courier new", "Courier New"}));
  sort_matched_font_names(names);
  EXPECT_EQ(names, (std::vector<std::string>{"Arial", "Courier New", "courier new"}));
}

}  // namespace
}  // namespace tabulorix::interface

namespace tabulorix::interface {
namespace {

TEST(FontCandidateLists, FoldersAndFaces) {
  ::setenv("WINDIR", "D:\\Win", 1);
  EXPECT_EQ(family_font_candidates("ui")[2].path, "D:\\Win\\Fonts\\segoeui.ttf");
  ::unsetenv("WINDIR");
  EXPECT_EQ(family_font_candidates("ui")[2].path, "C:\\Windows\\Fonts\\segoeui.ttf");
  const char* home = std::getenv("HOME");
  const std::string saved = home ? home : "";
  ::unsetenv("HOME");
  EXPECT_EQ(family_font_candidates("cell")[1].path, "/Library/Fonts/Calibri.ttf");
  if (home) ::setenv("HOME", saved.c_str(), 1);
  EXPECT_EQ(family_font_candidates("ui-bold")[0].face, 1u);
  EXPECT_EQ(family_font_candidates("math")[1].face, 1u);
  EXPECT_TRUE(family_font_candidates("nonsense").empty());
  const auto jp = noto_cjk_candidates("jp", 0);
  ASSERT_EQ(jp.size(), 44u);
  EXPECT_EQ(jp[0].path, "/run/host/fonts/opentype/noto/NotoSansCJKjp-Regular.otf");
  EXPECT_EQ(noto_cjk_candidates("kr", 1)[1].face, 1u);
  // Debian's folders follow the portable lists.
  const auto cell = family_font_candidates("cell");
  EXPECT_EQ(cell.back().path, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

}  // namespace
}  // namespace tabulorix::interface
