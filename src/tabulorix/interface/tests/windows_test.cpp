#include "tabulorix/engine/windows.h"

#include <gtest/gtest.h>

#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/routing.h"
#include "tabulorix/interface/frame/windows.h"

namespace tabulorix::interface {
namespace {

using vexil::ui::Pos2;
using vexil::ui::Rect;
using vexil::ui::Vec2;

std::vector<std::array<float, 4>> boxes(const std::vector<Rect>& rects) {
  std::vector<std::array<float, 4>> out;
  for (const Rect& r : rects) out.push_back({r.min.x, r.min.y, r.width(), r.height()});
  return out;
}

TEST(Arrange, Layouts) {
  const Rect area = Rect::from_min_size({0, 0}, {900, 600});
  using B = std::vector<std::array<float, 4>>;
  EXPECT_EQ(boxes(arrange_window_rects("tiled", 5, area)), (B{{0, 0, 300, 300},
                                                              {300, 0, 300, 300},
                                                              {600, 0, 300, 300},
                                                              {0, 300, 450, 300},
                                                              {450, 300, 450, 300}}));
  EXPECT_EQ(boxes(arrange_window_rects("tiled", 3, area)),
            (B{{0, 0, 450, 300}, {450, 0, 450, 300}, {0, 300, 900, 300}}));
  EXPECT_EQ(boxes(arrange_window_rects("vertical", 3, Rect::from_min_size({0, 0}, {1200, 600}))),
            (B{{0, 0, 400, 600}, {400, 0, 400, 600}, {800, 0, 400, 600}}));
  EXPECT_EQ(boxes(arrange_window_rects("cascade", 3, Rect::from_min_size({0, 0}, {1280, 800}))),
            (B{{0, 0, 1224, 744}, {28, 28, 1224, 744}, {56, 56, 1224, 744}}));
  const auto many = arrange_window_rects("cascade", 30, Rect::from_min_size({0, 0}, {1280, 800}));
  EXPECT_EQ(many[0].size(), (Vec2{640, 400}));
  EXPECT_EQ(many[22].min.x, 616);
  EXPECT_EQ(many[23].min.x, 0);
  EXPECT_EQ(many[14].min.y, 392);
  EXPECT_EQ(many[15].min.y, 0);
  EXPECT_TRUE(arrange_window_rects("tiled", 0, area).empty());
}

TEST(WindowLists, MatchBothSides) {
  const std::vector<ChromeWindow> table = {{5, 3, {}}, {9, 7, {}}, {12, 7, {}}};
  EXPECT_EQ(extra_window_keys(table, 9), (std::vector<std::uint64_t>{5, 12}));
  EXPECT_EQ(arranged_window_keys({7, 3}, {12, 5, 9}, table), (std::vector<std::uint64_t>{12, 5}));
  EXPECT_EQ(stale_window_keys(table, {}), (std::vector<std::uint64_t>{5, 9, 12}));
  EXPECT_TRUE(stale_window_keys(table, {3, 7}).empty());
  std::vector<engine::DocWindow> windows(2);
  windows[0].id = 1;
  windows[1].id = 2;
  windows[1].hidden = true;
  EXPECT_EQ(visible_window_ids(windows), (std::vector<std::uint64_t>{1}));
}

TEST(Placement, CascadesFromTheWindowUsedLast) {
  WindowChrome chrome;
  chrome.windows = {{1, 10, Rect::from_min_size({100, 50}, {1440, 930})}, {2, 11, {}}};
  chrome.recent = {2, 1};
  chrome.states[1].inner_size = Vec2{1440, 900};
  chrome.states[1].monitor_size = Vec2{1920, 1080};
  EXPECT_EQ(place_new_window(chrome, 2, {400, 300}), (Pos2{128, 78}));
  // Too wide to step on: back to the monitor's edge.
  EXPECT_EQ(place_new_window(chrome, 2, {1800, 300}), (Pos2{0, 78}));
  chrome.states[1].monitor_size.reset();
  EXPECT_FALSE(place_new_window(chrome, 2, {400, 300}));
}

TEST(Chrome, TitlesAndASecondWindow) {
  auto app = app_new(engine::new_engine_state(), {});
  engine::new_document(app->engine);
  ASSERT_TRUE(engine::open_new_window(app->engine));
  EXPECT_EQ(window_title_for(*app, app->engine.windows[1].id), "Book1:2 - Quenbyledger");
  vexil::ui::Context ctx;
  WindowChrome chrome = new_window_chrome({});
  FrameEnv env;
  env.fonts.discover = false;
  for (int i = 0; i < 3; ++i)
    ctx.run({}, [&](vexil::ui::Context& c) {
      app_frame(*app, c, env);
      extra_viewports(chrome, *app, c);
      window_chrome(chrome, *app, c, env);
    });
  EXPECT_EQ(chrome.windows.size(), 2u);
  ASSERT_NE(chrome.main, 0u);
  EXPECT_EQ(window_viewport_id(chrome, chrome.main), vexil::ui::ViewportId::ROOT);
  // Closing a window through the command removes its record; the other takes the root.
  const std::uint64_t first = app->engine.windows[0].id;
  base::json::Object p;
  p.set("window", base::json::Value::u64(first));
  run_command(*app, "window.close", base::json::Value(std::move(p)));
  EXPECT_FALSE(app->message_box) << app->message_box->text;
  ctx.run({}, [&](vexil::ui::Context& c) { window_chrome(chrome, *app, c, env); });
  EXPECT_EQ(chrome.windows.size(), 1u);
  EXPECT_EQ(chrome.windows[0].id, chrome.main);
}

}  // namespace
}  // namespace tabulorix::interface
