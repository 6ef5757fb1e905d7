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
