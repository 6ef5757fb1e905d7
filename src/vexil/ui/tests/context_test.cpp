#include "vexil/ui/context.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vexil/ui/testing/frame_driver.h"

namespace vexil::ui {
namespace {

using event::PointerButtonEvent;
using event::PointerMoved;

Event down(Pos2 p, PointerButton b = PointerButton::Primary) {
  return PointerButtonEvent{p, b, true, {}};
}
Event up(Pos2 p, PointerButton b = PointerButton::Primary) {
  return PointerButtonEvent{p, b, false, {}};
}

const LayerId kMain{Order::Middle, Id::from_source("main")};
const Id kA = Id::from_source("a");
const Id kB = Id::from_source("b");
const Rect kRectA = Rect::from_min_max({0, 0}, {100, 20});
const Rect kRectB = Rect::from_min_max({50, 0}, {150, 20});  // overlaps A on x 50..100

// Runs frames with an injected clock; each frame draws A then B and keeps their responses.
struct Harness {
  ui_testing::FrameDriver d{{400, 300}, false};
  Context& ctx = d.ctx();
  Response a, b;
  bool draw_b = true;
  Sense sense = Sense::click_and_drag();
  bool a_enabled = true;

  Harness() {
    d.set_frame([this](Context& c) {
      a = c.interact(kRectA, kA, sense, kMain, a_enabled);
      if (draw_b) b = c.interact(kRectB, kB, sense, kMain);
    });
  }
  FullOutput frame(std::vector<Event> events, double dt = 0.1) {
    d.set_frame_interval(dt);
    return d.frame(std::move(events));
  }
};

TEST(Context, ClicksReachTheWidgetOnTop) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    bool a_clicked, b_clicked, a_double;
  };
  const Case cases[] = {
      {"click on A alone", {down({10, 10}), up({10, 10})}, true, false, false},
      {"click where B covers A", {down({70, 10}), up({70, 10})}, false, true, false},
      {"four-event double click",
       {down({10, 10}), up({10, 10}), down({10, 10}), up({10, 10})},
       true,
       false,
       true},
      {"clicks on both in one frame",
       {down({10, 10}), up({10, 10}), down({120, 5}), up({120, 5})},
       true,
       true,
       false},
      {"press on A, release off it", {down({10, 10}), up({10, 50})}, false, false, false},
      {"press off A, release on it", {down({10, 50}), up({10, 10})}, false, false, false},
      {"secondary button",
       {down({10, 10}, PointerButton::Secondary), up({10, 10}, PointerButton::Secondary)},
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.frame({PointerMoved{{200, 200}}});  // the widgets' rectangles are known from here on
    h.frame(c.events);
    EXPECT_EQ(h.a.clicked(), c.a_clicked);
    EXPECT_EQ(h.b.clicked(), c.b_clicked);
    EXPECT_EQ(h.a.double_clicked, c.a_double);
  }
  Harness h;
  h.frame({});
  h.frame({down({10, 10}, PointerButton::Secondary), up({10, 10}, PointerButton::Secondary)});
  EXPECT_TRUE(h.a.secondary_clicked());
}

TEST(Context, HoverFollowsTheTopWidget) {
  Harness h;
  h.frame({PointerMoved{{70, 10}}});
  // The first frame has no earlier rectangles: both contain the pointer and count as hovered.
  EXPECT_TRUE(h.a.hovered);
  h.frame({});
  EXPECT_TRUE(h.a.contains_pointer);
  EXPECT_FALSE(h.a.hovered);
  EXPECT_TRUE(h.b.hovered);
  h.draw_b = false;  // B gone: A gets the pointer back one frame later
  h.frame({});
  h.frame({});
  EXPECT_TRUE(h.a.hovered);
}

TEST(Context, DragStartsMovesAndStops) {
  Harness h;
  h.frame({});
  h.frame({down({10, 10})});
  EXPECT_TRUE(h.a.is_pointer_button_down_on);
  EXPECT_FALSE(h.a.dragged);
  h.frame({PointerMoved{{30, 12}}});
  EXPECT_TRUE(h.a.drag_started);
  EXPECT_TRUE(h.a.dragged);
  EXPECT_EQ(h.a.drag_delta, vec2(20, 2));
  EXPECT_FALSE(h.b.dragged);  // the pointer is over B now, but the drag stays with A
  h.frame({PointerMoved{{60, 12}}});
  EXPECT_FALSE(h.a.drag_started);
  EXPECT_TRUE(h.a.dragged);
  h.frame({up({60, 12})});
  EXPECT_TRUE(h.a.drag_stopped);
  EXPECT_FALSE(h.a.dragged);
  EXPECT_FALSE(h.a.clicked());
  h.frame({});
  EXPECT_FALSE(h.a.drag_stopped);
}

TEST(Context, FocusFollowsPresses) {
  Harness h;
  h.frame({});
  h.frame({down({10, 10}), up({10, 10})});
  EXPECT_TRUE(h.a.gained_focus);
  EXPECT_TRUE(h.a.has_focus);
  h.frame({});
  EXPECT_TRUE(h.a.has_focus);
  EXPECT_FALSE(h.a.gained_focus);
  h.frame({down({300, 200}), up({300, 200})});  // the background
  h.frame({});
  EXPECT_FALSE(h.a.has_focus);
  h.ctx.request_focus(kB);
  h.frame({});
  EXPECT_TRUE(h.b.has_focus);
  h.frame({down({10, 10})});  // A takes it in the same frame
  EXPECT_TRUE(h.a.gained_focus);
}

TEST(Context, DisabledWidgetsAreHoveredOnly) {
  Harness h;
  h.a_enabled = false;
  h.frame({PointerMoved{{10, 10}}});
  h.frame({down({10, 10}), up({10, 10})});
  EXPECT_TRUE(h.a.hovered);
  EXPECT_FALSE(h.a.clicked());
  EXPECT_FALSE(h.a.has_focus);
}

TEST(Context, MemoryHoldsAnyValueById) {
  ui_testing::FrameDriver d({400, 300}, false);
  IdTypeMap& data = d.ctx().data();
  data.insert<std::string>(kA, "draft");
  data.insert<int>(kA, 7);
  data.get_or_default<std::vector<int>>(kB).push_back(3);
  d.frame_running([](Context& c) { c.data().get_or_default<int>(kA) += 1; });
  EXPECT_EQ(*data.get<std::string>(kA), "draft");
  EXPECT_EQ(*data.get<int>(kA), 8);
  EXPECT_EQ(data.get<double>(kA), nullptr);
  EXPECT_EQ(*data.get<std::vector<int>>(kB), std::vector<int>{3});
  EXPECT_TRUE(data.remove<int>(kA));
  EXPECT_FALSE(data.remove<int>(kA));
  EXPECT_EQ(data.size(), 2u);
}

TEST(Context, OutputCarriesShapesNodesAndCommands) {
  ui_testing::FrameDriver d({400, 300}, false);
  Context& ctx = d.ctx();
  const LayerId back{Order::Middle, Id::from_source("back")};
  const LayerId front{Order::Middle, Id::from_source("front")};
  const LayerId tip{Order::Tooltip, Id::from_source("tip")};
  FullOutput out = d.frame_running([&](Context& c) {
    c.layer_painter(tip).circle_filled({3, 0}, 1, Color32::RED);
    c.layer_painter(front).circle_filled({2, 0}, 1, Color32::RED);
    c.layer_painter(back).circle_filled({1, 0}, 1, Color32::RED);
    c.move_to_top(front);
    Response r = c.interact(kRectA, kA, Sense::clicks(), back, false);
    c.widget_info(r, WidgetInfo(WidgetRole::Button).with_label("OK"));
    c.send_viewport_cmd(viewport_command::Title{"Book1"});
    c.send_viewport_cmd(viewport_command::Screenshot{42});
    c.send_viewport_cmd_to(ViewportId(Id::from_source("gone")), viewport_command::Close{});
    c.request_repaint_after(0.5);
    c.request_repaint_after(std::numeric_limits<double>::quiet_NaN());
    c.request_repaint_after(2.0);
    c.copy_text("A1");
  });
  std::vector<float> xs;
  for (const ClippedShape& s : out.shapes) xs.push_back(s.shape.as<CircleShape>()->center.x);
  EXPECT_EQ(xs, (std::vector<float>{1, 2, 3}));
  ASSERT_EQ(out.platform_output.accessibility_nodes.size(), 1u);
  const AccessNode& node = out.platform_output.accessibility_nodes[0];
  EXPECT_EQ(node.id, kA);
  EXPECT_EQ(node.info.label, "OK");
  EXPECT_FALSE(node.info.enabled);  // the response was disabled
  const ViewportOutput& root = out.viewport_output.at(ViewportId::ROOT);
  ASSERT_EQ(root.commands.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<viewport_command::Title>(root.commands[0]));
  EXPECT_EQ(std::get<viewport_command::Screenshot>(root.commands[1]).token, 42u);
  EXPECT_EQ(root.repaint_delay, 0.0);
  EXPECT_EQ(out.viewport_output.size(), 2u);
  EXPECT_EQ(out.platform_output.copied_text, "A1");
  // The next frame starts clean.
  FullOutput next = d.frame();
  EXPECT_TRUE(next.shapes.empty());
  EXPECT_FALSE(next.viewport_output.at(ViewportId::ROOT).repaint_delay.has_value());
  EXPECT_EQ(ctx.frame_nr(), 2u);
}

TEST(Context, EnterOrSpaceClicksTheFocusedWidget) {
  Harness h;
  h.frame({});
  h.ctx.request_focus(kA);
  h.frame({event::KeyEvent{Key::Enter, std::nullopt, true, false, {}}});
  EXPECT_TRUE(h.a.clicked());
  EXPECT_FALSE(h.b.clicked());
  EXPECT_EQ(h.ctx.input().events().size(), 1u);  // still there for others
  h.frame({event::KeyEvent{Key::Space, std::nullopt, true, false, {}}});
  EXPECT_TRUE(h.a.clicked());
  h.frame({event::KeyEvent{Key::Enter, std::nullopt, true, false, Modifiers::make_ctrl()}});
  EXPECT_FALSE(h.a.clicked());  // Ctrl+Enter is someone else's shortcut
}

TEST(Context, ThemeFollowsThePreferenceTheSystemOrTheFallback) {
  using P = ThemePreference;
  struct Case {
    P preference;
    std::optional<Theme> reported;  // by the system in the frame's input
    Theme fallback, want;
  };
  const Case cases[] = {
      {P::Dark, Theme::Light, Theme::Light, Theme::Dark},
      {P::Light, Theme::Dark, Theme::Dark, Theme::Light},
      {P::System, Theme::Dark, Theme::Light, Theme::Dark},
      {P::System, std::nullopt, Theme::Dark, Theme::Dark},
      {P::System, std::nullopt, Theme::Light, Theme::Light},
  };
  for (const Case& c : cases) {
    ui_testing::FrameDriver d({400, 300}, false);
    Context& ctx = d.ctx();
    ctx.set_theme_preference(c.preference);
    ctx.set_fallback_theme(c.fallback);
    RawInput raw;
    raw.system_theme = c.reported;
    d.frame_raw(std::move(raw));
    EXPECT_EQ(ctx.theme(), c.want);
    d.frame();  // a frame that reports nothing keeps the last report
    EXPECT_EQ(ctx.theme(), c.want);
  }
}

TEST(Context, ZoomScalesPixelsPerPoint) {
  ui_testing::FrameDriver d({400, 300}, false);
  Context& ctx = d.ctx();
  RawInput raw;
  raw.viewports[ViewportId::ROOT].native_pixels_per_point = 2.0f;
  struct Case {
    float zoom, ppp;
  };
  const Case cases[] = {{1.0f, 2.0f},
                        {1.5f, 3.0f},
                        {100.0f, 10.0f},
                        {0.0f, 2.0f},
                        {std::numeric_limits<float>::quiet_NaN(), 2.0f}};
  for (const Case& c : cases) {
    ctx.set_zoom_factor(c.zoom);
    EXPECT_FLOAT_EQ(d.frame_raw(raw).pixels_per_point, c.ppp) << c.zoom;
  }
  EXPECT_FLOAT_EQ(d.frame_raw({}).pixels_per_point, 1.0f);
}

TEST(Context, AccessibilityEventsAndLabels) {
  Harness h;
  auto report = [&](const Response& a, bool changed) {
    Response r = a;
    r.changed = changed;
    h.ctx.widget_info(r, WidgetInfo(WidgetRole::ComboBox).with_text_value("Arial"));
  };
  struct Case {
    std::vector<Event> events;
    bool changed;
    std::optional<OutputEvent::Kind> kind;
  };
  using K = OutputEvent::Kind;
  const Case cases[] = {
      {{}, false, std::nullopt},
      {{}, true, K::ValueChanged},
      {{down({10, 10}), up({10, 10})}, true, K::Clicked},  // a click outranks the change
      {{down({300, 200})}, false, std::nullopt},           // focus leaves
      {{down({10, 10})}, false, K::FocusGained},
  };
  for (const Case& c : cases) {
    FullOutput out = h.d.frame_running(
        [&](Context& cx) {
          Response a = cx.interact(kRectA, kA, Sense::click_and_drag(), kMain);
          Response label = cx.interact(kRectB, kB, Sense::hover(), kMain);
          cx.widget_info(label, WidgetInfo(WidgetRole::Label).with_label("Font"));
          report(a, c.changed);
          cx.set_labelled_by(kA, kB);
        },
        c.events);
    std::vector<OutputEvent> events = out.platform_output.events;
    ASSERT_EQ(events.size(), c.kind ? 1u : 0u);
    if (c.kind) {
      EXPECT_EQ(events[0].kind, *c.kind);
      EXPECT_EQ(events[0].id, kA);
      EXPECT_EQ(events[0].info.current_text_value, "Arial");
    }
    ASSERT_EQ(out.platform_output.accessibility_nodes.size(), 2u);
    EXPECT_EQ(out.platform_output.accessibility_nodes[1].labelled_by, kB);
    EXPECT_FALSE(out.platform_output.accessibility_nodes[0].labelled_by.has_value());
  }
}

TEST(Context, TessellatesWithItsFonts) {
  ui_testing::FrameDriver d({400, 300}, false);
  Context& ctx = d.ctx();
  EXPECT_EQ(ctx.take_font_atlas(), nullptr);  // no fonts yet
  ctx.set_fonts(ui_testing::dejavu_sans_fonts());
  FullOutput out = d.frame_running([](Context& c) {
    c.layer_painter(kMain).galley(
        {0, 0},
        c.layout(LayoutJob::simple("Hi", {14, FontFamily::proportional()}, Color32::BLACK, 1e9f)),
        Color32::BLACK);
  });
  std::vector<ClippedPrimitive> prims = ctx.tessellate(out.shapes, out.pixels_per_point);
  ASSERT_EQ(prims.size(), 1u);
  EXPECT_EQ(prims[0].mesh.indices.size(), 12u);
  const AtlasImage* atlas = ctx.take_font_atlas();
  ASSERT_NE(atlas, nullptr);
  EXPECT_GT(atlas->height, 0u);
  EXPECT_EQ(ctx.take_font_atlas(), nullptr);  // unchanged since
}

TEST(Context, TouchesTapAndLongTouch) {
  auto touch = [](TouchPhase phase, Pos2 p) { return event::Touch{1, 7, phase, p, 1.0f}; };
  Harness h;
  h.frame({});
  h.frame({touch(TouchPhase::Start, {10, 10}), touch(TouchPhase::End, {10, 10})});
  EXPECT_TRUE(h.a.clicked());
  EXPECT_FALSE(h.ctx.input().pointer().has_pointer());  // nothing hovers after the lift
  h.frame({touch(TouchPhase::Start, {10, 10})}, 1.0);
  EXPECT_FALSE(h.a.long_touched);
  h.frame({}, 0.6);
  EXPECT_TRUE(h.a.long_touched);
  EXPECT_FALSE(h.b.long_touched);
  h.frame({}, 0.1);
  EXPECT_FALSE(h.a.long_touched);  // once per touch
  h.frame({touch(TouchPhase::End, {10, 10})}, 0.1);
  EXPECT_FALSE(h.a.clicked());  // a long touch's release is no click
  // A second finger is ignored while the first drives the pointer.
  h.frame({touch(TouchPhase::Start, {10, 10}), event::Touch{1, 8, TouchPhase::Start, {120, 5}, 1},
           event::Touch{1, 8, TouchPhase::End, {120, 5}, 1}, touch(TouchPhase::End, {10, 10})},
          1.0);
  EXPECT_TRUE(h.a.clicked());
  EXPECT_FALSE(h.b.clicked());
}

TEST(Context, KeysAreConsumedThroughTheInput) {
  ui_testing::FrameDriver d({400, 300}, false);
  bool first = false, second = false;
  d.frame_running(
      [&](Context& c) {
        first = c.input_mut().consume_key({}, Key::Enter);
        second = c.input_mut().consume_key({}, Key::Enter);
      },
      {event::KeyEvent{Key::Enter, std::nullopt, true, false, {}},
       event::KeyEvent{Key::Enter, std::nullopt, false, false, {}}});
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
}

}  // namespace
}  // namespace vexil::ui
