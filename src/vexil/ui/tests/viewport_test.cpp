// Several viewports in one context: each keeps its own input, widgets, interaction and frame
// count; immediate viewports run their frame inside their parent's.

#include <gtest/gtest.h>

#include <vector>

#include "vexil/ui/context.h"
#include "vexil/ui/testing/frame_driver.h"

namespace vexil::ui {
namespace {

const ViewportId kChild{Id::from_source("child")};
const LayerId kMain{Order::Middle, Id::from_source("main")};
const Rect kButton = Rect::from_min_size({10, 10}, {50, 20});
const Id kButtonId = Id::from_source("button");

Event press(bool down) {
  return event::PointerButtonEvent{{20, 20}, PointerButton::Primary, down, {}};
}

const Vec2 kScreen{200, 100};

// A press in one viewport is held there while another viewport runs frames; its release
// clicks only there.
TEST(Viewports, EachKeepsItsOwnInteraction) {
  struct Step {
    const char* name;
    ViewportId viewport;
    std::vector<Event> events;
    bool clicked;
    std::uint64_t frame_nr;  // of that viewport, before the frame ends
  };
  const std::vector<Step> steps = {
      {"root learns its button", ViewportId::ROOT, {}, false, 0},
      {"child learns its button", kChild, {}, false, 0},
      {"press in the root",
       ViewportId::ROOT,
       {event::PointerMoved{{20, 20}}, press(true)},
       false,
       1},
      {"child frame meanwhile", kChild, {}, false, 1},
      {"release in the root clicks there", ViewportId::ROOT, {press(false)}, true, 2},
      {"release in the child without its press", kChild, {press(false)}, false, 2},
      {"click in the child",
       kChild,
       {event::PointerMoved{{20, 20}}, press(true), press(false)},
       true,
       3},
  };
  ui_testing::FrameDriver d(kScreen, false);
  d.set_frame_interval(0.05);
  for (const Step& s : steps) {
    bool clicked = false;
    std::uint64_t frame_nr = 99;
    d.set_viewport(s.viewport);
    d.set_frame([&](Context& c) {
      EXPECT_EQ(c.viewport_id(), s.viewport) << s.name;
      frame_nr = c.frame_nr();
      clicked = c.interact(kButton, kButtonId, Sense::clicks(), kMain).clicked();
    });
    d.frame(s.events);
    EXPECT_EQ(clicked, s.clicked) << s.name;
    EXPECT_EQ(frame_nr, s.frame_nr) << s.name;
  }
}

Color32 fill_of(const ClippedShape& s) { return std::get<RectShape>(s.shape.kind).fill; }

TEST(Viewports, ImmediateViewportRunsInsideItsParentsFrame) {
  ui_testing::FrameDriver d(kScreen, false);
  std::vector<FullOutput> child_outputs;
  std::vector<bool> nested;  // what showing ROOT and the child itself from inside answered
  // The shell's part: the child window's own input, run inside the parent's frame.
  d.ctx().set_immediate_viewport_renderer([&](Context& c, ViewportId id, const ViewportBuilder&,
                                              const std::function<void(Context&)>& ui) {
    RawInput raw;
    raw.viewport_id = id;
    raw.screen_rect = Rect::from_min_size({0, 0}, kScreen);
    raw.time = 1.0;
    raw.events = {event::PointerMoved{{20, 20}}, press(true), press(false)};
    child_outputs.push_back(c.run(std::move(raw), ui));
  });
  ViewportBuilder builder;
  builder.title = "child window";
  bool child_clicked = false, root_clicked = true;
  auto rect = [](Color32 c) {
    return Shape::rect_filled(Rect::from_min_size({0, 0}, {5, 5}), {}, c);
  };
  FullOutput root;
  for (int frame = 0; frame < 2; ++frame) {
    d.set_frame([&](Context& c) {
      Painter p = c.layer_painter(kMain);
      p.add(rect(Color32::RED));
      EXPECT_TRUE(c.show_viewport_immediate(kChild, builder, [&](Context& cc) {
        cc.layer_painter(kMain).add(rect(Color32::GREEN));
        child_clicked = cc.interact(kButton, kButtonId, Sense::clicks(), kMain).clicked();
        nested = {cc.show_viewport_immediate(ViewportId::ROOT, builder, [](Context&) {}),
                  cc.show_viewport_immediate(kChild, builder, [](Context&) {})};
      }));
      EXPECT_EQ(c.viewport_id(), ViewportId::ROOT);
      p.add(rect(Color32::BLUE));  // the parent's painter still draws into the parent
      root_clicked = c.interact(kButton, kButtonId, Sense::clicks(), kMain).clicked();
    });
    root = d.frame_at(1.0);
  }
  ASSERT_EQ(child_outputs.size(), 2u);
  ASSERT_EQ(root.shapes.size(), 2u);
  EXPECT_EQ(fill_of(root.shapes[0]), Color32::RED);
  EXPECT_EQ(fill_of(root.shapes[1]), Color32::BLUE);
  ASSERT_EQ(child_outputs[1].shapes.size(), 1u);
  EXPECT_EQ(fill_of(child_outputs[1].shapes[0]), Color32::GREEN);
  EXPECT_TRUE(child_clicked) << "the child's own input";
  EXPECT_FALSE(root_clicked);
  EXPECT_EQ(nested, (std::vector<bool>{false, false}));
  ASSERT_TRUE(root.viewport_output.contains(kChild));
  EXPECT_EQ(root.viewport_output[kChild].builder, builder);

  // Without a renderer nothing runs.
  ui_testing::FrameDriver plain(kScreen, false);
  bool ran = false;
  plain.set_frame([&](Context& c) {
    EXPECT_FALSE(c.show_viewport_immediate(kChild, builder, [&](Context&) { ran = true; }));
  });
  plain.frame();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vexil::ui
