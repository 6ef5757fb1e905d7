#include "vexil/ui/tessellator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "vexil/ui/testing/frame_driver.h"

namespace vexil::ui {
namespace {

// Total area the mesh's triangles cover (they never overlap in these shapes).
float area(const Mesh& m) {
  float sum = 0.0f;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    Pos2 a = m.vertices[m.indices[i]].pos, b = m.vertices[m.indices[i + 1]].pos,
         c = m.vertices[m.indices[i + 2]].pos;
    sum += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
  }
  return sum;
}

const Rect kClip = Rect::from_min_max({0, 0}, {500, 500});
const Rect kR = Rect::from_min_max({10, 10}, {50, 30});  // 40 × 20

TEST(Tessellator, CoversTheShapes) {
  const float pi = std::numbers::pi_v<float>;
  struct Case {
    const char* name;
    Shape shape;
    float ppp;
    float area;
    float tolerance;  // relative
  };
  const Case cases[] = {
      {"rect fill", Shape::rect_filled(kR, {}, Color32::RED), 1, 800, 1e-5f},
      {"rect fill at 2 px per point", Shape::rect_filled(kR, {}, Color32::RED), 2, 3200, 1e-5f},
      {"inside stroke", Shape::rect_stroke(kR, {}, {2, Color32::RED}, StrokeKind::Inside), 1,
       800 - 36 * 16, 1e-4f},
      {"outside stroke", Shape::rect_stroke(kR, {}, {2, Color32::RED}, StrokeKind::Outside), 1,
       44 * 24 - 800, 1e-4f},
      {"rounded rect", Shape::rect_filled(kR, CornerRadius::same(5), Color32::RED), 1,
       800 - (4 - pi) * 25, 0.01f},
      {"circle", Shape::circle_filled({100, 100}, 20, Color32::RED), 1, pi * 400, 0.01f},
      {"segment", Shape::line_segment({0, 0}, {30, 40}, {2, Color32::RED}), 1, 100, 1e-4f},
      {"ellipse", EllipseShape{{100, 100}, {20, 10}, Color32::RED, {}}, 1, pi * 200, 0.01f},
      {"triangle", Shape::convex_polygon({{0, 0}, {10, 0}, {0, 10}}, Color32::RED, {}), 1, 50,
       1e-5f},
      {"dashed", Shape::dashed_line({{0, 0}, {10, 0}}, {2, Color32::RED}, 2, 3), 1, 8, 1e-4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClippedShape shapes[] = {{kClip, c.shape}};
    std::vector<ClippedPrimitive> prims = tessellate_shapes(shapes, c.ppp);
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_TRUE(prims[0].mesh.is_valid());
    EXPECT_NEAR(area(prims[0].mesh), c.area, c.area * c.tolerance);
    EXPECT_EQ(prims[0].clip_rect.max, pos2(500 * c.ppp, 500 * c.ppp));
  }
}

TEST(Tessellator, GroupsDropsAndPassesMeshes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Mesh image;
  image.texture_id = TextureId::user(7);
  image.add_rect_with_uv(kR, Rect::from_min_max({0, 0}, {1, 1}), Color32::WHITE);
  Mesh broken;
  broken.vertices.push_back({});
  broken.indices = {0, 1, 2};
  const Rect other = Rect::from_min_max({0, 0}, {100, 100});
  ClippedShape shapes[] = {
      {kClip, Shape::rect_filled(kR, {}, Color32::RED)},
      {kClip, Shape::circle_filled({5, 5}, 2, Color32::RED)},             // joins the first mesh
      {Rect::NOTHING, Shape::rect_filled(kR, {}, Color32::RED)},          // clipped away
      {kClip, Shape::rect_filled(kR, {}, Color32::TRANSPARENT)},          // invisible
      {kClip, Shape::line_segment({nan, 0}, {1, 1}, {1, Color32::RED})},  // NaN
      {kClip, MeshShape{image}},                                          // another texture
      {kClip, MeshShape{broken}},                                         // bad indices
      {other, Shape::rect_filled(kR, {}, Color32::BLUE)},                 // another clip
      {kClip, Shape::noop()},
  };
  std::vector<ClippedPrimitive> prims = tessellate_shapes(shapes, 1.0f);
  ASSERT_EQ(prims.size(), 3u);
  EXPECT_EQ(prims[0].mesh.texture_id, TextureId{});
  EXPECT_EQ(prims[1].mesh.texture_id, TextureId::user(7));
  EXPECT_EQ(prims[1].mesh.vertices, image.vertices);
  EXPECT_EQ(prims[2].clip_rect, other);
  EXPECT_EQ(prims[2].mesh.vertices[0].color, Color32::BLUE);
  EXPECT_NEAR(area(prims[0].mesh), 800 + 4 * std::numbers::pi_v<float>, 1.5f);
}

TEST(Tessellator, SharpCornersAreCapped) {
  Mesh m;
  stroke_polyline(m, std::vector<Pos2>{{0, 0}, {100, 1}, {0, 2}}, false, {2, Color32::RED});
  Rect b = m.bounding_rect();
  EXPECT_LT(b.max.x, 100 + 4 * 1 + 1e-3f);  // a miter of at most 4 half-widths
}

// Coverage of a mesh: each triangle's area times its mean alpha (alpha runs linearly across it).
float coverage(const Mesh& m) {
  float sum = 0.0f;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                 &c = m.vertices[m.indices[i + 2]];
    float tri = std::fabs((b.pos.x - a.pos.x) * (c.pos.y - a.pos.y) -
                          (c.pos.x - a.pos.x) * (b.pos.y - a.pos.y)) *
                0.5f;
    sum += tri * (float(a.color.a()) + float(b.color.a()) + float(c.color.a())) / (3.0f * 255.0f);
  }
  return sum;
}

// Feathered edges fade across the edge, so coverage stays the shape's area (corners aside), in
// either winding; outer vertices are transparent and lie feathering / 2 beyond the edge.
TEST(Tessellator, FeatheringKeepsCoverage) {
  struct Case {
    const char* name;
    std::vector<Pos2> points;
    float area;
  };
  const std::vector<Case> cases = {
      {"square", {{10, 10}, {50, 10}, {50, 50}, {10, 50}}, 1600},
      {"square, other winding", {{10, 10}, {10, 50}, {50, 50}, {50, 10}}, 1600},
      {"triangle", {{0, 0}, {60, 0}, {0, 40}}, 1200},
      {"triangle, other winding", {{0, 0}, {0, 40}, {60, 0}}, 1200},
  };
  for (float feather : {0.0f, 1.0f, 2.0f}) {
    for (const Case& c : cases) {
      Mesh m;
      fill_convex_polygon(m, c.points, Color32::RED, feather);
      EXPECT_NEAR(coverage(m), c.area, 0.01f * c.area) << c.name << " feather " << feather;
      Rect box = Rect::NOTHING;
      for (Pos2 p : c.points) box = box.union_with(Rect::from_min_max(p, p));
      for (const Vertex& v : m.vertices) {
        if (v.color.a() != 0) continue;
        EXPECT_FALSE(box.shrink(0.01f).contains(v.pos)) << c.name << ": outer vertex inside";
        EXPECT_TRUE(box.expand(feather * 2.0f).contains(v.pos)) << c.name;
      }
    }
  }
  Mesh none;
  fill_convex_polygon(none, cases[0].points, Color32::RED, std::nanf(""));
  EXPECT_EQ(none.vertices.size(), 4u) << "NaN feathering draws hard edges";
}

TEST(Tessellator, FeatheredStrokesKeepTheirCoverage) {
  const std::vector<Pos2> line = {{10, 10}, {110, 10}};
  struct Case {
    float width, feather;
    std::size_t vertices;
  };
  const Case cases[] = {{3, 0, 4}, {3, 1, 8}, {1, 1, 8}, {0.5f, 1, 6}, {0.25f, 2, 6}};
  for (const Case& c : cases) {
    Mesh m;
    stroke_polyline(m, line, false, {c.width, Color32::BLACK}, c.feather);
    EXPECT_EQ(m.vertices.size(), c.vertices) << c.width << "/" << c.feather;
    // A faint ridge rounds its colour to bytes: allow that.
    EXPECT_NEAR(coverage(m), 100.0f * c.width, 0.02f * 100.0f * c.width)
        << c.width << "/" << c.feather;
  }
}

}  // namespace
}  // namespace vexil::ui

namespace vexil::ui {
namespace {

TEST(Tessellator, SectionsDrawTheirUnderlineAndStrikethrough) {
  Fonts fonts(ui_testing::dejavu_sans_fonts());
  auto quads = [&](Stroke under, Stroke strike) {
    LayoutJob job;
    TextFormat f;
    f.underline = under;
    f.strikethrough = strike;
    job.append("ab", 0, TextFormat{});
    job.append("cd", 0, f);
    ClippedShape s{Rect::EVERYTHING, Shape::galley({0, 0}, fonts.layout_job(job), Color32::BLACK)};
    auto prims = tessellate_shapes(std::span(&s, 1), 1.0f, &fonts);
    return prims.empty() ? 0u : prims[0].mesh.indices.size() / 6;
  };
  const Stroke line{1.0f, Color32::RED};
  EXPECT_EQ(quads({}, {}), 4u);
  EXPECT_EQ(quads(line, {}), 5u);
  EXPECT_EQ(quads(line, line), 6u);
}

}  // namespace
}  // namespace vexil::ui
