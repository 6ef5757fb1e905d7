// Colour emoji from a colour bitmap font: chosen over a text font's black-and-white emoji,
// measured and drawn scaled from the font's strike, on the colour atlas (texture 1).

#include <gtest/gtest.h>

#include <cmath>

#include "vexil/ui/tessellator.h"
#include "vexil/ui/text.h"

namespace vexil::ui {
namespace {

const char* const kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

FontDefinitions definitions() {
  FontDefinitions defs;
  defs.font_data["sans"] =
      FontDefinitions::from_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  defs.font_data["emoji"] = FontDefinitions::from_file(kEmojiFont);
  defs.families["proportional"] = {"sans", "emoji"};  // DejaVu has a black-and-white 😀 too
  return defs;
}

TEST(Emoji, ScaledColourGlyphs) {
  if (FontDefinitions::from_file(kEmojiFont).bytes->empty()) GTEST_SKIP() << "no " << kEmojiFont;
  Fonts fonts(definitions());
  ASSERT_EQ(fonts.num_loaded_fonts(), 2u);
  // The strike is 109 pixels a side with advances of 136 (Noto Color Emoji).
  const float ratio = 136.0f / 109.0f;
  struct Case {
    float size;  // points
    float ppp;   // pixels per point
  };
  const Case cases[] = {{10, 1}, {20, 1}, {20, 2}, {64, 1}, {150, 1}};
  for (const Case& c : cases) {
    auto g = fonts.layout_job(LayoutJob::simple("a😀b", {c.size}, Color32::BLACK, 1e9f));
    ASSERT_EQ(g->rows.size(), 1u);
    ASSERT_EQ(g->rows[0].glyphs.size(), 3u);
    const Glyph& a = g->rows[0].glyphs[0];
    const Glyph& e = g->rows[0].glyphs[1];
    EXPECT_NE(e.font_index, a.font_index) << c.size << ": the colour font wins for 😀";
    EXPECT_NEAR(e.size.x, c.size * ratio, 0.05f * c.size) << c.size;
    AtlasGlyph ag = fonts.atlas_glyph(e.font_index, e.glyph_id, c.size * c.ppp);
    ASSERT_TRUE(ag.color) << c.size;
    const float px = c.size * c.ppp;
    EXPECT_NEAR(ag.uv_px.width(), std::round(136.0f * px / 109.0f), 1.0f) << c.size;
    EXPECT_NEAR(ag.uv_px.height(), std::round(128.0f * px / 109.0f), 1.0f) << c.size;
    // The face is yellow: some texel is clearly coloured, not grey.
    const ColorImage& atlas = fonts.color_atlas();
    bool yellow = false;
    for (auto y = std::size_t(ag.uv_px.min.y); y < std::size_t(ag.uv_px.max.y); ++y) {
      for (auto x = std::size_t(ag.uv_px.min.x); x < std::size_t(ag.uv_px.max.x); ++x) {
        Color32 t = atlas.pixels[y * atlas.width + x];
        yellow |= t.a() == 255 && t.r() > 200 && t.g() > 140 && t.b() < 100;
      }
    }
    EXPECT_TRUE(yellow) << c.size;
    EXPECT_FALSE(fonts.atlas_glyph(a.font_index, a.glyph_id, px).color);
  }
}

TEST(Emoji, TessellatedOnTheColourAtlas) {
  if (FontDefinitions::from_file(kEmojiFont).bytes->empty()) GTEST_SKIP() << "no " << kEmojiFont;
  Fonts fonts(definitions());
  auto g = fonts.layout_job(LayoutJob::simple("a😀", {20}, Color32::BLACK, 1e9f));
  Color32 half_black = Color32::from_black_alpha(128);
  std::vector<ClippedShape> shapes = {
      {Rect::EVERYTHING, Shape::galley({0, 0}, g, Color32::BLACK)},
  };
  std::get<TextShape>(shapes[0].shape.kind).override_text_color = half_black;
  auto prims = tessellate_shapes(shapes, 1.0f, &fonts);
  ASSERT_EQ(prims.size(), 2u);
  EXPECT_EQ(prims[0].mesh.texture_id, TextureId::managed(0));
  EXPECT_EQ(prims[1].mesh.texture_id, kColorGlyphTexture);
  ASSERT_EQ(prims[1].mesh.vertices.size(), 4u);
  // Colour glyphs keep their colours; only the text colour's alpha fades them.
  EXPECT_EQ(prims[1].mesh.vertices[0].color, Color32::from_white_alpha(128));
  EXPECT_EQ(prims[0].mesh.vertices[0].color, half_black);
}

}  // namespace
}  // namespace vexil::ui
