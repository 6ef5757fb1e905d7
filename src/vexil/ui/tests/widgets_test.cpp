// The widgets: what a click or a key does to each one's value, what each reports to assistive
// technology, and the five-state looks.
#include "vexil/ui/widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vexil/ui/testing/frame_driver.h"

namespace vexil::ui {
namespace {

using ui_testing::FrameDriver;

TEST(Widgets, ClicksChangeValuesAndNodesReportThem) {
  FrameDriver d;
  bool check = false;
  int choice = 0;
  bool sel = false;
  double slide = 5, drag = 10;
  Hsva color{0.0f, 1.0f, 1.0f, 1.0f};
  d.set_ui([&](Ui& ui) {
    checkbox(ui, check, "Grayscale");
    radio_value(ui, choice, 0, "One-sided");
    radio_value(ui, choice, 1, "Two-sided");
    if (selectable_label(ui, sel, "Row").clicked()) sel = !sel;
    SliderOptions so;
    so.text = "Zoom";
    slider(ui, Id::from_source("slider"), slide, 0, 10, so);
    DragValueOptions dv;
    dv.label = "Copies";
    dv.min = 1;
    dv.max = 999;
    drag_value(ui, drag, dv);
    separator(ui);
    hyperlink(ui, "Help", "https://example.invalid/help");
    progress_bar(ui, 0.25f);
    custom_button(ui, Id::from_source("custom"), {24, 24}, "Bold",
                  [](Painter& p, const Rect& r, const WidgetVisuals& look) {
                    p.rect_filled(r, {}, look.fg_stroke.color);
                  });
    color_picker_hsv(ui, Id::from_source("picker"), color);
  });
  d.frame();
  ASSERT_TRUE(d.click_widget(WidgetRole::Checkbox, "Grayscale"));
  EXPECT_TRUE(check);
  EXPECT_EQ(d.find(WidgetRole::Checkbox, "Grayscale")->info.selected, true);
  d.click_widget(WidgetRole::RadioButton, "Two-sided");
  EXPECT_EQ(choice, 1);
  d.click_widget(WidgetRole::SelectableLabel, "Row");
  d.frame();
  EXPECT_EQ(d.find(WidgetRole::SelectableLabel, "Row")->info.selected, true);
  // The slider's track: a click at its left end, then keys.
  auto s = d.find(WidgetRole::Slider, "Zoom");
  ASSERT_TRUE(s);
  d.click({s->rect.min.x + 1, s->rect.center().y});
  EXPECT_DOUBLE_EQ(slide, 0.0);
  d.press(Key::ArrowRight);
  EXPECT_NEAR(slide, 0.1, 1e-9);
  EXPECT_NEAR(*d.find(WidgetRole::Slider, "Zoom")->info.value, 0.1, 1e-9);
  // Dragging the number 30 points right adds 30; the range holds.
  auto c = d.find(WidgetRole::DragValue, "Copies");
  ASSERT_TRUE(c);
  d.drag(c->rect.center(), c->rect.center() + Vec2{30, 0}, 3);
  EXPECT_DOUBLE_EQ(drag, 40.0);
  d.press(Key::ArrowDown);
  EXPECT_DOUBLE_EQ(drag, 39.0);
  drag = -5;
  d.frame();
  EXPECT_DOUBLE_EQ(drag, 1.0);
  d.click_widget(WidgetRole::Link, "Help");
  EXPECT_EQ(d.output().platform_output.open_url, "https://example.invalid/help");
  EXPECT_NEAR(*d.find(WidgetRole::ProgressIndicator, "25%")->info.value, 0.25, 1e-6);
  EXPECT_TRUE(d.click_widget(WidgetRole::Button, "Bold"));
  // The picker: a press at the square's bottom-left is black, a press on the strip sets the hue.
  d.click({d.find(WidgetRole::ColorButton, "")->rect.min.x + 1, 0});  // nothing there: unnamed
  const Rect pick = d.output().platform_output.accessibility_nodes.back().rect;
  d.click({pick.min.x + 1, pick.min.y + 159});
  EXPECT_NEAR(color.s, 0.0f, 0.01f);
  EXPECT_NEAR(color.v, 0.0f, 0.01f);
  d.click({pick.min.x + 80, pick.min.y + 170});
  EXPECT_NEAR(color.h, 0.5f, 0.01f);
}

TEST(Widgets, SliderIsLogarithmicWhenAsked) {
  struct Case {
    double t, min, max;
    bool log;
    double want;
  };
  const Case cases[] = {
      {0.5, 1, 100, true, 10}, {0.5, 1, 100, false, 50.5}, {0.5, 0, 100, true, 50},
      {-1, 1, 100, true, 1},   {2, 1, 100, true, 100},     {NAN, 1, 100, true, 1},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(slider_value_at(c.t, c.min, c.max, c.log), c.want, 1e-9) << c.t;
  }
  EXPECT_NEAR(slider_position_of(10, 1, 100, true), 0.5, 1e-12);
  FrameDriver d;
  double v = NAN;
  d.set_ui([&](Ui& ui) { slider(ui, v, 1, 100, {true, "Scale", 0}); });
  d.frame();
  EXPECT_EQ(v, 1.0);  // NaN taken into the range
}

// A combo of four fonts, with a filter.
struct Combo {
  FrameDriver d;
  std::vector<std::string> items{"Arial", "Calibri", "Cambria", "Courier"};
  std::size_t selected = 0;
  bool enabled = true;
  Combo() {
    d.set_ui([this](Ui& ui) {
      ui.add_enabled_ui(enabled, [this](Ui& u) {
        combo_box(u, Id::from_source("font"), "Font", selected, items, {120, true});
      });
    });
    d.frame();
  }
  Rect field() { return d.find(WidgetRole::ComboBox, "Font")->rect; }
  Color32 fill() {
    const Rect f = field();
    for (const ClippedShape& s : d.output().shapes) {
      if (const auto* r = s.shape.as<RectShape>();
          r && r->rect.contains(f.center()) && r->rect.width() < f.width() + 4)
        return r->fill;
    }
    return Color32::TRANSPARENT;
  }
};

TEST(ComboBox, FilterKeyboardHighlightAndChoice) {
  Combo c;
  c.d.click(c.field().center());
  c.d.frame();
  ASSERT_TRUE(c.d.find(WidgetRole::SelectableLabel, "Courier"));
  c.d.type("ca");  // the filter field has the focus: Calibri, Cambria
  EXPECT_FALSE(c.d.find(WidgetRole::SelectableLabel, "Courier"));
  ASSERT_TRUE(c.d.find(WidgetRole::SelectableLabel, "Cambria"));
  c.d.press(Key::ArrowDown);
  EXPECT_EQ(c.d.find(WidgetRole::SelectableLabel, "Cambria")->info.selected, true);
  c.d.press(Key::Enter);
  EXPECT_EQ(c.selected, 2u);
  c.d.frame();
  EXPECT_FALSE(c.d.find(WidgetRole::SelectableLabel, "Cambria"));
  EXPECT_EQ(c.d.find(WidgetRole::ComboBox, "Font")->info.current_text_value, "Cambria");
  // A click on an item chooses it too.
  c.d.click(c.field().center());
  c.d.frame();
  c.d.click_widget(WidgetRole::SelectableLabel, "Arial");
  EXPECT_EQ(c.selected, 0u);
}

TEST(Looks, FiveStatesGiveDifferentFills) {
  Combo c;
  const Visuals& v = c.d.ctx().style().visuals;
  std::vector<Color32> fills;
  c.enabled = false;
  c.d.move(c.field().center());
  fills.push_back(c.fill());  // disabled (hovered, but disabled wins)
  c.enabled = true;
  c.d.move(c.field().center());
  fills.push_back(c.fill());    // hovered
  c.d.set_frame_interval(0.1);  // press and release make a click
  c.d.frame({event::PointerButtonEvent{c.field().center(), PointerButton::Primary, true, {}}});
  fills.push_back(c.fill());  // active
  c.d.frame({event::PointerButtonEvent{c.field().center(), PointerButton::Primary, false, {}}});
  c.d.move({500, 500});
  fills.push_back(c.fill());  // open
  EXPECT_EQ(fills[0], v.noninteractive.weak_bg_fill);
  EXPECT_EQ(fills[1], v.hovered.weak_bg_fill);
  EXPECT_EQ(fills[2], v.active.weak_bg_fill);
  EXPECT_EQ(fills[3], v.open.weak_bg_fill);
  for (std::size_t i = 0; i < fills.size(); ++i)
    for (std::size_t j = i + 1; j < fills.size(); ++j) EXPECT_NE(fills[i], fills[j]) << i << j;
  EXPECT_EQ(Visuals::state_of(false, true, true, true), WidgetState::Disabled);
  EXPECT_EQ(Visuals::state_of(true, true, true, true), WidgetState::Active);
  EXPECT_EQ(Visuals::state_of(true, true, false, true), WidgetState::Open);
}

}  // namespace
}  // namespace vexil::ui
