#include "vexil/ui/scroll_area.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexil::ui {
namespace {

const LayerId kMain{Order::Middle, Id::from_source("main")};
const Rect kScreen = Rect::from_min_size({0, 0}, {400, 300});
const Id kScroll = Id::from_source("list");

// Ten rows of 20 points (plus 3 of spacing) in a scroll area at most 50 high.
struct Harness {
  Context ctx;
  ScrollAreaOutput out;
  std::vector<Response> rows;
  void frame(std::vector<Event> events = {}) {
    RawInput raw;
    raw.screen_rect = kScreen;
    raw.events = std::move(events);
    ctx.run(std::move(raw), [&](Context& c) {
      Ui ui(c, kMain, Id::from_source("root"), kScreen);
      rows.clear();
      out = ScrollArea{kScroll, 50.0f}.show(ui, [&](Ui& in) {
        for (int i = 0; i < 10; ++i)
          rows.push_back(in.allocate_response({100, 20}, Sense::clicks()));
      });
    });
  }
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
  h.ctx.run({}, [&](Context& c) { ScrollArea::scroll_to_rect(c, kScroll, row7); });
  h.frame();
  EXPECT_FLOAT_EQ(h.out.offset, 7 * 23 + 20 - 50);  // its bottom at the viewport's bottom
  EXPECT_FLOAT_EQ(h.rows[7].rect.max.y, 50.0f);
  Rect row1 = h.rows[1].rect;  // above it now
  h.ctx.run({}, [&](Context& c) { ScrollArea::scroll_to_rect(c, kScroll, row1); });
  h.frame();
  EXPECT_FLOAT_EQ(h.out.offset, 23.0f);
  h.ctx.run({}, [&](Context& c) {
    ScrollArea::set_offset(c, kScroll, std::numeric_limits<float>::quiet_NaN());
  });
  h.frame();
  EXPECT_FLOAT_EQ(h.out.offset, 0.0f);
}

}  // namespace
}  // namespace vexil::ui
