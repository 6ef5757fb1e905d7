// Zoom applied to input, id scopes, keyboard activation and Tab focus, modifier keys, memory.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vexil/ui/testing/frame_driver.h"
#include "vexil/ui/ui.h"

namespace vexil::ui {
namespace {

using ui_testing::FrameDriver;

TEST(Zoom, InputAndScreenAreInZoomedPoints) {
  FrameDriver d({1200, 800});
  d.ctx().set_zoom_factor(1.5f);
  bool clicked = false;
  d.set_ui([&](Ui& ui) {
    Rect r = Rect::from_min_size({590, 390}, {20, 20});
    Response b = ui.interact(r, Id::from_source("b"), Sense::clicks());
    ui.painter().rect_filled(r, {}, Color32::BLACK);
    // Something that fills the screen, to see where it ends.
    ui.painter().rect_filled(ui.ctx().screen_rect(), {}, Color32::from_gray(200));
    clicked |= b.clicked();
  });
  d.frame();
  d.click({900, 600});
  EXPECT_TRUE(clicked);
  EXPECT_FLOAT_EQ(d.output().pixels_per_point, 1.5f);
  for (const ClippedShape& s : d.output().shapes) {
    Rect b = s.shape.visual_bounding_rect().intersect(s.clip_rect);
    EXPECT_LE(b.max.x, 800.0f + 1e-3f);
    EXPECT_LE(b.max.y, 800.0f / 1.5f + 1e-3f);
  }
  // A NaN zoom is 1.
  d.ctx().set_zoom_factor(std::nanf(""));
  d.frame();
  EXPECT_EQ(d.ctx().screen_rect(), Rect::from_min_size({0, 0}, {1200, 800}));
}

TEST(Ids, ScopedIdsKeepFocusWhenWidgetsAreInserted) {
  FrameDriver d;
  bool with_new = false;
  d.set_ui([&](Ui& ui) {
    if (with_new) ui.push_id("new", [](Ui& u) { u.button("New"); });
    ui.push_id("save", [](Ui& u) { u.button("Save"); });
  });
  d.frame();
  ASSERT_TRUE(d.click_widget(WidgetRole::Button, "Save"));
  ASSERT_TRUE(d.find(WidgetRole::Button, "Save")->focused);
  with_new = true;
  d.frame();
  EXPECT_TRUE(d.find(WidgetRole::Button, "Save")->focused);
  EXPECT_FALSE(d.find(WidgetRole::Button, "New")->focused);
}

TEST(Keys, EnterClicksOncePerPressAndTabMovesFocus) {
  FrameDriver d;
  int clicks = 0;
  d.set_ui([&](Ui& ui) {
    clicks += ui.button(Id::from_source("a"), "A").clicked();
    ui.button(Id::from_source("b"), "B");
    ui.label("not focusable");
    ui.button(Id::from_source("c"), "C");
  });
  d.frame();
  d.click_widget(WidgetRole::Button, "A");
  clicks = 0;
  auto enter = [](bool pressed, bool repeat) {
    return event::KeyEvent{Key::Enter, Key::Enter, pressed, repeat, {}};
  };
  d.frame({enter(true, false), enter(true, true), enter(true, true), enter(true, true)});
  d.frame({enter(true, true), enter(false, false)});
  EXPECT_EQ(clicks, 1);
  const char* order[] = {"B", "C", "A"};
  for (const char* name : order) {
    d.press(Key::Tab);
    EXPECT_TRUE(d.find(WidgetRole::Button, name)->focused) << name;
  }
  d.press(Key::Tab, Modifiers::make_shift());
  EXPECT_TRUE(d.find(WidgetRole::Button, "C")->focused);
}

TEST(Keys, LeftAltAloneIsAKeyOfItsOwn) {
  FrameDriver d;
  std::vector<bool> seen;
  d.set_frame([&](Context& c) {
    for (const Event& e : c.input().events()) {
      if (const auto* k = std::get_if<event::KeyEvent>(&e)) seen.push_back(k->pressed);
    }
    EXPECT_TRUE(c.input().key_pressed(Key::AltLeft));
    EXPECT_TRUE(c.input().key_released(Key::AltLeft));
    EXPECT_TRUE(c.input_mut().consume_key(Modifiers::make_alt(), Key::AltLeft));
  });
  d.frame({event::KeyEvent{Key::AltLeft, Key::AltLeft, true, false, Modifiers::make_alt()},
           event::KeyEvent{Key::AltLeft, Key::AltLeft, false, false, {}}});
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(Memory, ReferencesSurviveInsertions) {
  IdTypeMap m;
  std::string& first = m.get_or_default<std::string>(Id::from_source("first"));
  first = "kept";
  for (int i = 0; i < 10'000; ++i) m.insert<int>(Id::from_source("n").with(i), i);
  EXPECT_EQ(first, "kept");
  m.insert<std::string>(Id::from_source("first"), "replaced");
  EXPECT_EQ(first, "replaced");  // replaced in place
  EXPECT_EQ(m.get_or<int>(Id::from_source("n").with(7)), 7);
  EXPECT_EQ(m.get_or<int>(Id::from_source("absent"), -1), -1);
}

}  // namespace
}  // namespace vexil::ui
