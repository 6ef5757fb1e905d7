#include "vexil/ui/system_fonts.h"

#include <gtest/gtest.h>

namespace vexil::ui {
namespace {

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(SystemFonts, FamiliesByName) {
  struct Case {
    std::string_view family;
    const char* file;  // the path's end; null: not found
  };
  const Case cases[] = {
      {"DejaVu Sans", "DejaVuSans.ttf"},
      {"dejavusans", "DejaVuSans.ttf"},  // fontconfig ignores case and blanks
      {"DejaVu Sans Mono", "DejaVuSansMono.ttf"},
      {"Noto Sans Arabic", "NotoSansArabic-Regular.ttf"},
      {"Noto Sans CJK SC", "NotoSansCJK-Regular.ttc"},
      {"Noto Color Emoji", "NotoColorEmoji.ttf"},
      {"No Such Family 12345", nullptr},  // not fontconfig's substitute
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto f = find_system_font(c.family);
    if (!c.file) {
      EXPECT_FALSE(f.has_value()) << c.family << " → " << (f ? f->path : "");
      continue;
    }
    ASSERT_TRUE(f.has_value()) << c.family;
    EXPECT_TRUE(ends_with(f->path, c.file)) << c.family << " → " << f->path;
  }
}

// The font found for a character has its glyph; characters no font can have find none.
TEST(SystemFonts, FontForACharacterHasItsGlyph) {
  const char32_t with[] = {U'A', U'Ω', U'ж', U'漢', U'ا', U'ש', U'😀'};
  for (char32_t c : with) {
    auto f = find_font_for_char(c);
    ASSERT_TRUE(f.has_value()) << std::hex << unsigned(c);
    FontDefinitions defs;
    defs.font_data["f"] = FontDefinitions::from_file(f->path, f->index);
    defs.families["proportional"] = {"f"};
    Fonts fonts(defs);
    EXPECT_TRUE(fonts.has_glyph({12.0f}, c)) << std::hex << unsigned(c) << " in " << f->path;
  }
  for (char32_t c : {char32_t(0xD800), char32_t(0x110000), char32_t(0x10FFFF)})
    EXPECT_FALSE(find_font_for_char(c).has_value()) << std::hex << unsigned(c);
}

// The default chains cover the scripts the interface shows, DejaVu first.
TEST(SystemFonts, DefaultChainsCoverTheScripts) {
  FontDefinitions defs = default_font_definitions();
  ASSERT_FALSE(defs.families["proportional"].empty());
  EXPECT_EQ(defs.families["proportional"].front(), "DejaVu Sans");
  EXPECT_EQ(defs.families["monospace"].front(), "DejaVu Sans Mono");
  Fonts fonts(defs);
  for (FontFamily family : {FontFamily::proportional(), FontFamily::monospace()}) {
    for (char32_t c : {U'A', U'Ω', U'ж', U'漢', U'ا', U'ש', U'😀'})
      EXPECT_TRUE(fonts.has_glyph({12.0f, family}, c))
          << family.name << " " << std::hex << unsigned(c);
  }
}

}  // namespace
}  // namespace vexil::ui

namespace vexil::ui {
namespace {

// A chain of DejaVu Sans alone: Thai and Devanagari come from the system's Noto faces.
TEST(SystemFonts, MissingScriptsAreFoundOnceAndAppended) {
  FontDefinitions defs;
  defs.font_data["sans"] =
      FontDefinitions::from_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  defs.families["proportional"] = {"sans"};
  Fonts fonts(defs);
  const FontId f{14.0f, FontFamily::proportional()};
  auto no_box = [&](const std::string& text) {
    base::Arc<Galley> g = fonts.layout_job(LayoutJob::simple(text, f, Color32::BLACK, 1e9f));
    bool ok = !g->rows.empty() && !g->rows[0].glyphs.empty();
    for (const Row& r : g->rows)
      for (const Glyph& gl : r.glyphs) ok &= gl.glyph_id != 0;
    return ok;
  };
  EXPECT_FALSE(fonts.has_glyph(f, U'ภ'));
  EXPECT_TRUE(no_box("ภาษาไทย"));
  EXPECT_EQ(fonts.num_fallback_lookups(), 1u);
  EXPECT_TRUE(fonts.has_glyph(f, U'ภ'));  // appended to the chain
  EXPECT_TRUE(no_box("हिन्दी"));
  EXPECT_EQ(fonts.num_fallback_lookups(), 2u);
  EXPECT_TRUE(no_box("ไทย हिंदी"));  // both cached
  EXPECT_EQ(fonts.num_fallback_lookups(), 2u);
  // A character no font has: one lookup, the replacement box, and no second lookup.
  const std::string nothing = "\U0010FFFD";
  EXPECT_FALSE(no_box(nothing));
  EXPECT_FALSE(no_box(nothing + "a"));
  EXPECT_EQ(fonts.num_fallback_lookups(), 3u);
}

}  // namespace
}  // namespace vexil::ui
