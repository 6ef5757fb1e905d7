#include "vexil/ui/painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "vexil/ui/layers.h"
#include "vexil/ui/transform.h"

namespace vexil::ui {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const Stroke kLine{2.0f, Color32::BLACK};

LayerId layer(Order o, const char* name) { return {o, Id::from_source(name)}; }

base::Arc<Galley> galley_of_width(float w, float h) {
  Galley g;
  g.text = "abc";
  g.rect = Rect::from_min_size({0, 0}, {w, h});
  g.mesh_bounds = g.rect;
  return base::Arc<Galley>::make(std::move(g));
}

void expect_near(Pos2 a, Pos2 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

TEST(Painter, IndicesAreReservedAndRewritten) {
  GraphicLayers layers;
  Rect clip = Rect::from_min_max({0, 0}, {100, 100});
  Painter p(layers, layer(Order::Middle, "a"), clip);
  // The frame-behind-text pattern: reserve, draw on top, then fill the reserved place.
  ShapeIdx bg = p.add(Shape::noop());
  ShapeIdx line = p.line_segment({0, 0}, {10, 0}, kLine);
  EXPECT_EQ(bg, 0u);
  EXPECT_EQ(line, 1u);
  EXPECT_EQ(p.next_idx(), 2u);
  Painter narrow = p.with_clip_rect(Rect::from_min_max({50, -10}, {200, 50}));
  EXPECT_EQ(narrow.clip_rect(), Rect::from_min_max({50, 0}, {100, 50}));
  narrow.set(bg, Shape::rect_filled(clip, {}, Color32::RED));
  narrow.set(99, Shape::noop());  // stale index: ignored
  // Another layer has its own index space.
  Painter top = p.with_layer_id(layer(Order::Foreground, "top"));
  EXPECT_EQ(top.circle_filled({5, 5}, 2, Color32::BLUE), 0u);

  std::span<ClippedShape> run = p.shapes_mut(0, 2);
  ASSERT_EQ(run.size(), 2u);
  EXPECT_EQ(run[0].clip_rect, narrow.clip_rect());  // set uses the setter's clip
  EXPECT_NE(run[0].shape.as<RectShape>(), nullptr);
  run[1].shape.translate({0, 3});
  EXPECT_TRUE(p.shapes_mut(5, 9).empty());
  EXPECT_EQ(p.shapes_mut(1, 9).size(), 1u);
  EXPECT_TRUE(p.shapes_mut(2, 1).empty());

  std::vector<ClippedShape> out = layers.drain();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_NE(out[0].shape.as<RectShape>(), nullptr);
  EXPECT_EQ(out[1].shape.as<LineSegmentShape>()->points[0], pos2(0, 3));
  EXPECT_NE(out[2].shape.as<CircleShape>(), nullptr);
  EXPECT_TRUE(layers.drain().empty());
}

TEST(GraphicLayers, DrainsByOrderThenAreaOrder) {
  GraphicLayers layers;
  Rect clip = Rect::EVERYTHING;
  const LayerId tip = layer(Order::Tooltip, "tip");
  const LayerId a = layer(Order::Middle, "a");
  const LayerId b = layer(Order::Middle, "b");
  const LayerId c = layer(Order::Middle, "c");
  const LayerId bg = LayerId::background();
  // Drawn in a scrambled order; each shape's x names its layer.
  for (auto [l, x] : {std::pair{tip, 5.0f}, {c, 3.0f}, {a, 1.0f}, {bg, 0.0f}, {b, 2.0f}}) {
    Painter(layers, l, clip).circle_filled({x, 0}, 1, Color32::RED);
  }
  const LayerId order[] = {b, a};  // b is painted before a; c was not named
  std::vector<ClippedShape> out = layers.drain(order);
  std::vector<float> xs;
  for (const ClippedShape& s : out) xs.push_back(s.shape.as<CircleShape>()->center.x);
  EXPECT_EQ(xs, (std::vector<float>{0, 2, 1, 3, 5}));
}

TEST(Shape, VisualBoundingRect) {
  Rect r = Rect::from_min_max({10, 10}, {20, 20});
  Galley turned_galley;
  struct Case {
    const char* name;
    Shape shape;
    Rect bounds;
  };
  const Case cases[] = {
      {"noop", Shape::noop(), Rect::NOTHING},
      {"rect inside", Shape::rect_stroke(r, {}, kLine, StrokeKind::Inside), r},
      {"rect middle", Shape::rect_stroke(r, {}, kLine, StrokeKind::Middle), r.expand(1)},
      {"rect outside", Shape::rect_stroke(r, {}, kLine, StrokeKind::Outside), r.expand(2)},
      {"circle", Shape::circle_stroke({0, 0}, 5, kLine), Rect::from_min_max({-6, -6}, {6, 6})},
      {"ellipse", EllipseShape{{0, 0}, {4, 2}, Color32::RED, {}},
       Rect::from_min_max({-4, -2}, {4, 2})},
      {"segment", Shape::line_segment({0, 0}, {10, 0}, kLine),
       Rect::from_min_max({-1, -1}, {11, 1})},
      {"cubic", CubicBezierShape{{{{0, 0}, {5, -5}, {10, 5}, {15, 0}}}, false, {}, {}},
       Rect::from_min_max({0, -5}, {15, 5})},
      {"image",
       Shape::image(TextureId::user(1), r, Rect::from_min_max({0, 0}, {1, 1}), Color32::WHITE), r},
      {"text", Shape::galley({100, 50}, galley_of_width(30, 10), Color32::BLACK),
       Rect::from_min_max({100, 50}, {130, 60})},
      {"text without galley", Shape::galley({1, 1}, {}, Color32::BLACK), Rect::NOTHING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.shape.visual_bounding_rect(), c.bounds);
  }
  TextShape up = *Shape::galley({100, 50}, galley_of_width(30, 10), Color32::BLACK).as<TextShape>();
  up.angle = -kPi / 2;  // reads bottom to top
  Rect b = Shape(up).visual_bounding_rect();
  expect_near(b.min, {100, 20});
  expect_near(b.max, {110, 50});
}

TEST(DashedShape, SegmentsFollowThePattern) {
  using Seg = std::pair<Pos2, Pos2>;
  struct Case {
    const char* name;
    std::vector<Pos2> points;
    float dash, gap, offset;
    std::vector<Seg> segments;
  };
  const Case cases[] = {
      {"plain",
       {{0, 0}, {10, 0}},
       2,
       1,
       0,
       {{{0, 0}, {2, 0}}, {{3, 0}, {5, 0}}, {{6, 0}, {8, 0}}, {{9, 0}, {10, 0}}}},
      {"offset into dash",
       {{0, 0}, {10, 0}},
       2,
       1,
       1,
       {{{0, 0}, {1, 0}}, {{2, 0}, {4, 0}}, {{5, 0}, {7, 0}}, {{8, 0}, {10, 0}}}},
      {"offset into gap", {{0, 0}, {6, 0}}, 2, 2, 3, {{{1, 0}, {3, 0}}, {{5, 0}, {6, 0}}}},
      {"negative offset", {{0, 0}, {4, 0}}, 2, 2, -1, {{{1, 0}, {3, 0}}}},
      {"dash turns a corner",
       {{0, 0}, {3, 0}, {3, 3}},
       4,
       1,
       0,
       {{{0, 0}, {3, 0}}, {{3, 0}, {3, 1}}, {{3, 2}, {3, 3}}}},
      {"zero gap is solid",
       {{0, 0}, {3, 0}},
       1,
       0,
       0,
       {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{2, 0}, {3, 0}}}},
      {"zero dash", {{0, 0}, {3, 0}}, 0, 1, 0, {}},
      {"NaN gap", {{0, 0}, {3, 0}}, 1, std::numeric_limits<float>::quiet_NaN(), 0, {}},
      {"one point", {{0, 0}}, 1, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DashedShape d{c.points, kLine, c.dash, c.gap, c.offset};
    std::vector<LineSegmentShape> segs = d.segments();
    ASSERT_EQ(segs.size(), c.segments.size());
    for (std::size_t i = 0; i < segs.size(); ++i) {
      expect_near(segs[i].points[0], c.segments[i].first);
      expect_near(segs[i].points[1], c.segments[i].second);
      EXPECT_EQ(segs[i].stroke, kLine);
    }
  }
  // Hostile: a tiny dash on an enormous line is capped, not exhausted.
  DashedShape huge{{{0, 0}, {1e30f, 0}}, kLine, 1e-3f, 1e-3f, 0};
  EXPECT_EQ(huge.segments().size(), 65536u);
  DashedShape inf{{{0, 0}, {std::numeric_limits<float>::infinity(), 0}}, kLine, 1, 1, 0};
  EXPECT_EQ(inf.segments().size(), 65536u);
}

TEST(Bezier, SamplesEndsAndMiddle) {
  QuadraticBezierShape q{{{{0, 0}, {5, 10}, {10, 0}}}, false, {}, kLine};
  EXPECT_EQ(q.sample(0), pos2(0, 0));
  EXPECT_EQ(q.sample(1), pos2(10, 0));
  EXPECT_EQ(q.sample(0.5f), pos2(5, 5));
  CubicBezierShape c{{{{0, 0}, {0, 8}, {8, 8}, {8, 0}}}, false, {}, kLine};
  EXPECT_EQ(c.sample(0), pos2(0, 0));
  EXPECT_EQ(c.sample(1), pos2(8, 0));
  EXPECT_EQ(c.sample(0.5f), pos2(4, 6));
}

TEST(MirrorShapes, FlipsAboutTheFrame) {
  const Rect frame = Rect::from_min_max({0, 0}, {100, 40});
  const Rect clip = Rect::from_min_max({0, 0}, {60, 40});
  const Rect clip_m = Rect::from_min_max({40, 0}, {100, 40});
  auto g = galley_of_width(30, 10);
  Mesh mesh;
  mesh.add_colored_rect(Rect::from_min_max({0, 0}, {10, 10}), Color32::GREEN);
  Mesh mesh_m;
  mesh_m.vertices = mesh.vertices;
  mesh_m.indices = mesh.indices;
  for (Vertex& v : mesh_m.vertices) v.pos.x = 100 - v.pos.x;
  struct Case {
    const char* name;
    Shape in;
    Shape out;
  };
  const Case cases[] = {
      {"rect and corners",
       RectShape{Rect::from_min_max({10, 5}, {30, 15}),
                 {1, 2, 3, 4},
                 Color32::RED,
                 kLine,
                 StrokeKind::Outside},
       RectShape{Rect::from_min_max({70, 5}, {90, 15}),
                 {2, 1, 4, 3},
                 Color32::RED,
                 kLine,
                 StrokeKind::Outside}},
      {"circle", Shape::circle_filled({20, 20}, 5, Color32::BLUE),
       Shape::circle_filled({80, 20}, 5, Color32::BLUE)},
      {"ellipse", EllipseShape{{10, 3}, {4, 2}, {}, kLine},
       EllipseShape{{90, 3}, {4, 2}, {}, kLine}},
      {"segment", Shape::line_segment({0, 1}, {25, 2}, kLine),
       Shape::line_segment({100, 1}, {75, 2}, kLine)},
      {"path", Shape::convex_polygon({{0, 0}, {10, 0}, {0, 10}}, Color32::RED, {}),
       Shape::convex_polygon({{100, 0}, {90, 0}, {100, 10}}, Color32::RED, {})},
      {"dashed", Shape::dashed_line({{1, 1}, {2, 2}}, kLine, 3, 1),
       Shape::dashed_line({{99, 1}, {98, 2}}, kLine, 3, 1)},
      {"cubic", CubicBezierShape{{{{0, 0}, {10, 0}, {20, 0}, {50, 0}}}, false, {}, kLine},
       CubicBezierShape{{{{100, 0}, {90, 0}, {80, 0}, {50, 0}}}, false, {}, kLine}},
      {"mesh", MeshShape{mesh}, MeshShape{mesh_m}},
      // Text keeps reading order: its box [10, 40] lands on [60, 90].
      {"text", Shape::galley({10, 5}, g, Color32::BLACK),
       Shape::galley({60, 5}, g, Color32::BLACK)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClippedShape cs[] = {{clip, c.in}};
    mirror_shapes(cs, frame);
    EXPECT_EQ(cs[0].clip_rect, clip_m);
    EXPECT_EQ(cs[0].shape, c.out);
    mirror_shapes(cs, frame);
    EXPECT_EQ(cs[0].shape, c.in);
  }
}

TEST(MirrorShapes, TurnedTextCoversTheMirroredBox) {
  const Rect frame = Rect::from_min_max({0, 0}, {100, 100});
  auto g = galley_of_width(30, 10);
  for (float angle : {0.0f, 0.3f, -kPi / 2, 2.0f}) {
    SCOPED_TRACE(angle);
    TextShape t = *Shape::galley({40, 50}, g, Color32::BLACK).as<TextShape>();
    t.angle = angle;
    std::array<Pos2, 4> before = t.corners(g->rect);
    ClippedShape cs[] = {{frame, t}};
    mirror_shapes(cs, frame);
    const TextShape& m = *cs[0].shape.as<TextShape>();
    EXPECT_EQ(m.angle, -angle);
    std::array<Pos2, 4> after = m.corners(g->rect);
    // Corner by corner: left-top ↔ right-top and right-bottom ↔ left-bottom, x mirrored.
    const int partner[] = {1, 0, 3, 2};
    for (int i = 0; i < 4; ++i)
      expect_near(after[i], {100 - before[partner[i]].x, before[partner[i]].y});
  }
}

TEST(RotateShapes, TurnsAboutThePivot) {
  const Pos2 pivot{10, 10};
  auto g = galley_of_width(30, 10);
  ClippedShape shapes[] = {
      {Rect::from_min_max({0, 0}, {20, 10}), Shape::line_segment({10, 10}, {20, 10}, kLine)},
      {Rect::EVERYTHING, Shape::circle_filled({10, 0}, 3, Color32::RED)},
      {Rect::EVERYTHING, Shape::galley({20, 10}, g, Color32::BLACK)},
      {Rect::EVERYTHING,
       Shape::rect_filled(Rect::from_min_max({10, 10}, {14, 12}), {}, Color32::BLUE)},
      {Rect::EVERYTHING, EllipseShape{{10, 10}, {4, 2}, Color32::RED, {}}},
  };
  rotate_shapes(shapes, pivot, kPi / 2);  // quarter turn clockwise on screen
  const auto& seg = *shapes[0].shape.as<LineSegmentShape>();
  expect_near(seg.points[0], {10, 10});
  expect_near(seg.points[1], {10, 20});
  expect_near(shapes[0].clip_rect.min, {10, 0});
  expect_near(shapes[0].clip_rect.max, {20, 20});
  expect_near(shapes[1].shape.as<CircleShape>()->center, {20, 10});
  EXPECT_EQ(shapes[1].clip_rect, Rect::EVERYTHING);
  const auto& text = *shapes[2].shape.as<TextShape>();
  expect_near(text.pos, {10, 20});
  EXPECT_FLOAT_EQ(text.angle, kPi / 2);
  // The rectangle became a closed path covering the turned rectangle.
  const auto* path = shapes[3].shape.as<PathShape>();
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(path->closed);
  EXPECT_EQ(path->fill, Color32::BLUE);
  Rect b = shapes[3].shape.visual_bounding_rect();
  expect_near(b.min, {8, 10});
  expect_near(b.max, {10, 14});
  const auto* ellipse = shapes[4].shape.as<PathShape>();
  ASSERT_NE(ellipse, nullptr);
  Rect eb = shapes[4].shape.visual_bounding_rect();
  expect_near(eb.min, {8, 6});
  expect_near(eb.max, {12, 14});
}

TEST(RectOutline, StrokeKindAndCorners) {
  Rect r = Rect::from_min_max({0, 0}, {10, 10});
  struct Case {
    StrokeKind kind;
    Rect hull;
  };
  const Case cases[] = {{StrokeKind::Inside, r.shrink(1)},
                        {StrokeKind::Middle, r},
                        {StrokeKind::Outside, r.expand(1)}};
  for (const Case& c : cases) {
    std::vector<Pos2> pts = rect_outline(RectShape{r, {}, {}, kLine, c.kind});
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(Shape::convex_polygon(pts, Color32::RED, {}).visual_bounding_rect(), c.hull);
  }
  // Rounded corners stay inside the rectangle and touch every edge; radii clamp to half a side.
  std::vector<Pos2> round = rect_outline(RectShape{r, CornerRadius::same(50), Color32::RED, {}});
  EXPECT_EQ(round.size(), 36u);
  for (Pos2 p : round) {
    EXPECT_TRUE(r.expand(1e-4f).contains(p));
    EXPECT_NEAR(p.distance({5, 5}), 5.0f, 1e-4f);
  }
}

}  // namespace
}  // namespace vexil::ui
