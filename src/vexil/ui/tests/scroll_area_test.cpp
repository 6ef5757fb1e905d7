#include "vexil/ui/scroll_area.h"

#include <gtest/gtest.h>

#include <vector>

#include "vexil/ui/testing/frame_driver.h"

namespace vexil::ui {
namespace {

const LayerId kMain{Order::Middle, Id::from_source("main")};
const Rect kScreen = Rect::from_min_size({0, 0}, {400, 300});
const Id kScroll = Id::from_source("list");

// Ten rows of 20 points (plus 3 of spacing) in a scroll area at most 50 high.
struct Harness {
  ui_testing::FrameDriver d{kScreen.size(), false};
  Context& ctx = d.ctx();
  ScrollAreaOutput out;
  std::vector<Response> rows;
  Harness() {
    d.set_ui([this](Ui& ui) {
      rows.clear();
      out = ScrollArea{kScroll, 50.0f}.show(ui, [&](Ui& in) {
        for (int i = 0; i < 10; ++i)
          rows.push_back(in.allocate_response({100, 20}, Sense::clicks()));
      });
    });
  }
  void frame(std::vector<Event> events = {}) { d.frame(std::move(events)); }
};

TEST(ScrollArea, ViewportWheelAndScrollTo) {
  Harness h;
  h.frame();  // learns the contents' height
  h.frame();
  EXPECT_EQ(h.out.inner_rect, Rect::from_min_size({0, 0}, {400, 50}));
  EXPECT_FLOAT_EQ(h.out.content_size.y, 227.0f);  // 10 × 20 + 9 × 3
  EXPECT_EQ(h.rows[2].rect.min, pos2(0, 46));
  // Rows outside the viewport are clipped away, so they cannot be hit.
  EXPECT_FALSE(h.rows[5].interact_rect.is_positive());
  EXPECT_EQ(h.rows[5].rect.min, pos2(0, 115));

  struct Step {
    float wheel;  // points; positive scrolls up
    float offset;
  };
  const Step steps[] = {{-30, 30}, {-1000, 177}, {50, 127}, {1000, 0}};
  for (const Step& s : steps) {
    h.frame({event::PointerMoved{{10, 10}},
             event::MouseWheel{MouseWheelUnit::Point, {0, s.wheel}, {}}});
    EXPECT_FLOAT_EQ(h.out.offset, s.offset) << s.wheel;
  }
  // The wheel outside the viewport does nothing.
  h.frame({event::PointerMoved{{10, 200}}, event::MouseWheel{MouseWheelUnit::Point, {0, -30}, {}}});
  EXPECT_FLOAT_EQ(h.out.offset, 0.0f);

  Rect row7 = h.rows[7].rect;  // below the viewport
  h.d.frame_running([&](Context& c) { ScrollArea::scroll_to_rect(c, kScroll, row7); });
  h.frame();
  EXPECT_FLOAT_EQ(h.out.offset, 7 * 23 + 20 - 50);  // its bottom at the viewport's bottom
  EXPECT_FLOAT_EQ(h.rows[7].rect.max.y, 50.0f);
  Rect row1 = h.rows[1].rect;  // above it now
  h.d.frame_running([&](Context& c) { ScrollArea::scroll_to_rect(c, kScroll, row1); });
  h.frame();
  EXPECT_FLOAT_EQ(h.out.offset, 23.0f);
  h.d.frame_running([&](Context& c) {
    ScrollArea::set_offset(c, kScroll, std::numeric_limits<float>::quiet_NaN());
  });
  h.frame();
  EXPECT_FLOAT_EQ(h.out.offset, 0.0f);
}

// The bar: dragging the thumb moves the contents by the drag times contents / viewport; a press
// on the track beside the thumb brings the thumb's centre there first. Moves show from the next
// frame; the contents under the bar never see its presses.
TEST(ScrollArea, BarDragging) {
  Harness h;
  h.frame();
  h.frame();
  const float frac = 50.0f / 227.0f, thumb = 50.0f * frac;
  using B = event::PointerButtonEvent;
  auto press = [](float x, float y) { return B{{x, y}, PointerButton::Primary, true, {}}; };
  auto release = [](float x, float y) { return B{{x, y}, PointerButton::Primary, false, {}}; };
  struct Step {
    const char* name;
    std::vector<Event> events;
    float offset;
  };
  const std::vector<Step> steps = {
      {"press on the thumb", {event::PointerMoved{{397, 5}}, press(397, 5)}, 0.0f},
      {"drag 10 down", {event::PointerMoved{{397, 15}}}, 10.0f / frac},
      {"drag past the end", {event::PointerMoved{{397, 1000}}}, 177.0f},
      {"release", {release(397, 1000)}, 177.0f},
      {"press on the track above the thumb",
       {event::PointerMoved{{397, 10}}, press(397, 10)},
       (10.0f - thumb * 0.5f) / frac},
      {"release there", {release(397, 10)}, (10.0f - thumb * 0.5f) / frac},
      {"press beside the bar",
       {event::PointerMoved{{10, 45}}, press(10, 45)},
       (10.0f - thumb * 0.5f) / frac},
      {"drag beside the bar",
       {event::PointerMoved{{10, 5}}, release(10, 5)},
       (10.0f - thumb * 0.5f) / frac},
  };
  for (const Step& s : steps) {
    h.frame(s.events);
    h.frame();
    EXPECT_NEAR(h.out.offset, s.offset, 1e-3f) << s.name;
  }
  // A click on the bar is not a click of the row below it.
  h.d.frame_running([&](Context& c) { ScrollArea::set_offset(c, kScroll, 0); });
  h.frame();
  h.frame({event::PointerMoved{{397, 5}}, press(397, 5), release(397, 5)});
  EXPECT_FALSE(h.rows[0].clicked());
  h.frame({event::PointerMoved{{20, 5}}, press(20, 5), release(20, 5)});
  EXPECT_TRUE(h.rows[0].clicked());
}

}  // namespace
}  // namespace vexil::ui
