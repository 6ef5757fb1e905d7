#include "vexil/ui/ui.h"

#include <gtest/gtest.h>

#include <vector>

#include "vexil/ui/testing/frame_driver.h"

namespace vexil::ui {
namespace {

const LayerId kMain{Order::Middle, Id::from_source("main")};
const Rect kScreen = Rect::from_min_size({0, 0}, {400, 300});

TEST(Ui, PlacesAlongTheLayout) {
  struct Case {
    Layout layout;
    Rect first, second;
  };
  // Item spacing is 8 across and 3 down; the region is 400 × 300.
  const Case cases[] = {
      {Layout::top_down(Align::Min), Rect::from_min_size({0, 0}, {100, 20}),
       Rect::from_min_size({0, 23}, {50, 10})},
      {Layout::top_down(Align::Center), Rect::from_min_size({150, 0}, {100, 20}),
       Rect::from_min_size({175, 23}, {50, 10})},
      {Layout::bottom_up(Align::Max), Rect::from_min_size({300, 280}, {100, 20}),
       Rect::from_min_size({350, 267}, {50, 10})},
      {Layout::left_to_right(Align::Min), Rect::from_min_size({0, 0}, {100, 20}),
       Rect::from_min_size({108, 0}, {50, 10})},
      {Layout::right_to_left(Align::Min), Rect::from_min_size({300, 0}, {100, 20}),
       Rect::from_min_size({242, 0}, {50, 10})},
  };
  ui_testing::FrameDriver d(kScreen.size(), false);
  for (const Case& c : cases) {
    d.frame_running([&](Context& cx) {
      Ui ui(cx, kMain, Id::from_source("root"), kScreen, c.layout);
      EXPECT_EQ(ui.allocate_space({100, 20}), c.first);
      EXPECT_EQ(ui.allocate_space({50, 10}), c.second);
      EXPECT_EQ(ui.min_rect(), c.first.union_with(c.second));
      EXPECT_EQ(ui.allocate_space({-5, std::numeric_limits<float>::quiet_NaN()}).size(),
                vec2(0, 0));
    });
  }
}

TEST(Ui, NestedLayoutsTakeTheirExtent) {
  ui_testing::FrameDriver d(kScreen.size(), false);
  d.set_ui([](Ui& ui) {
    Response row = ui.horizontal([](Ui& h) {
      h.allocate_space({30, 10});
      h.allocate_space({40, 15});
    });
    EXPECT_EQ(row.rect, Rect::from_min_size({0, 0}, {78, 15}));
    EXPECT_EQ(ui.allocate_space({10, 10}).min, pos2(0, 18));
    Id a = ui.next_auto_id();
    EXPECT_NE(a, ui.next_auto_id());
    EXPECT_EQ(ui.make_id("x"), Ui(ui.ctx(), kMain, ui.id(), kScreen).make_id("x"));
  });
  d.frame();
}

TEST(Ui, ButtonsClickAndReportThemselves) {
  ui_testing::FrameDriver d(kScreen.size());
  bool clicked = false;
  Rect button_rect;
  auto body = [&](Ui& ui) {
    ui.label("Name");
    Response ok = ui.button("OK");
    button_rect = ok.rect;
    clicked = ok.clicked();
    ui.add_enabled_ui(false, [&](Ui& off) { clicked |= off.button("Cancel").clicked(); });
  };
  d.set_ui(body);
  const FullOutput first = d.frame();
  EXPECT_GT(button_rect.width(), 8.0f);
  EXPECT_GE(button_rect.height(), 18.0f);
  // Label text, then the OK frame and its text, then the Cancel frame and text.
  ASSERT_EQ(first.shapes.size(), 5u);
  EXPECT_NE(first.shapes[0].shape.as<TextShape>(), nullptr);
  EXPECT_NE(first.shapes[1].shape.as<RectShape>(), nullptr);
  const TextShape* ok_text = first.shapes[2].shape.as<TextShape>();
  ASSERT_NE(ok_text, nullptr);
  EXPECT_EQ(ok_text->galley->text, "OK");
  EXPECT_TRUE(
      button_rect.contains_rect(Rect::from_min_size(ok_text->pos, ok_text->galley->size())));
  const auto& nodes = first.platform_output.accessibility_nodes;
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].info.role, WidgetRole::Label);
  EXPECT_EQ(nodes[1].info.label, "OK");
  EXPECT_TRUE(nodes[1].info.enabled);
  EXPECT_EQ(nodes[2].info.label, "Cancel");
  EXPECT_FALSE(nodes[2].info.enabled);

  d.click(button_rect.center());
  EXPECT_TRUE(clicked);
  d.click(first.platform_output.accessibility_nodes[2].rect.min);
  EXPECT_FALSE(clicked);  // disabled
}

TEST(Ui, LooksFollowTheVisuals) {
  ui_testing::FrameDriver d(kScreen.size());
  d.set_ui([](Ui& ui) { ui.button("B"); });
  for (Visuals v : {Visuals::light(), Visuals::dark()}) {
    d.ctx().set_visuals(v);
    const FullOutput& out = d.frame();
    EXPECT_EQ(out.shapes[0].shape.as<RectShape>()->fill, v.inactive.weak_bg_fill);
    EXPECT_EQ(out.shapes[1].shape.as<TextShape>()->fallback_color, v.inactive.fg_stroke.color);
  }
  EXPECT_NE(Visuals::light().window_fill, Visuals::dark().window_fill);
}

}  // namespace
}  // namespace vexil::ui
