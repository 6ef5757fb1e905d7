// Panels, frames, floating windows, grids, collapsing headers, two-way scrolling, animation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vexil/ui/animation.h"
#include "vexil/ui/containers.h"
#include "vexil/ui/grid_layout.h"
#include "vexil/ui/panel.h"
#include "vexil/ui/scroll_area.h"
#include "vexil/ui/testing/frame_driver.h"
#include "vexil/ui/window.h"

namespace vexil::ui {
namespace {

using ui_testing::FrameDriver;

TEST(Panels, CarveTheScreenAndResize) {
  FrameDriver d({800, 600});
  Rect top, left, central;
  d.set_frame([&](Context& c) {
    top = Panel{Id::from_source("ribbon"), PanelSide::Top, 100}.show(c, {}).rect;
    Panel{Id::from_source("status"), PanelSide::Bottom, 22}.show(c, {});
    Panel side{Id::from_source("pane"), PanelSide::Left, 200, true, 120, 400, {}};
    left = side.show(c, {}).rect;
    central = central_panel(c, [](Ui& ui) { ui.label("grid"); }).rect;
  });
  d.frame();
  EXPECT_EQ(top, Rect::from_min_max({0, 0}, {800, 100}));
  EXPECT_EQ(left, Rect::from_min_max({0, 100}, {200, 578}));
  EXPECT_EQ(central, Rect::from_min_max({200, 100}, {800, 578}));
  // Dragging the pane's edge 50 points right widens it; far left stops at its least width.
  d.drag({200, 300}, {250, 300}, 5);
  d.frame();
  EXPECT_FLOAT_EQ(left.max.x, 250);
  d.drag({250, 300}, {10, 300}, 5);
  d.frame();
  EXPECT_FLOAT_EQ(left.max.x, 120);
}

TEST(Windows, MoveResizeCloseAndLimits) {
  FrameDriver d({800, 600});
  bool open = true;
  Window w{Id::from_source("props"),
           "Properties",
           {100, 100},
           {200, 150},
           {120, 80},
           {300, 200},
           true,
           &open};
  d.set_frame([&](Context& c) { w.show(c, [](Ui& ui) { ui.label("inside"); }); });
  d.frame();
  ASSERT_TRUE(d.find(WidgetRole::Window, "Properties"));
  EXPECT_EQ(d.find(WidgetRole::Window, "Properties")->rect,
            Rect::from_min_size({100, 100}, {200, 150}));
  d.drag({150, 110}, {250, 160}, 4);  // by the title bar
  d.frame();
  EXPECT_EQ(d.find(WidgetRole::Window, "Properties")->rect.min, (Pos2{200, 150}));
  d.drag({398, 298}, {600, 500}, 4);  // the corner grip, past the largest size
  d.frame();
  EXPECT_EQ(d.find(WidgetRole::Window, "Properties")->rect.size(), (Vec2{300, 200}));
  d.drag({200, 400}, {-500, -500}, 4);  // off the screen: the title bar stays reachable
  d.frame();
  Rect r = d.find(WidgetRole::Window, "Properties")->rect;
  EXPECT_GE(r.min.y, 0);
  EXPECT_GE(r.max.x, 40 - 1e-3);
  d.click_widget(WidgetRole::Button, "Close");
  EXPECT_FALSE(open);
  d.frame();
  EXPECT_FALSE(d.find(WidgetRole::Window, "Properties"));
}

TEST(Grid, ColumnsTakeTheirWidestCell) {
  FrameDriver d;
  std::vector<Rect> cells;
  d.set_ui([&](Ui& ui) {
    cells.clear();
    Grid{Id::from_source("g"), 2, {10, 4}}.show(ui, [&](GridCells& g) {
      for (const char* t : {"Copies", "1", "Two-sided printing", "Off"})
        cells.push_back(g.cell([t](Ui& c) { c.label(t); }).rect);
    });
  });
  d.frame();
  d.frame();
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_FLOAT_EQ(cells[1].min.x, cells[3].min.x);  // the second column lines up
  EXPECT_FLOAT_EQ(cells[1].min.x, cells[2].max.x + 10);
  EXPECT_GE(cells[2].min.y, cells[0].max.y + 4);
}

TEST(Collapsing, OpensOverTheAnimationTime) {
  FrameDriver d;
  d.set_frame_interval(0.03);
  CollapsingResponse cr;
  d.set_ui([&](Ui& ui) {
    cr = collapsing_header(ui, "Details", false, [](Ui& b) {
      for (int i = 0; i < 5; ++i) b.label("row");
    });
  });
  d.frame();
  EXPECT_FALSE(cr.body);
  d.click_widget(WidgetRole::CollapsingHeader, "Details");
  d.frame();
  d.frame();
  ASSERT_TRUE(cr.body);
  const float partial = cr.body->rect.height();
  EXPECT_TRUE(d.output().viewport_output.at(ViewportId::ROOT).repaint_delay);
  for (int i = 0; i < 6; ++i) d.frame();
  EXPECT_GT(cr.body->rect.height(), partial);
  EXPECT_EQ(d.find(WidgetRole::CollapsingHeader, "Details")->info.selected, true);
}

TEST(Animation, MovesLinearlyAndAsksForFrames) {
  FrameDriver d;
  d.set_frame_interval(0.03);
  float target = 0.0f, v = -1.0f;
  d.set_frame([&](Context& c) { v = animate_value(c, Id::from_source("a"), target); });
  d.frame();
  EXPECT_EQ(v, 0.0f);  // the first value is taken at once
  target = 1.0f;
  d.frame();
  EXPECT_EQ(v, 0.0f);
  d.frame();
  EXPECT_NEAR(v, 0.25f, 1e-4);
  EXPECT_TRUE(d.output().viewport_output.at(ViewportId::ROOT).repaint_delay);
  for (int i = 0; i < 4; ++i) d.frame();
  EXPECT_EQ(v, 1.0f);
  target = NAN;
  d.frame();
  EXPECT_TRUE(std::isnan(v));
}

TEST(ScrollArea, ScrollsBothWays) {
  FrameDriver d({300, 200});
  ScrollAreaOutput out;
  d.set_ui([&](Ui& ui) {
    out = ScrollArea{Id::from_source("both"), 100.0f, true}.show(ui, [](Ui& in) {
      in.allocate_space({1000, 500});
    });
  });
  d.frame();
  d.frame();
  d.move({100, 50});
  d.wheel({-120, -60});
  d.frame();
  EXPECT_FLOAT_EQ(out.offset_x, 120);
  EXPECT_FLOAT_EQ(out.offset, 60);
  d.wheel({-5000, 0});
  d.frame();
  EXPECT_FLOAT_EQ(out.offset_x, 1000 - out.inner_rect.width());
}

}  // namespace
}  // namespace vexil::ui
