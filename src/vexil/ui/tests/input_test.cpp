#include "vexil/ui/input.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "vexil/ui/input_state.h"
#include "vexil/ui/testing/frame_driver.h"

namespace vexil::ui {
namespace {

using event::KeyEvent;
using event::PointerButtonEvent;
using event::PointerMoved;

Event press(Key k, Modifiers m = {}, bool repeat = false) {
  return KeyEvent{k, {}, true, repeat, m};
}
Event release(Key k, Modifiers m = {}) { return KeyEvent{k, {}, false, false, m}; }
Event down(Pos2 p, PointerButton b = PointerButton::Primary) {
  return PointerButtonEvent{p, b, true, {}};
}
Event up(Pos2 p, PointerButton b = PointerButton::Primary) {
  return PointerButtonEvent{p, b, false, {}};
}

using ui_testing::FrameDriver;

TEST(Key, OrderNamesAndLookup) {
  // 4 arrows, 11 editing keys, 3 clipboard keys, 18 punctuation, 10 digits, 26, 35, 8 modifiers
  EXPECT_EQ(kKeyCount, 115u);
  EXPECT_LT(Key::ArrowUp, Key::Escape);
  EXPECT_EQ(static_cast<int>(Key::Copy), static_cast<int>(Key::PageDown) + 1);
  EXPECT_EQ(static_cast<int>(Key::Colon), static_cast<int>(Key::Paste) + 1);
  EXPECT_LT(Key::Quote, Key::Num0);
  EXPECT_LT(Key::Num9, Key::A);
  EXPECT_LT(Key::Z, Key::F1);
  EXPECT_EQ(static_cast<int>(Key::AltLeft), static_cast<int>(Key::F35) + 1);
  EXPECT_TRUE(is_modifier_key(Key::ShiftRight));
  EXPECT_FALSE(is_function_key(Key::AltLeft));
  struct Case {
    Key key;
    const char* name;
    const char* symbol;
  };
  const Case cases[] = {
      {Key::ArrowDown, "ArrowDown", "⏷"},
      {Key::PageDown, "PageDown", "PageDown"},
      {Key::Paste, "Paste", "Paste"},
      {Key::Colon, "Colon", ":"},
      {Key::Backslash, "Backslash", "\\"},
      {Key::Quote, "Quote", "'"},
      {Key::Num0, "Num0", "0"},
      {Key::A, "A", "A"},
      {Key::F35, "F35", "F35"},
      {Key::AltLeft, "AltLeft", "AltLeft"},
      {Key::CommandRight, "CommandRight", "CommandRight"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_name(c.key), c.name);
    EXPECT_EQ(key_symbol(c.key), c.symbol);
  }
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    Key k = static_cast<Key>(i);
    EXPECT_EQ(key_from_name(key_name(k)), k) << key_name(k);
    EXPECT_EQ(key_from_name(key_symbol(k)), is_arrow(k) ? std::nullopt : std::optional<Key>(k))
        << key_name(k);
  }
  EXPECT_EQ(key_from_name("z"), Key::Z);
  EXPECT_EQ(key_from_name("7"), Key::Num7);
  EXPECT_EQ(key_from_name("{"), Key::OpenCurlyBracket);
  // Aliases belong to callers, not to the kit's lookup.
  for (const char* unknown : {"", "up", "esc", "Esc", "pagedown", "f2", "AA", "⏷"}) {
    EXPECT_EQ(key_from_name(unknown), std::nullopt) << unknown;
  }
}

TEST(Modifiers, Matching) {
  const Modifiers none{};
  const Modifiers shift = Modifiers::make_shift();
  const Modifiers command = Modifiers::make_command();  // the pattern
  const Modifiers ctrl = Modifiers::make_ctrl();
  const Modifiers win_ctrl = ctrl | command;  // Ctrl held on Windows and Linux
  const Modifiers mac_cmd{false, false, false, true, true};
  struct Case {
    Modifiers held;
    Modifiers pattern;
    bool logical;
    bool exact;
  };
  const Case cases[] = {
      {none, none, true, true},
      {shift, none, true, false},  // extra Shift tolerated logically
      {win_ctrl, none, false, false},
      {win_ctrl, command, true, true},
      {win_ctrl, ctrl, true, true},
      {ctrl, command, false, false},  // Ctrl that is not the command key (macOS)
      {win_ctrl | shift, command, true, false},
      {win_ctrl, command | shift, false, false},  // Shift required
      {Modifiers::make_alt() | win_ctrl, command, true, false},
      {mac_cmd, command, true, true},
      {win_ctrl, mac_cmd, false, false},  // a ⌘ pattern needs ⌘
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(c.held.matches_logically(c.pattern), c.logical) << "case " << i;
    EXPECT_EQ(c.held.matches_exact(c.pattern), c.exact) << "case " << i;
  }
}

TEST(InputState, PressAndReleaseInOneFrameAreSeen) {
  FrameDriver d({800, 600}, false);
  InputState& in = d.ctx().input_mut();
  d.frame_at(0.0, {press(Key::Enter), release(Key::Enter)});
  EXPECT_TRUE(in.key_pressed(Key::Enter));
  EXPECT_TRUE(in.key_released(Key::Enter));
  EXPECT_TRUE(in.key_down(Key::Enter));  // pressed during the frame
  d.frame_at(0.1, {});
  EXPECT_FALSE(in.key_pressed(Key::Enter));
  EXPECT_FALSE(in.key_down(Key::Enter));
}

TEST(InputState, UnknownKeyCodesAreIgnored) {
  const Key bogus = static_cast<Key>(200);
  FrameDriver d({800, 600}, false);
  InputState& in = d.ctx().input_mut();
  d.frame_at(0.0, {press(bogus), press(Key::A)});
  EXPECT_FALSE(in.key_down(bogus));
  EXPECT_TRUE(in.key_down(Key::A));
  EXPECT_EQ(key_name(bogus), "");
  EXPECT_EQ(key_symbol(bogus), "");
}

TEST(InputState, HeldKeysAndRepeats) {
  FrameDriver d({800, 600}, false);
  InputState& in = d.ctx().input_mut();
  d.frame_at(0.0, {press(Key::ArrowDown)});
  d.frame_at(0.1, {});
  EXPECT_TRUE(in.key_down(Key::ArrowDown));
  EXPECT_FALSE(in.key_pressed(Key::ArrowDown));
  d.frame_at(0.2, {press(Key::ArrowDown, {}, true), press(Key::ArrowDown, {}, true)});
  EXPECT_EQ(in.num_presses(Key::ArrowDown), 2u);
  d.frame_at(0.3, {release(Key::ArrowDown)});
  EXPECT_FALSE(in.key_down(Key::ArrowDown));
  EXPECT_TRUE(in.key_released(Key::ArrowDown));
  // Losing focus drops held keys whose releases will never come.
  d.frame_at(0.4, {press(Key::A)});
  d.frame_at(0.5, {event::WindowFocused{false}});
  EXPECT_FALSE(in.key_down(Key::A));
}

TEST(InputState, ConsumeKeyRemovesWhatItMatches) {
  const Modifiers cmd = Modifiers::make_ctrl() | Modifiers::make_command();
  FrameDriver d({800, 600}, false);
  InputState& in = d.ctx().input_mut();
  d.frame_at(0.0,
             {press(Key::Z, cmd), event::Text{"q"}, press(Key::Z, cmd | Modifiers::make_shift()),
              press(Key::Z), release(Key::Z, cmd), event::Text{"é"}});
  EXPECT_FALSE(in.consume_key_exact(cmd, Key::Y));
  EXPECT_TRUE(in.consume_key_exact(cmd, Key::Z));  // only the first: Shift differs
  EXPECT_EQ(in.num_presses(Key::Z), 2u);
  EXPECT_EQ(in.count_and_consume_key(cmd, Key::Z), 1u);  // Shift tolerated
  EXPECT_FALSE(in.consume_shortcut({cmd, Key::Z}));
  EXPECT_TRUE(in.key_pressed(Key::Z));  // the plain press is left
  EXPECT_TRUE(in.consume_key({}, Key::Z));
  EXPECT_TRUE(in.key_released(Key::Z));  // releases are never consumed
  EXPECT_EQ(in.consume_text(), "qé");
  EXPECT_EQ(in.events().size(), 1u);
}

TEST(InputState, ClicksAndDoubleClicks) {
  const Pos2 p{10, 10};
  struct Frame {
    double time;
    std::vector<Event> events;
    std::vector<int> releases;  // click count of each release, 0 when it made no click
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  };
  const Case cases[] = {
      {"double click as four events in one frame",
       {{0.0, {down(p), up(p), down(p), up(p)}, {1, 2}}}},
      {"triple click in one frame",
       {{0.0, {down(p), up(p), down(p), up(p), down(p), up(p)}, {1, 2, 3}}}},
      {"fourth click starts afresh",
       {{0.0, {down(p), up(p), down(p), up(p), down(p), up(p), down(p), up(p)}, {1, 2, 3, 1}}}},
      {"double click over two frames",
       {{0.0, {down(p), up(p)}, {1}}, {0.2, {down(p), up(p)}, {2}}}},
      {"too slow for a double click",
       {{0.0, {down(p), up(p)}, {1}}, {0.31, {down(p), up(p)}, {1}}}},
      {"press and release in separate frames",
       {{0.0, {down(p)}, {}}, {0.1, {up(p)}, {1}}, {0.2, {down(p)}, {}}, {0.25, {up(p)}, {2}}}},
      {"moved too far is a drag, not a click",
       {{0.0, {down(p), PointerMoved{{17, 10}}, up({17, 10})}, {0}}}},
      {"small movement is still a click",
       {{0.0, {down(p), PointerMoved{{15, 10}}, up({15, 10})}, {1}}}},
      {"held too long", {{0.0, {down(p)}, {}}, {0.8, {up(p)}, {0}}}},
      {"release without a press", {{0.0, {up(p)}, {0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameDriver d({800, 600}, false);
    InputState& in = d.ctx().input_mut();
    for (const Frame& f : c.frames) {
      d.frame_at(f.time, f.events);
      std::vector<int> releases;
      for (const PointerEvent& e : in.pointer().events()) {
        if (e.kind == PointerEvent::Kind::Released)
          releases.push_back(e.click ? int(e.click->count) : 0);
      }
      EXPECT_EQ(releases, f.releases) << "frame at " << f.time;
    }
  }
  // The headline case through the queries widgets use.
  FrameDriver d({800, 600}, false);
  InputState& in = d.ctx().input_mut();
  d.frame_at(0.0, {down(p), up(p), down(p), up(p)});
  EXPECT_TRUE(in.pointer().button_double_clicked(PointerButton::Primary));
  EXPECT_TRUE(in.pointer().primary_clicked());
  EXPECT_FALSE(in.pointer().button_triple_clicked(PointerButton::Primary));
  EXPECT_FALSE(in.pointer().secondary_clicked());
}

TEST(InputState, PointerStateAcrossFrames) {
  FrameDriver d({800, 600}, false);
  InputState& in = d.ctx().input_mut();
  d.frame_at(0.0, {PointerMoved{{5, 5}}});
  EXPECT_EQ(in.pointer().hover_pos(), pos2(5, 5));
  d.frame_at(0.1, {down({6, 5}, PointerButton::Secondary), PointerMoved{{20, 5}}});
  const PointerState& ptr = in.pointer();
  EXPECT_TRUE(ptr.button_down(PointerButton::Secondary));
  EXPECT_TRUE(ptr.button_pressed(PointerButton::Secondary));
  EXPECT_FALSE(ptr.primary_down());
  EXPECT_EQ(ptr.delta(), vec2(15, 0));
  EXPECT_EQ(ptr.interact_pos(), pos2(6, 5));  // the press origin while held
  EXPECT_TRUE(ptr.is_decidedly_dragging(in.time(), in.options()));
  d.frame_at(0.2, {event::WindowFocused{false}});
  EXPECT_FALSE(in.pointer().any_down());
  d.frame_at(0.3, {event::PointerGone{}});
  EXPECT_FALSE(in.pointer().has_pointer());
}

TEST(InputState, TimeScrollAndZoom) {
  FrameDriver d({800, 600}, false);
  const InputState& in = d.ctx().input();
  RawInput a;
  a.time = 10.0;
  d.frame_raw(a);
  EXPECT_DOUBLE_EQ(in.time(), 10.0);
  RawInput b;
  b.time = 10.05;
  b.screen_rect = Rect::from_min_size({0, 0}, {800, 600});
  b.events = {event::MouseWheel{MouseWheelUnit::Line, {0, -2}, {}},
              event::MouseWheel{MouseWheelUnit::Point, {3, 1}, {}},
              event::MouseWheel{MouseWheelUnit::Page, {0, 1}, {}},
              event::Zoom{2.0f},
              event::Zoom{0.25f},
              event::Zoom{std::numeric_limits<float>::quiet_NaN()}};
  d.frame_raw(b);
  EXPECT_NEAR(in.stable_dt(), 0.05f, 1e-6f);
  EXPECT_EQ(in.scroll_delta(), vec2(3, -80 + 1 + 600));
  EXPECT_FLOAT_EQ(in.zoom_delta(), 0.5f);
  RawInput c;  // no time: advance by the predicted step, never by a clock
  c.predicted_dt = 0.5f;
  d.frame_raw(c);
  EXPECT_DOUBLE_EQ(in.time(), 10.55);
  RawInput e;  // a long stall is not an animation step
  e.time = 100.0;
  d.frame_raw(e);
  EXPECT_FLOAT_EQ(in.stable_dt(), 1.0f / 60.0f);
  EXPECT_EQ(in.screen_rect(), Rect::from_min_size({0, 0}, {800, 600}));  // kept when absent
}

}  // namespace
}  // namespace vexil::ui
