#include <gtest/gtest.h>

#include <string>

#include "tabulorix/interface/grid/graphics.h"
#include "tabulorix/interface/grid/mirror.h"
#include "tabulorix/interface/grid/quadrant.h"
#include "tabulorix/interface/grid/zoom.h"
#include "vexil/ui/layers.h"

namespace tabulorix::interface::grid {
namespace {

using vexil::ui::Color32;
using vexil::ui::Pos2;
using vexil::ui::Rect;

TEST(GridCellText, GeneralNumbersFitOrTurnToHashes) {
  struct Case {
    double v;
    std::size_t chars;
    std::string out;
  } cases[] = {
      {1234567.891, 5, "1E+06"},
      {1234567.891, 11, "1234567.891"},
      {1234567.891, 8, "1234568"},
      {0.000123456, 6, "0.0001"},
      {-42, 3, "-42"},
      {123456, 3, "###"},
      {123456, 0, ""},
  };
  for (const Case& c : cases) {
    const std::string t = fit_general_number(c.v, c.chars);
    EXPECT_EQ(t, c.out) << c.v << " in " << c.chars;
    EXPECT_LE(t.size(), c.chars);
  }
}

TEST(GridCellFill, PatternsMixForegroundOverBackground) {
  model::Workbook wb;
  model::Fill gray;
  gray.pattern = model::PatternType::Gray125;
  gray.fg = model::Color::from_rgb(0x000000);
  EXPECT_EQ(*pattern_fill_color(wb, gray), Color32::from_rgb(191, 191, 191));
  model::Fill solid;
  solid.pattern = model::PatternType::Solid;
  solid.fg = model::Color::from_rgb(0x102030);
  EXPECT_EQ(*pattern_fill_color(wb, solid), Color32::from_rgb(0x10, 0x20, 0x30));
  EXPECT_FALSE(pattern_fill_color(wb, model::Fill{}));
}

std::vector<vexil::ui::ClippedShape> border(model::BorderStyle style, Pos2 a, Pos2 b) {
  vexil::ui::GraphicLayers layers;
  vexil::ui::Painter p(layers, vexil::ui::LayerId::background(), Rect::EVERYTHING);
  paint_border_segment(p, a, b, style, Color32::BLACK);
  return layers.drain();
}

TEST(GridBorders, StylesDrawTheirLines) {
  const auto dbl = border(model::BorderStyle::Double, Pos2{0, 10}, Pos2{50, 10});
  ASSERT_EQ(dbl.size(), 2u);
  const auto& l0 = std::get<vexil::ui::LineSegmentShape>(dbl[0].shape.kind);
  const auto& l1 = std::get<vexil::ui::LineSegmentShape>(dbl[1].shape.kind);
  EXPECT_FLOAT_EQ(l1.points[0].y - l0.points[0].y, 3.0f);
  EXPECT_EQ(l0.stroke.width, 1.0f);

  const auto dotted = border(model::BorderStyle::Dotted, Pos2{0, 0}, Pos2{5, 0});
  ASSERT_EQ(dotted.size(), 1u);
  const auto segs = std::get<vexil::ui::DashedShape>(dotted[0].shape.kind).segments();
  ASSERT_EQ(segs.size(), 3u);
  for (std::size_t i = 0; i < segs.size(); ++i)
    EXPECT_FLOAT_EQ(segs[i].points[0].x, 2.0f * static_cast<float>(i));

  struct Width {
    model::BorderStyle style;
    float width;
  } widths[] = {{model::BorderStyle::Thin, 1},
                {model::BorderStyle::Medium, 2},
                {model::BorderStyle::Thick, 3}};
  for (const Width& w : widths) {
    const auto s = border(w.style, Pos2{0, 0}, Pos2{0, 20});
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(std::get<vexil::ui::LineSegmentShape>(s[0].shape.kind).stroke.width, w.width);
  }
  EXPECT_TRUE(border(model::BorderStyle::None, Pos2{0, 0}, Pos2{0, 20}).empty());
}

std::vector<vexil::ui::ClippedShape> icon(std::string_view set, std::uint32_t index) {
  vexil::ui::GraphicLayers layers;
  vexil::ui::Painter p(layers, vexil::ui::LayerId::background(), Rect::EVERYTHING);
  paint_icon_set_icon(p, Rect{Pos2{0, 0}, Pos2{12, 12}}, set, index);
  return layers.drain();
}

TEST(GridGraphics, IconsDataBarsAndCheckBoxes) {
  const auto arrow = icon("5Arrows", 2);
  ASSERT_EQ(arrow.size(), 1u);
  const auto& tri = std::get<vexil::ui::PathShape>(arrow[0].shape.kind);
  EXPECT_EQ(tri.fill, Color32::from_rgb(127, 108, 63));
  EXPECT_EQ(tri.points[0], (Pos2{12, 6}));  // points right
  EXPECT_EQ(std::get<vexil::ui::PathShape>(icon("3Arrows", 2)[0].shape.kind).points[0],
            (Pos2{6, 0}));  // the highest points up
  EXPECT_TRUE(std::holds_alternative<vexil::ui::CircleShape>(icon("3Flags", 0)[0].shape.kind));
  EXPECT_EQ(icon_set_color("3Flags", 3), Color32::from_rgb(160, 160, 160));
  EXPECT_EQ(icon("4Rating", 3).size(), 2u);

  struct Side {
    float scale, side;
  } sides[] = {{0.5f, 8}, {3, 24}, {0.8f, 10.56f}, {NAN, 8}};
  for (const Side& c : sides) EXPECT_FLOAT_EQ(check_box_side(c.scale), c.side) << c.scale;

  vexil::ui::GraphicLayers layers;
  vexil::ui::Painter p(layers, vexil::ui::LayerId::background(), Rect::EVERYTHING);
  paint_data_bar(p, Rect{Pos2{0, 0}, Pos2{100, 20}}, 1.0f, 0x638EC6, false);
  paint_data_bar(p, Rect{Pos2{0, 0}, Pos2{100, 20}}, NAN, 0x638EC6, false);
  const auto bars = layers.drain();
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(std::get<vexil::ui::RectShape>(bars[0].shape.kind).rect,
            (Rect{Pos2{2, 2}, Pos2{98, 18}}));
  EXPECT_EQ(std::get<vexil::ui::RectShape>(bars[1].shape.kind).rect.width(), 0);
}

TEST(GridMirror, ShapesFlipAndFlipBack) {
  vexil::ui::RectShape rect;
  rect.rect = Rect{Pos2{10, 0}, Pos2{30, 5}};
  rect.corner_radius = {1, 2, 3, 4};
  vexil::ui::Shape s{rect};
  mirror_shape(s, 100);
  const auto& r = std::get<vexil::ui::RectShape>(s.kind);
  EXPECT_EQ(r.rect, (Rect{Pos2{70, 0}, Pos2{90, 5}}));
  EXPECT_EQ(r.corner_radius.nw, 2);
  EXPECT_EQ(r.corner_radius.ne, 1);
  EXPECT_EQ(r.corner_radius.sw, 4);

  vexil::ui::PathShape path;
  path.points = {Pos2{0, 0}, Pos2{10, 5}, Pos2{20, 0}};
  vexil::ui::LineSegmentShape line;
  line.points = {Pos2{1, 2}, Pos2{3, 4}};
  vexil::ui::CircleShape circle;
  circle.center = Pos2{7, 7};
  for (vexil::ui::Shape shape : {vexil::ui::Shape{rect}, vexil::ui::Shape{path},
                                 vexil::ui::Shape{line}, vexil::ui::Shape{circle}}) {
    vexil::ui::Shape twice = shape;
    mirror_shape(twice, 100);
    if (std::holds_alternative<vexil::ui::PathShape>(twice.kind)) {
      EXPECT_EQ(std::get<vexil::ui::PathShape>(twice.kind).points.front(), (Pos2{80, 0}));
    }
    mirror_shape(twice, 100);
    EXPECT_EQ(twice, shape);
  }
}

TEST(GridZoom, PresetsAndNotches) {
  struct Case {
    std::uint16_t from;
    bool up;
    std::uint16_t to;
  } cases[] = {{95, true, 100},  {400, true, 400}, {11, false, 10}, {105, false, 100},
               {100, true, 120}, {100, false, 85}, {0, false, 10},  {9999, true, 400},
               {118, true, 140}, {10, false, 10},  {84, true, 100}};
  for (const Case& c : cases)
    EXPECT_EQ(next_zoom_preset(c.from, c.up), c.to) << c.from << (c.up ? " up" : " down");

  ZoomGesture g;
  EXPECT_TRUE(zoom_gesture_input(g, 1, 1, 100, 1.0f, 10.0));
  EXPECT_EQ(g.target, 120);
  EXPECT_EQ(zoom_gesture_next(g, 1, 1, 100, false, 0.016f), 120);
  EXPECT_TRUE(zoom_gesture_input(g, 1, 1, 120, -1.0f, 11.0));
  EXPECT_EQ(zoom_gesture_next(g, 1, 1, 120, false, 0.016f), 100);

  ZoomGesture half;
  EXPECT_FALSE(zoom_gesture_input(half, 1, 1, 100, 0.5f, 20.0));
  EXPECT_TRUE(zoom_gesture_input(half, 1, 1, 100, 0.5f, 20.7));
  EXPECT_EQ(half.target, 120);
  ZoomGesture late;
  EXPECT_FALSE(zoom_gesture_input(late, 1, 1, 100, 0.5f, 20.0));
  EXPECT_FALSE(zoom_gesture_input(late, 1, 1, 100, 0.5f, 20.8));

  // Eased steps grow by at least one percent and end exactly on the target.
  ZoomGesture eased;
  zoom_gesture_input(eased, 1, 1, 100, 1.0f, 0.0);
  std::uint16_t zoom = 100;
  int steps = 0;
  while (auto z = zoom_gesture_next(eased, 1, 1, zoom, true, 0.016f)) {
    EXPECT_GE(*z, zoom + 1);
    zoom = *z;
    ASSERT_LT(++steps, 50);
  }
  EXPECT_EQ(zoom, 120);
  EXPECT_GT(steps, 1);
  // A zoom changed by other means stops the animation.
  ZoomGesture stopped;
  zoom_gesture_input(stopped, 1, 1, 100, 2.0f, 0.0);
  EXPECT_FALSE(zoom_gesture_next(stopped, 1, 1, 70, true, 0.016f));
}

}  // namespace
}  // namespace tabulorix::interface::grid
