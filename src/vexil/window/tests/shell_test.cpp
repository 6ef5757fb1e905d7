// The SDL shell on SDL's offscreen video driver: two viewports, a synthetic batch of SDL events
// translated into each viewport's input in order, and a screenshot command answered with the
// captured frame, written as PNG.

#include "vexil/window/shell.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "vexil/window/png.h"

namespace vexil::window {
namespace {

using namespace vexil::ui;

const ViewportId kSecond{Id::from_source("second")};

ViewportBuilder builder(const char* title, float w, float h) {
  ViewportBuilder b;
  b.title = title;
  b.inner_size = {w, h};
  return b;
}

std::expected<std::unique_ptr<Shell>, std::string> make_shell() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  return Shell::create(builder("root", 160, 120));
}

// CI sets TABULORIX_REQUIRE_DISPLAY=1: a missing display stack fails there instead of skipping.
bool display_required() {
  const char* v = std::getenv("TABULORIX_REQUIRE_DISPLAY");
  return v && std::string(v) == "1";
}

#define REQUIRE_SHELL(shell)                                                       \
  auto made = make_shell();                                                        \
  if (!made) {                                                                     \
    if (display_required()) FAIL() << "no offscreen SDL window: " << made.error(); \
    GTEST_SKIP() << "no offscreen SDL window with OpenGL: " << made.error();       \
  }                                                                                \
  Shell& shell = **made

void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

SDL_Event mouse_button(Uint32 window, bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = window;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event key(Uint32 window, bool down, SDL_Keycode sym, SDL_Scancode scan, Uint16 mod,
              bool repeat) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = window;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.keysym.mod = mod;
  return e;
}

TEST(Shell, SyntheticBatchReachesEachViewportInOrder) {
  REQUIRE_SHELL(shell);
  ASSERT_TRUE(shell.open_viewport(kSecond, builder("second", 100, 80)).has_value());
  ASSERT_EQ(shell.viewports().size(), 2u);
  shell.pump_events(0);
  shell.take_raw_input(ViewportId::ROOT);
  shell.take_raw_input(kSecond);
  Uint32 root_id = 0, second_id = 0;
  for (Uint32 i = 1; i < 16; ++i) {
    if (SDL_Window* w = SDL_GetWindowFromID(i)) {
      std::string title = SDL_GetWindowTitle(w);
      if (title == "root") root_id = i;
      if (title == "second") second_id = i;
    }
  }
  ASSERT_NE(root_id, 0u);
  ASSERT_NE(second_id, 0u);

  // A double click on the second window, keys with a layout that differs from the physical
  // place (AZERTY's A on Q), a repeat, Ctrl+C, the Cut key, text and the wheel on the root.
  for (bool down : {true, false, true, false}) push(mouse_button(second_id, down, 10, 20));
  push(key(second_id, true, SDLK_a, SDL_SCANCODE_Q, KMOD_NONE, false));
  push(key(second_id, true, SDLK_a, SDL_SCANCODE_Q, KMOD_NONE, true));
  push(key(second_id, false, SDLK_a, SDL_SCANCODE_Q, KMOD_NONE, false));
  push(key(root_id, true, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, false));
  push(key(root_id, true, SDLK_CUT, SDL_SCANCODE_CUT, KMOD_NONE, false));  // the keyboard's Cut
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = root_id;
  std::strcpy(text.text.text, "é漢");
  push(text);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = root_id;
  wheel.wheel.preciseY = 2.0f;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  push(wheel);
  SDL_Event gone = mouse_button(999, true, 1, 1);  // a window that does not exist
  push(gone);
  ASSERT_TRUE(shell.pump_events(0));

  RawInput second = shell.take_raw_input(kSecond);
  EXPECT_EQ(second.viewport_id, kSecond);
  EXPECT_EQ(second.screen_rect, Rect::from_min_size({0, 0}, {100, 80}));
  EXPECT_EQ(second.viewports.size(), 2u);
  const event::PointerButtonEvent press{{10, 20}, PointerButton::Primary, true, {}};
  const event::PointerButtonEvent release{{10, 20}, PointerButton::Primary, false, {}};
  const std::vector<Event> want_second = {
      press,
      release,
      press,
      release,
      event::KeyEvent{Key::A, Key::Q, true, false, {}},
      event::KeyEvent{Key::A, Key::Q, true, true, {}},
      event::KeyEvent{Key::A, Key::Q, false, false, {}},
  };
  EXPECT_EQ(second.events, want_second);

  RawInput root_input = shell.take_raw_input(ViewportId::ROOT);
  const Modifiers ctrl{false, true, false, false, true};
  const std::vector<Event> want_root = {
      event::Copy{},      event::KeyEvent{Key::C, Key::C, true, false, ctrl},
      event::Cut{},       event::KeyEvent{Key::Cut, Key::Cut, true, false, {}},
      event::Text{"é漢"}, event::MouseWheel{MouseWheelUnit::Line, {0, 2}, {}},
  };
  EXPECT_EQ(root_input.events, want_root);
  EXPECT_TRUE(shell.take_raw_input(kSecond).events.empty()) << "taken once";

  // The double click answers in one frame of the second viewport's context.
  Context ctx;
  bool doubled = false;
  ctx.run(second, [&](Context& c) {
    doubled = c.interact(Rect::from_min_size({0, 0}, {50, 50}), Id::from_source("b"),
                         Sense::clicks(), {Order::Middle, Id::from_source("l")})
                  .double_clicked;
  });
  EXPECT_TRUE(doubled);

  shell.close_viewport(kSecond);
  EXPECT_FALSE(shell.has_viewport(kSecond));
  push(mouse_button(second_id, true, 1, 1));
  EXPECT_TRUE(shell.pump_events(0));
  EXPECT_TRUE(shell.take_raw_input(ViewportId::ROOT).events.empty());
}

TEST(Shell, ModifierKeysAloneArriveAsKeys) {
  REQUIRE_SHELL(shell);
  shell.pump_events(0);
  shell.take_raw_input(ViewportId::ROOT);
  Uint32 root_id = 0;
  for (Uint32 i = 1; i < 16 && !root_id; ++i) {
    if (SDL_GetWindowFromID(i)) root_id = i;
  }
  ASSERT_NE(root_id, 0u);
  push(key(root_id, true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, false));
  push(key(root_id, false, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE, false));
  push(key(root_id, true, SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, false));
  push(key(root_id, false, SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_NONE, false));
  push(key(root_id, true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, false));
  push(key(root_id, true, SDLK_RGUI, SDL_SCANCODE_RGUI, KMOD_RGUI, false));
  push(key(root_id, true, SDLK_BRIGHTNESSUP, SDL_SCANCODE_BRIGHTNESSUP, KMOD_NONE, false));
  ASSERT_TRUE(shell.pump_events(0));
  RawInput in = shell.take_raw_input(ViewportId::ROOT);
  const Modifiers alt{true, false, false, false, false};
  const Modifiers ctrl{false, true, false, false, true};
  const Modifiers shift{false, false, true, false, false};
  const std::vector<Event> want = {
      event::KeyEvent{Key::AltLeft, Key::AltLeft, true, false, alt},
      event::KeyEvent{Key::AltLeft, Key::AltLeft, false, false, {}},
      event::KeyEvent{Key::ControlRight, Key::ControlRight, true, false, ctrl},
      event::KeyEvent{Key::ControlRight, Key::ControlRight, false, false, {}},
      event::KeyEvent{Key::ShiftLeft, Key::ShiftLeft, true, false, shift},
      event::KeyEvent{Key::CommandRight, Key::CommandRight, true, false, {}},
  };  // the brightness key has no name: logged, not passed on
  EXPECT_EQ(in.events, want);
  Context ctx;
  bool consumed = false;
  ctx.run(in, [&](Context& c) { consumed = c.input_mut().consume_key(alt, Key::AltLeft); });
  EXPECT_TRUE(consumed);
}

TEST(Shell, ScreenshotCommandReturnsTheFrame) {
  REQUIRE_SHELL(shell);
  ASSERT_TRUE(shell.open_viewport(kSecond, builder("second", 64, 48)).has_value());
  Context root_ctx, second_ctx;
  auto draw = [](Color32 fill, ViewportId target, std::uint64_t token) {
    return [=](Context& c) {
      c.layer_painter({Order::Background, Id::from_source("bg")})
          .rect_filled(Rect::from_min_size({0, 0}, {20, 20}), {}, fill);
      c.send_viewport_cmd_to(target, viewport_command::Screenshot{token});
      c.send_viewport_cmd_to(ViewportId{Id::from_source("closed")},
                             viewport_command::Title{"ignored"});
    };
  };
  shell.pump_events(0);
  FullOutput out = second_ctx.run(shell.take_raw_input(kSecond), draw(Color32::RED, kSecond, 42));
  shell.present(kSecond, second_ctx, out);
  out = root_ctx.run(shell.take_raw_input(ViewportId::ROOT),
                     draw(Color32::BLUE, ViewportId::ROOT, 7));
  shell.present(ViewportId::ROOT, root_ctx, out);
  shell.pump_events(0);

  auto screenshot_of = [](const RawInput& raw) -> const event::Screenshot* {
    for (const Event& e : raw.events)
      if (const auto* s = std::get_if<event::Screenshot>(&e)) return s;
    return nullptr;
  };
  RawInput second = shell.take_raw_input(kSecond);
  const event::Screenshot* shot = screenshot_of(second);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->token, 42u);
  EXPECT_EQ(shot->viewport_id, kSecond);
  ASSERT_EQ(shot->image->width, 64u);
  ASSERT_EQ(shot->image->height, 48u);
  EXPECT_EQ(shot->image->pixels[5 * 64 + 5], Color32::RED);
  EXPECT_EQ(shot->image->pixels[40 * 64 + 40], second_ctx.style().visuals.panel_fill);

  const std::string path = testing::TempDir() + "/screenshot.png";
  ASSERT_TRUE(write_png(path, *shot->image).has_value());
  auto back = read_png(path);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, *shot->image);

  RawInput root = shell.take_raw_input(ViewportId::ROOT);
  const event::Screenshot* root_shot = screenshot_of(root);
  ASSERT_NE(root_shot, nullptr);
  EXPECT_EQ(root_shot->token, 7u);
  EXPECT_EQ(root_shot->image->width, 160u);
  EXPECT_EQ(root_shot->image->pixels[5 * 160 + 5], Color32::BLUE);
}

// A hidden window gets no frames unless its frames keep asking to paint while hidden; a
// capture asked for then still arrives.
TEST(Shell, HiddenWindowPaintsOnlyWhileItsFramesAsk) {
  REQUIRE_SHELL(shell);
  Context ctx;
  auto frame = [&](std::vector<ViewportCommand> commands) {
    shell.pump_events(0);
    FullOutput out = ctx.run(shell.take_raw_input(ViewportId::ROOT), [&](Context& c) {
      for (ViewportCommand& command : commands) c.send_viewport_cmd(std::move(command));
    });
    shell.present(ViewportId::ROOT, ctx, out);
  };
  EXPECT_TRUE(shell.wants_frames(ViewportId::ROOT));
  frame({viewport_command::Visible{false}});
  EXPECT_FALSE(shell.wants_frames(ViewportId::ROOT));
  frame({viewport_command::PaintWhileHidden{}, viewport_command::Screenshot{5}});
  EXPECT_TRUE(shell.wants_frames(ViewportId::ROOT));
  shell.pump_events(0);
  RawInput raw = shell.take_raw_input(ViewportId::ROOT);
  EXPECT_TRUE(std::ranges::any_of(raw.events, [](const Event& e) {
    const auto* shot = std::get_if<event::Screenshot>(&e);
    return shot && shot->token == 5 && shot->image->width > 0;
  }));
  frame({});
  EXPECT_FALSE(shell.wants_frames(ViewportId::ROOT)) << "asked for one frame only";
  frame({viewport_command::Visible{true}});
  EXPECT_TRUE(shell.wants_frames(ViewportId::ROOT));
  EXPECT_FALSE(shell.wants_frames(ViewportId{Id::from_source("no window")}));
}

// An immediate viewport gets its window on first show, its own frame and screenshot, and loses
// the window when its parent's frame stops showing it.
TEST(Shell, ImmediateViewportOpensPaintsAndCloses) {
  REQUIRE_SHELL(shell);
  Context ctx;
  shell.attach(ctx);
  const ViewportBuilder child = builder("immediate", 40, 30);
  auto root_frame = [&](bool show) {
    shell.pump_events(0);
    FullOutput out = ctx.run(shell.take_raw_input(ViewportId::ROOT), [&](Context& c) {
      if (!show) return;
      EXPECT_TRUE(c.show_viewport_immediate(kSecond, child, [](Context& cc) {
        cc.layer_painter({Order::Background, Id::from_source("bg")})
            .rect_filled(Rect::from_min_size({0, 0}, {40, 30}), {}, Color32::GREEN);
        cc.send_viewport_cmd(viewport_command::Screenshot{5});
      }));
    });
    shell.present(ViewportId::ROOT, ctx, out);
  };
  root_frame(true);
  ASSERT_TRUE(shell.has_viewport(kSecond));
  shell.pump_events(0);
  RawInput raw = shell.take_raw_input(kSecond);
  ASSERT_EQ(raw.events.size(), 1u);
  const auto* shot = std::get_if<event::Screenshot>(&raw.events[0]);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->token, 5u);
  EXPECT_EQ(shot->image->width, 40u);
  EXPECT_EQ(shot->image->pixels[15 * 40 + 20], Color32::GREEN);
  root_frame(true);
  EXPECT_TRUE(shell.has_viewport(kSecond));
  root_frame(false);
  EXPECT_FALSE(shell.has_viewport(kSecond));
}

// A waker called from another thread ends a long wait and leaves no input behind.
TEST(Shell, WakerEndsTheWaitFromAnotherThread) {
  REQUIRE_SHELL(shell);
  shell.pump_events(0);
  shell.take_raw_input(ViewportId::ROOT);
  Waker waker = shell.waker();
  std::thread other([waker] { waker.wake(); });
  EXPECT_TRUE(shell.pump_events(3600));  // returns at the wake, not after the hour
  other.join();
  EXPECT_TRUE(shell.take_raw_input(ViewportId::ROOT).events.empty());
}

}  // namespace
}  // namespace vexil::window
