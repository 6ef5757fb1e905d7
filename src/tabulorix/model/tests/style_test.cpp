#include "tabulorix/model/style.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace tabulorix::model;

Style bold_style() {
  Style s;
  s.font.bold = true;
  return s;
}

TEST(StyleTable, InternReusesEqualStylesAndAnswersTheLastDuplicate) {
  StyleTable empty;
  EXPECT_EQ(intern_style(empty, bold_style()), 0u);
  EXPECT_EQ(intern_style(empty, bold_style()), 0u);
  EXPECT_EQ(empty.size(), 1u);

  Style a = bold_style(), b;
  b.num_fmt = base::SharedText::from("0.00");
  StyleTable read({a, b, a});  // as a reader leaves it: no index
  EXPECT_EQ(intern_style(read, a), 2u);
  EXPECT_EQ(read.size(), 3u);
  Style c = b;
  c.num_fmt = base::SharedText::from("0.00");  // same characters, other storage
  EXPECT_EQ(intern_style(read, c), 1u);
}

TEST(StyleTable, CopiesShareUntilOneInterns) {
  StyleTable t = default_style_table();
  StyleTable copy = t;
  EXPECT_EQ(intern_style(copy, bold_style()), 1u);
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(copy.size(), 2u);
  // Interning a style the table holds reads the shared table without copying it.
  StyleTable again = copy;
  EXPECT_EQ(intern_style(again, bold_style()), 1u);
  EXPECT_EQ(intern_style(again, default_style()), 0u);
  EXPECT_EQ(&again.styles(), &copy.styles());
}

TEST(StyleTable, StyleAtFallsBackAndNanSizeEqualsNothing) {
  StyleTable three({Style{}, bold_style(), Style{}});
  EXPECT_TRUE(style_eq(style_at(three, 5), three.styles()[0]));
  EXPECT_EQ(&style_at(StyleTable{}, 0), &default_style());
  Style nan;
  nan.font.size = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(style_eq(nan, nan));
  Style neg;
  neg.font.size = -0.0f;
  Style pos;
  pos.font.size = 0.0f;
  EXPECT_TRUE(style_eq(neg, pos));
  EXPECT_EQ(style_hash(neg), style_hash(pos));
}

TEST(Color, ResolveTintAndHex) {
  const Theme& th = default_theme();
  EXPECT_EQ(resolve_color(Color::from_theme(4, 0), th), 0x826015u);
  EXPECT_EQ(resolve_color(Color::from_rgb(0x112233), th), 0x332211u);
  EXPECT_EQ(resolve_color(Color::from_theme(12, 0), th), 0u);
  EXPECT_FALSE(resolve_color(Color::automatic(), th));
  EXPECT_EQ(apply_color_tint(0xFFFFFF, -0.5), 0x808080u);
  EXPECT_EQ(apply_color_tint(0x000000, 0.5), 0x808080u);
  EXPECT_EQ(apply_color_tint(0x123456, 0), 0x123456u);
  struct Case {
    const char* text;
    std::optional<std::uint32_t> v;
  } cases[] = {{"#1F4E79", 0x1F4E79},
               {"##1F4E79", 0x1F4E79},
               {"FF1F4E79", 0x1F4E79},
               {"zz1f4e79", 0x1F4E79},
               {"1F4E7", std::nullopt},
               {"1G4E79", std::nullopt},
               {"+F4E79", 0xF4E79},
               {"\xC3\xA9"
                "1F4E79",
                0x1F4E79},
               {"a\xC3\xA9"
                "F4E79",
                std::nullopt}};  // the alpha must end on a boundary
  for (const auto& c : cases) EXPECT_EQ(parse_hex_rgb(c.text), c.v) << c.text;
}

}  // namespace
