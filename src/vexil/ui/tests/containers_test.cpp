#include "vexil/ui/containers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexil/ui/testing/frame_driver.h"

namespace vexil::ui {
namespace {

const LayerId kMain{Order::Middle, Id::from_source("main")};
const Rect kScreen = Rect::from_min_size({0, 0}, {400, 300});
const Id kPopup = Id::from_source("popup");
const Id kOther = Id::from_source("other popup");

Event down(Pos2 p) { return event::PointerButtonEvent{p, PointerButton::Primary, true, {}}; }
Event up(Pos2 p) { return event::PointerButtonEvent{p, PointerButton::Primary, false, {}}; }
std::vector<Event> click(Pos2 p) { return {down(p), up(p)}; }
Event escape() { return event::KeyEvent{Key::Escape, std::nullopt, true, false, {}}; }

// A field that toggles its popup; the popup holds one choice button.
struct PopupHarness {
  ui_testing::FrameDriver d{kScreen.size()};
  Context& ctx = d.ctx();
  PopupCloseBehavior rule = PopupCloseBehavior::CloseOnClick;
  bool show = true;
  Rect field, choice;
  bool shown = false, chose = false;

  PopupHarness() {
    d.set_ui([this](Ui& ui) {
      Response f = ui.button("Field");
      field = f.rect;
      if (f.clicked()) toggle_popup(ui.ctx(), kPopup);
      shown = chose = false;
      if (!show) return;
      shown = popup_below_widget(ui, kPopup, f, rule, [&](Ui& p) {
                Response r = p.button("Choice");
                choice = r.rect;
                chose = r.clicked();
              }).has_value();
    });
  }
  // Frames far apart (a second): no double clicks between them.
  void frame(std::vector<Event> events) { d.frame(std::move(events)); }
  // Asked between frames, so the question does not cost the popup a frame.
  bool open() { return is_popup_open(ctx, kPopup); }
};

TEST(Popup, OpensShowsAndClosesByTheRules) {
  struct Step {
    enum What {
      ClickField,
      ClickChoice,
      SecondaryClick,
      ClickOutside,
      Escape,
      Nothing,
      OpenOther
    } what;
    bool shown;       // contents ran this frame
    bool open_after;  // still open for the next frame
  };
  struct Case {
    const char* name;
    PopupCloseBehavior rule;
    std::vector<Step> steps;
  };
  using S = Step;
  const Case cases[] = {
      {"a click on the field opens it in the same frame",
       PopupCloseBehavior::CloseOnClick,
       {{S::ClickField, true, true}, {S::Nothing, true, true}}},
      {"a click on a choice closes it after the contents ran",
       PopupCloseBehavior::CloseOnClick,
       {{S::ClickField, true, true}, {S::ClickChoice, true, false}, {S::Nothing, false, false}}},
      {"a click on the field closes it without showing it",
       PopupCloseBehavior::CloseOnClick,
       {{S::ClickField, true, true}, {S::ClickField, false, false}}},
      {"a click of any button closes it",
       PopupCloseBehavior::CloseOnClick,
       {{S::ClickField, true, true}, {S::SecondaryClick, true, false}}},
      {"click outside under rule 1",
       PopupCloseBehavior::CloseOnClickOutside,
       {{S::ClickField, true, true}, {S::ClickChoice, true, true}, {S::ClickOutside, true, false}}},
      {"clicks ignored under rule 2, Escape still closes",
       PopupCloseBehavior::IgnoreClicks,
       {{S::ClickField, true, true},
        {S::ClickChoice, true, true},
        {S::ClickOutside, true, true},
        {S::Escape, true, false}}},
      {"one popup per window",
       PopupCloseBehavior::CloseOnClick,
       {{S::ClickField, true, true}, {S::OpenOther, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopupHarness h;
    h.rule = c.rule;
    h.frame({});
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      switch (s.what) {
        case S::ClickField:
          h.frame(click(h.field.center()));
          break;
        case S::ClickChoice:
          h.frame(click(h.choice.center()));
          break;
        case S::SecondaryClick:
          h.frame(
              {event::PointerButtonEvent{h.choice.center(), PointerButton::Secondary, true, {}},
               event::PointerButtonEvent{h.choice.center(), PointerButton::Secondary, false, {}}});
          break;
        case S::ClickOutside:
          h.frame(click({390, 290}));
          break;
        case S::Escape:
          h.frame({escape()});
          break;
        case S::Nothing:
          h.frame({});
          break;
        case S::OpenOther:
          h.d.frame_running([](Context& cx) { open_popup(cx, kOther); });
          h.frame({});
          break;
      }
      EXPECT_EQ(h.shown, s.shown) << "step " << i;
      EXPECT_EQ(h.open(), s.open_after) << "step " << i;
    }
  }
}

TEST(Popup, ChoiceClickIsAppliedBeforeClosing) {
  PopupHarness h;
  h.frame({});
  h.frame(click(h.field.center()));
  h.frame(click(h.choice.center()));
  EXPECT_TRUE(h.chose);
  EXPECT_FALSE(h.open());
}

TEST(Popup, PressBeforeOpeningDoesNotClose) {
  PopupHarness h;
  h.frame({});
  h.frame({down({390, 290})});
  h.d.frame_running([](Context& c) { open_popup(c, kPopup); });
  h.d.set_frame_interval(0.1);  // keep the press and release within a click's time
  h.frame({});
  h.frame({up({390, 290})});
  EXPECT_TRUE(h.shown);
  EXPECT_TRUE(h.open());
}

TEST(Popup, ClosesWhenNotShown) {
  PopupHarness h;
  h.frame({});
  h.frame(click(h.field.center()));
  h.show = false;
  h.frame({});
  EXPECT_FALSE(h.open());
  // Shown again later, the click that reopens it must not close it as well.
  h.show = true;
  h.frame(click(h.field.center()));
  EXPECT_TRUE(h.shown);
  EXPECT_TRUE(h.open());
}

TEST(Modal, BlocksWhatLiesBelow) {
  ui_testing::FrameDriver drv{kScreen.size()};
  Rect below, inside;
  bool below_clicked = false, inside_clicked = false, backdrop = false;
  auto frame = [&](std::vector<Event> events) {
    drv.set_ui([&](Ui& ui) {
      Context& c = ui.ctx();
      Response b = ui.button("Below");
      below = b.rect;
      below_clicked = b.clicked();
      ModalResponse m = show_modal(c, Id::from_source("dialog"), [&](Ui& d) {
        Response r = d.button("Inside");
        inside = r.rect;
        inside_clicked = r.clicked();
      });
      backdrop = m.backdrop_clicked;
    });
    return drv.frame(std::move(events));
  };
  frame({});
  FullOutput out = frame({});
  // Centred on the screen, over a dimmed backdrop painted after the widgets below.
  EXPECT_NEAR(inside.center().x, kScreen.center().x, 1.0f);
  bool dim = false;
  for (const ClippedShape& s : out.shapes) {
    if (const auto* r = s.shape.as<RectShape>(); r && r->rect == kScreen) dim = true;
  }
  EXPECT_TRUE(dim);
  frame(click(below.center()));
  EXPECT_FALSE(below_clicked);
  EXPECT_TRUE(backdrop);
  frame(click(inside.center()));
  EXPECT_TRUE(inside_clicked);
  EXPECT_FALSE(backdrop);
}

TEST(Modal, TakesTheKeyboardFromWhatLiesBelow) {
  ui_testing::FrameDriver drv{kScreen.size()};
  Rect below, inside;
  bool modal = false, below_clicked = false, inside_clicked = false;
  auto frame = [&](std::vector<Event> events) {
    drv.set_ui([&](Ui& ui) {
      Context& c = ui.ctx();
      Response b = ui.button("Below");
      below = b.rect;
      below_clicked = b.clicked();
      if (!modal) return;
      show_modal(c, Id::from_source("dialog"), [&](Ui& d) {
        Response r = d.button("Inside");
        inside = r.rect;
        inside_clicked = r.clicked();
      });
    });
    drv.frame(std::move(events));
  };
  const Event enter = event::KeyEvent{Key::Enter, std::nullopt, true, false, {}};
  frame({});
  frame(click(below.center()));  // focuses the button below
  frame({enter});
  ASSERT_TRUE(below_clicked) << "Enter clicks the focused button";
  modal = true;
  frame({});
  frame({enter});
  EXPECT_FALSE(below_clicked) << "the modal took the keyboard";
  frame(click(inside.center()));
  frame({enter});
  EXPECT_TRUE(inside_clicked) << "focus inside the modal stays";
}

TEST(Tooltip, ShowsAfterTheHoverDelayWithoutStealingTheHover) {
  ui_testing::FrameDriver d{kScreen.size()};
  bool shown = false;
  Rect button;
  std::string text = "Help";
  d.set_frame([&](Context& c) {
    Ui ui(c, kMain, Id::from_source("root"), kScreen);
    Response b = ui.button("Hover me");
    button = b.rect;
    shown = show_tooltip_text(c, b, text);
  });
  auto repaint = [](const FullOutput& out) {
    return out.viewport_output.at(ViewportId::ROOT).repaint_delay;
  };
  d.frame_at(0.1);
  EXPECT_FALSE(shown);
  FullOutput out = d.frame_at(0.2, {event::PointerMoved{button.center()}});
  EXPECT_FALSE(shown) << "the hover has only begun";
  EXPECT_NEAR(repaint(out).value_or(-1), 0.5, 1e-9) << "a frame when the delay runs out";
  out = d.frame_at(0.5);
  EXPECT_FALSE(shown);
  EXPECT_NEAR(repaint(out).value_or(-1), 0.2, 1e-9);
  out = d.frame_at(0.7);
  EXPECT_TRUE(shown);
  out = d.frame_at(0.8);
  EXPECT_TRUE(shown) << "the tooltip over the pointer does not take the hover";
  const auto* shape = out.shapes.back().shape.as<TextShape>();
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->galley->text, "Help");

  // Leaving the widget for one frame starts the wait afresh.
  d.frame_at(0.9, {event::PointerMoved{{390, 290}}});
  EXPECT_FALSE(shown);
  d.frame_at(1.0, {event::PointerMoved{button.center()}});
  EXPECT_FALSE(shown);
  d.frame_at(1.4);
  EXPECT_FALSE(shown);
  d.frame_at(1.5);
  EXPECT_TRUE(shown);

  // A long text wraps at the tooltip width.
  text.clear();
  for (int i = 0; i < 60; ++i) text += "word ";
  out = d.frame_at(1.6);
  ASSERT_TRUE(shown);
  shape = out.shapes.back().shape.as<TextShape>();
  ASSERT_NE(shape, nullptr);
  EXPECT_GT(shape->galley->rows.size(), 2u);
  EXPECT_LE(shape->galley->rect.width(), d.ctx().style().tooltip_width);
}

}  // namespace
}  // namespace vexil::ui
