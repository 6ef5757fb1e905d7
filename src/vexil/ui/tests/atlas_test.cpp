#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "base/utf8.h"
#include "vexil/ui/tessellator.h"
#include "vexil/ui/text.h"

namespace vexil::ui {
namespace {

std::unique_ptr<Fonts> make_fonts() {
  FontDefinitions defs;
  defs.font_data["sans"] =
      FontDefinitions::from_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  defs.font_data["cjk"] =
      FontDefinitions::from_file("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf");
  defs.families["proportional"] = {"sans", "cjk"};
  return std::make_unique<Fonts>(defs);
}

const FontId kFont{20.0f, FontFamily::proportional()};

int coverage_sum(const AtlasImage& a, const Rect& r) {
  int sum = 0;
  for (auto y = std::size_t(r.min.y); y < std::size_t(r.max.y); ++y) {
    for (auto x = std::size_t(r.min.x); x < std::size_t(r.max.x); ++x) {
      sum += a.coverage[y * a.width + x];
    }
  }
  return sum;
}

TEST(Atlas, RasterisesGlyphsOnce) {
  auto fonts = make_fonts();
  EXPECT_TRUE(fonts->take_atlas_changed());
  EXPECT_FALSE(fonts->take_atlas_changed());
  base::Arc<Galley> g = fonts->layout_job(LayoutJob::simple("A 漢", kFont, Color32::BLACK, 1e9f));
  const std::vector<Glyph>& gl = g->rows[0].glyphs;
  AtlasGlyph a = fonts->atlas_glyph(gl[0].font_index, gl[0].glyph_id, 20.0f);
  EXPECT_TRUE(a.uv_px.is_positive());
  EXPECT_GT(coverage_sum(fonts->atlas(), a.uv_px), 0);
  EXPECT_LT(a.offset_px.y, -10.0f);  // the bitmap's top is well above the baseline
  EXPECT_TRUE(fonts->take_atlas_changed());
  AtlasGlyph again = fonts->atlas_glyph(gl[0].font_index, gl[0].glyph_id, 20.1f);  // same quarter
  EXPECT_EQ(again.uv_px, a.uv_px);
  EXPECT_FALSE(fonts->take_atlas_changed());
  EXPECT_FALSE(fonts->atlas_glyph(gl[1].font_index, gl[1].glyph_id, 20.0f).uv_px.is_positive());
  EXPECT_TRUE(fonts->atlas_glyph(gl[2].font_index, gl[2].glyph_id, 20.0f).uv_px.is_positive());
  EXPECT_FALSE(fonts->atlas_glyph(999, 1, 20.0f).uv_px.is_positive());  // no such font
  EXPECT_EQ(fonts->atlas().coverage[0], 255);                           // the white texel
}

TEST(Atlas, StaysBoundedWhenZooming) {
  auto fonts = make_fonts();
  std::string text;
  for (char32_t c = 0x4E00; c < 0x4E00 + 1000; ++c) base::utf8_append(text, c);
  base::Arc<Galley> g = fonts->layout_job(LayoutJob::simple(text, kFont, Color32::BLACK, 1e9f));
  for (float zoom = 0.1f; zoom <= 4.0f; zoom += 0.3f) {
    for (const Glyph& gl : g->rows[0].glyphs)
      fonts->atlas_glyph(gl.font_index, gl.glyph_id, 14.0f * zoom);
  }
  EXPECT_LE(fonts->atlas().height, Fonts::kMaxAtlasSide);
  EXPECT_EQ(fonts->atlas().coverage.size(), fonts->atlas().width * fonts->atlas().height);
  EXPECT_GT(fonts->atlas_generation(), 0u);  // it filled and started afresh
}

TEST(Atlas, TextBecomesGlyphQuads) {
  auto fonts = make_fonts();
  base::Arc<Galley> g = fonts->layout_job(LayoutJob::simple("Ab c", kFont, Color32::BLACK, 1e9f));
  TextShape text{{10, 20}, g, Color32::RED, std::nullopt, {}, 0.0f};
  const Rect clip = Rect::from_min_max({0, 0}, {500, 500});
  ClippedShape shapes[] = {{clip, text}};
  std::vector<ClippedPrimitive> prims = tessellate_shapes(shapes, 2.0f, fonts.get());
  ASSERT_EQ(prims.size(), 1u);
  const Mesh& m = prims[0].mesh;
  EXPECT_EQ(m.indices.size(), 3u * 6u);  // three inked glyphs, the space draws nothing
  EXPECT_EQ(m.texture_id, TextureId{});
  Rect box = Rect::from_min_size({20, 40}, g->size() * 2.0f).expand(2.0f);
  for (const Vertex& v : m.vertices) {
    EXPECT_TRUE(box.contains(v.pos));
    EXPECT_GE(v.uv.x, 0.0f);
    EXPECT_LE(v.uv.y, 1.0f);
    EXPECT_EQ(v.color, Color32::BLACK);  // the section's colour beats the fallback
  }
  EXPECT_TRUE(tessellate_shapes(shapes, 2.0f, nullptr).empty());  // no fonts, no text

  text.angle = std::numbers::pi_v<float> / 2;
  text.override_text_color = Color32::BLUE;
  ClippedShape turned[] = {{clip, text}};
  std::vector<ClippedPrimitive> turned_prims = tessellate_shapes(turned, 1.0f, fonts.get());
  ASSERT_EQ(turned_prims.size(), 1u);
  const Mesh& t = turned_prims[0].mesh;
  Rect b = t.bounding_rect();
  EXPECT_GT(b.height(), b.width());  // reads top to bottom
  EXPECT_LE(b.max.x, 10.0f + 2.0f);  // the baseline side turned to the left of the pivot
  EXPECT_EQ(t.vertices[0].color, Color32::BLUE);
}

}  // namespace
}  // namespace vexil::ui
