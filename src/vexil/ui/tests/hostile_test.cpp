// Hostile frames: shapes with bad coordinates and sizes, a frame of 10,000 shapes, pointer
// events with bad positions and input for viewports that are gone. None may crash; what cannot
// be drawn is dropped.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vexil/ui/context.h"
#include "vexil/ui/testing/frame_driver.h"
#include "vexil/ui/transform.h"

namespace vexil::ui {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
const LayerId kMain{Order::Middle, Id::from_source("main")};
const Stroke kStroke{1.0f, Color32::RED};

// Every kind of shape, each with coordinates or sizes no caller should send.
std::vector<Shape> hostile_shapes(Context& ctx) {
  const Pos2 nan_pos{kNan, 0.0f};
  const Pos2 inf_pos{kInf, -kInf};
  Mesh bad_indices;
  bad_indices.add_colored_rect(Rect::from_min_max({0, 0}, {10, 10}), Color32::RED);
  bad_indices.add_triangle(0, 1, 999);
  Mesh nan_mesh;
  nan_mesh.add_colored_rect(Rect::from_min_max(nan_pos, {10, 10}), Color32::RED);
  LayoutJob missing = LayoutJob::simple("a\U0010FFFD\u0378b", {14.0f, FontFamily::proportional()},
                                        Color32::BLACK, kInf);
  base::Arc<Galley> galley = ctx.layout(missing);
  std::vector<Shape> shapes = {
      Shape::rect_filled(Rect::from_min_max(nan_pos, {10, 10}), CornerRadius{kNan}, Color32::RED),
      Shape::rect_stroke(Rect::from_min_max({10, 10}, {0, 0}), CornerRadius{-4}, kStroke,
                         StrokeKind::Outside),
      Shape::rect_filled(Rect::from_min_max(inf_pos, {1e30f, 1e30f}), {}, Color32::RED),
      Shape::rect_stroke(Rect::from_min_max({0, 0}, {10, 10}), {}, {kNan, Color32::RED},
                         StrokeKind::Middle),
      Shape::circle_filled(nan_pos, 5.0f, Color32::RED),
      Shape::circle_stroke({5, 5}, -3.0f, kStroke),
      Shape::circle_filled({5, 5}, kInf, Color32::RED),
      Shape::circle_stroke({5, 5}, 0.0f, {kInf, Color32::RED}),
      EllipseShape{{5, 5}, {kNan, -1.0f}, Color32::RED, kStroke},
      Shape::line_segment(nan_pos, inf_pos, kStroke),
      Shape::line_segment({0, 0}, {0, 0}, {-2.0f, Color32::RED}),
      Shape::line({}, kStroke),
      Shape::line({{1, 1}}, kStroke),
      Shape::closed_line({{0, 0}, nan_pos, {5, 5}}, kStroke),
      Shape::convex_polygon({{0, 0}, {1e30f, 0}, {0, 1e30f}}, Color32::RED, kStroke),
      Shape::dashed_line({{0, 0}, {1e30f, 0}}, kStroke, 1e-30f, 1e-30f),
      Shape::dashed_line({{0, 0}, inf_pos}, kStroke, 2.0f, 2.0f),
      Shape::dashed_line({{0, 0}, {10, 0}}, kStroke, -1.0f, kNan),
      QuadraticBezierShape{{nan_pos, {1, 1}, {2, 0}}, true, Color32::RED, kStroke},
      CubicBezierShape{{Pos2{0, 0}, inf_pos, Pos2{1e30f, 0}, Pos2{3, 0}}, false, {}, kStroke},
      MeshShape{bad_indices},
      MeshShape{nan_mesh},
      MeshShape{Mesh{}},
      TextShape{nan_pos, galley, Color32::BLACK, std::nullopt, kStroke, 0.0f},
      TextShape{{5, 5}, galley, Color32::BLACK, std::nullopt, {}, kNan},
      TextShape{{5, 5}, galley, Color32::BLACK, std::nullopt, {}, kInf},
      Shape::galley({5, 5}, ctx.layout(LayoutJob{}), Color32::BLACK),
  };
  return shapes;
}

TEST(Hostile, BadShapesAndTenThousandShapesDrawWithoutCrashing) {
  ui_testing::FrameDriver d;
  Context& ctx = d.ctx();
  struct Case {
    const char* name;
    Rect screen;
    float zoom;
  };
  const Case cases[] = {
      {"ordinary", Rect::from_min_size({0, 0}, {800, 600}), 1.0f},
      {"zero-size screen", Rect::from_min_size({0, 0}, {0, 0}), 1.0f},
      {"NaN screen", Rect::from_min_size({kNan, 0}, {800, kNan}), kNan},
      {"negative screen, zoomed", Rect::from_min_max({800, 600}, {0, 0}), 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx.set_zoom_factor(c.zoom);
    d.set_screen_rect(c.screen);
    d.set_frame([](Context& cx) {
      Painter p = cx.layer_painter(kMain);
      for (Shape& s : hostile_shapes(cx)) p.add(std::move(s));
      // A grid's worth of ordinary shapes on top: every one must come out, in order.
      for (int i = 0; i < 10'000; ++i) {
        float x = static_cast<float>(i % 100) * 8.0f, y = static_cast<float>(i / 100) * 6.0f;
        p.rect_filled(Rect::from_min_size({x, y}, {7, 5}), {}, Color32::from_gray(200));
      }
      // Stale and reversed indices are ignored or clamped.
      p.set(p.next_idx() + 5, Shape::noop());
      EXPECT_TRUE(p.shapes_mut(p.next_idx() + 3, 2).empty());
    });
    FullOutput out = d.frame();
    ASSERT_GE(out.shapes.size(), 10'000u);
    std::vector<ClippedShape> shapes = out.shapes;
    for (const ClippedShape& cs : shapes) (void)cs.shape.visual_bounding_rect();
    (void)ctx.tessellate(shapes, out.pixels_per_point);
    mirror_shapes(shapes, c.screen);
    rotate_shapes(shapes, {kNan, 0.0f}, 0.5f);
    rotate_shapes(shapes, {400, 300}, kNan);
    std::vector<ClippedPrimitive> prims = ctx.tessellate(shapes, out.pixels_per_point);
    for (const ClippedPrimitive& prim : prims) {
      EXPECT_TRUE(prim.mesh.is_valid());
      for (const Vertex& v : prim.mesh.vertices)
        ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
    }
  }
}

TEST(Hostile, BadPointerEventsAndClosedViewports) {
  ui_testing::FrameDriver d({200, 100}, false);
  const Id button = Id::from_source("button");
  const Rect button_rect = Rect::from_min_max({0, 0}, {50, 20});
  const ViewportId gone{Id::from_source("closed window")};
  // The closed window's frame runs like any other: the context cannot know the window is gone,
  // and the shell drops its output.
  struct Case {
    const char* name;
    ViewportId viewport;
    std::vector<Event> events;
  };
  const std::vector<Case> cases = {
      {"NaN pointer",
       ViewportId::ROOT,
       {event::PointerMoved{{kNan, kNan}},
        event::PointerButtonEvent{{kNan, 5}, PointerButton::Primary, true, {}},
        event::PointerButtonEvent{{kNan, 5}, PointerButton::Primary, false, {}}}},
      {"infinite pointer and wheel",
       ViewportId::ROOT,
       {event::PointerMoved{{kInf, -kInf}},
        event::MouseWheel{MouseWheelUnit::Page, {kInf, kNan}, {}}, event::Zoom{kInf}}},
      {"release without a press",
       ViewportId::ROOT,
       {event::PointerButtonEvent{{5, 5}, PointerButton::Extra2, false, {}}}},
      {"touch with NaN force",
       ViewportId::ROOT,
       {event::Touch{{}, 1, TouchPhase::Start, {kNan, 1}, kNan},
        event::Touch{{}, 1, TouchPhase::End, {kNan, 1}, kNan}}},
      {"input for a closed window",
       gone,
       {event::PointerButtonEvent{{5, 5}, PointerButton::Primary, true, {}},
        event::PointerButtonEvent{{5, 5}, PointerButton::Primary, false, {}},
        event::KeyEvent{Key::Escape, std::nullopt, true, false, {}},
        event::Screenshot{gone, 7, {}}}},
  };
  d.set_frame_interval(0.1);
  Response r;
  d.set_frame([&](Context& cx) {
    r = cx.interact(button_rect, button, Sense::clicks(), kMain);
    cx.send_viewport_cmd_to(gone, viewport_command::Close{});
    cx.send_viewport_cmd_to(gone, viewport_command::InnerSize{{kNan, -5}});
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d.set_viewport(c.viewport);
    FullOutput out = d.frame(c.events);
    if (c.viewport == ViewportId::ROOT) {
      EXPECT_FALSE(r.clicked());
    }
    ASSERT_TRUE(out.viewport_output.contains(gone));
    EXPECT_EQ(out.viewport_output.at(gone).commands.size(), 2u);
  }
}

}  // namespace
}  // namespace vexil::ui
