#include "vexil/ui/text_edit/text_edit.h"

#include <gtest/gtest.h>

#include <string>

#include "vexil/ui/testing/frame_driver.h"

namespace vexil::ui {
namespace {

using ui_testing::FrameDriver;
const Id kField = Id::from_source("field");

// One field (and a button after it) bound to `text`.
struct Field {
  FrameDriver d;
  std::string text;
  std::function<void(TextEdit&)> configure;
  TextEditOutput out;

  explicit Field(std::string initial, std::function<void(TextEdit&)> cfg = {})
      : text(std::move(initial)), configure(std::move(cfg)) {
    d.set_ui([this](Ui& ui) {
      TextEdit e = TextEdit::single_line(text);
      e.id(kField).accessible_label("Field");
      if (configure) configure(e);
      out = e.show(ui);
      ui.button(Id::from_source("after"), "After");
    });
    d.frame();
  }
  void focus_with(TextCursor c) {
    TextEdit::request_focus_only(d.ctx(), kField);
    TextEdit::set_cursor(d.ctx(), kField, c);
    d.frame();
  }
};

TEST(TextEdit, TypingReplacesTheSelectionByCharacters) {
  Field f("aéb");
  f.focus_with({2, 1});
  f.d.type("x");
  EXPECT_EQ(f.text, "axb");
  EXPECT_EQ(f.out.cursor, (TextCursor{2, 2}));
  EXPECT_TRUE(f.out.response.has_focus);
  // The caret is reported in screen points, inside the field.
  EXPECT_TRUE(f.out.response.rect.expand(0.5f).contains(f.out.caret_rect.center()));
  ASSERT_TRUE(f.d.output().platform_output.ime);
  EXPECT_EQ(f.d.output().platform_output.ime->cursor_rect, f.out.caret_rect);
}

TEST(TextEdit, CaretsInsideALigatureSplitItsAdvance) {
  Field f("office");
  ASSERT_TRUE(f.out.galley);
  float xs[3];
  for (std::size_t ci : {2u, 3u, 4u}) xs[ci - 2] = f.out.galley->pos_from_char(ci).min.x;
  const float one = f.out.galley->pos_from_char(1).min.x;
  EXPECT_LT(one, xs[0]);
  EXPECT_LT(xs[0], xs[1]);
  EXPECT_LT(xs[1], xs[2]);
  // A click at each caret lands on its char again.
  for (std::size_t ci : {1u, 2u, 3u, 4u}) {
    float x = f.out.galley->pos_from_char(ci).min.x;
    EXPECT_EQ(f.out.galley->char_from_pos({x + 0.3f, 5}), ci);
  }
}

TEST(TextEdit, AClickInsideAnArabicLigatureTakesTheNearerHalf) {
  Field f("ab \u0644\u0627 cd");  // lam-alef is drawn as one glyph
  const Galley& g = *f.out.galley;
  // Lam (char 3) and alef (char 4) share one glyph, right to left.
  const Glyph* lig = nullptr;
  for (const Glyph& gl : g.rows[0].glyphs)
    if (gl.char_index == 3) lig = &gl;
  ASSERT_TRUE(lig);
  const float x0 = lig->pos.x, w = lig->size.x;
  struct Case {
    float frac;
    std::size_t want;
  };
  // Right to left: the right quarter is before lam, the middle between lam and alef.
  const Case cases[] = {{0.9f, 3}, {0.6f, 4}, {0.4f, 4}, {0.1f, 5}};
  for (const Case& c : cases) {
    Pos2 at = f.out.galley_pos + Vec2{x0 + w * c.frac, 5};
    f.d.click(at);
    EXPECT_EQ(f.out.cursor.cursor, c.want) << c.frac;
  }
}

TEST(TextEdit, ImeCompositionIsShownUnderlinedAndCommittedAsOneUndoStep) {
  Field f("");
  f.focus_with({0, 0});
  f.d.ime("にほ");
  EXPECT_EQ(f.text, "");
  EXPECT_EQ(f.out.galley->text, "にほ");
  bool underline = false;
  for (const ClippedShape& s : f.d.output().shapes) {
    if (const auto* l = s.shape.as<LineSegmentShape>(); l && l->points[0].y == l->points[1].y)
      underline = true;
  }
  EXPECT_TRUE(underline);
  f.d.ime("", "日本");
  EXPECT_EQ(f.text, "日本");
  EXPECT_EQ(f.out.cursor.cursor, 2u);
  f.d.press(Key::Z, Modifiers::make_command() | Modifiers::make_ctrl());
  EXPECT_EQ(f.text, "");
  f.d.press(Key::Y, Modifiers::make_command() | Modifiers::make_ctrl());
  EXPECT_EQ(f.text, "日本");
}

TEST(TextEdit, TypingRunsUndoTogetherAndEditsApart) {
  Field f("");
  f.focus_with({0, 0});
  f.d.set_frame_interval(0.1);
  f.d.type("ab");
  f.d.type("c");
  f.d.press(Key::Backspace);
  EXPECT_EQ(f.text, "ab");
  const Modifiers cmd = Modifiers::make_command() | Modifiers::make_ctrl();
  f.d.press(Key::Z, cmd);  // the deletion
  EXPECT_EQ(f.text, "abc");
  f.d.press(Key::Z, cmd);  // the typing, as one step
  EXPECT_EQ(f.text, "");
  f.d.press(Key::Z, cmd | Modifiers::make_shift());
  EXPECT_EQ(f.text, "abc");
}

TEST(TextEdit, LimitsPasswordsAndClipboard) {
  {
    Field f("", [](TextEdit& e) { e.char_limit(1); });
    f.focus_with({0, 0});
    f.d.type("ab");
    EXPECT_EQ(f.text, "a");
  }
  {
    Field f("secret", [](TextEdit& e) { e.password(true); });
    f.focus_with({6, 0});
    f.d.frame({event::Copy{}});
    EXPECT_FALSE(f.d.output().platform_output.copied_text);
    EXPECT_EQ(f.out.galley->text.find("secret"), std::string::npos);
    auto node = f.d.find(WidgetRole::TextEdit, "Field");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->info.current_text_value, "");
  }
  {
    Field f("hello world");
    f.focus_with({5, 0});
    f.d.frame({event::Cut{}});
    EXPECT_EQ(f.d.output().platform_output.copied_text, "hello");
    EXPECT_EQ(f.text, " world");
    f.d.press(Key::End);
    f.d.frame({event::Paste{"!\r\nx"}});
    EXPECT_EQ(f.text, " world! x");  // one line: the line break becomes a space
  }
}

TEST(TextEdit, KeysMoveByClusterAndWord) {
  Field f("ab 👍🏽 cd");
  f.focus_with({0, 0});
  struct Step {
    Key key;
    Modifiers mods;
    TextCursor want;
  };
  const Modifiers shift = Modifiers::make_shift();
  const Modifiers word = Modifiers::make_ctrl() | Modifiers::make_command();
  const Step steps[] = {
      {Key::ArrowRight, word, {2, 2}},  // the end of "ab"
      {Key::ArrowRight, {}, {3, 3}},    //
      {Key::ArrowRight, {}, {5, 5}},    // the emoji with its skin tone is one cluster
      {Key::ArrowLeft, shift, {3, 5}},  //
      {Key::End, shift, {8, 5}},        //
      {Key::ArrowLeft, {}, {5, 5}},     // collapses to the selection's start
      {Key::Home, {}, {0, 0}},          //
      {Key::A, word, {8, 0}},           //
  };
  for (const Step& s : steps) {
    f.d.press(s.key, s.mods);
    EXPECT_EQ(f.out.cursor, s.want) << key_name(s.key);
  }
  f.d.press(Key::Backspace);
  EXPECT_EQ(f.text, "");
}

TEST(TextEdit, TabInsertsOnlyWhenAsked) {
  for (bool inserts : {true, false}) {
    Field f("", [inserts](TextEdit& e) { e.tab_inserts(inserts); });
    f.focus_with({0, 0});
    f.d.press(Key::Tab);
    EXPECT_EQ(f.text, inserts ? "\t" : "");
    auto after = f.d.find(WidgetRole::Button, "After");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->focused, !inserts);
  }
}

TEST(TextEdit, FocusRequestsAndStateReset) {
  Field f("hello");
  TextEdit::set_cursor(f.d.ctx(), kField, {4, 1});
  TextEdit::request_focus_only(f.d.ctx(), kField);
  f.d.frame();
  EXPECT_EQ(f.out.cursor, (TextCursor{4, 1}));  // the selection is kept
  f.d.press(Key::Escape);
  EXPECT_FALSE(f.out.response.has_focus);
  TextEdit::request_focus(f.d.ctx(), kField);
  f.d.frame();
  EXPECT_EQ(f.out.cursor, (TextCursor{5, 5}));  // a plain request puts the cursor at the end
  TextEdit::reset_state(f.d.ctx(), kField);
  EXPECT_FALSE(TextEdit::cursor(f.d.ctx(), kField));
}

TEST(TextEdit, MultilineEnterUpDownAndALayouter) {
  FrameDriver d;
  std::string text = "one\ntwo";
  TextEditOutput out;
  d.set_ui([&](Ui& ui) {
    out = TextEdit::multiline(text)
              .id(kField)
              .desired_width(200)
              .layouter([](std::string_view t, float wrap) {
                // Digits in red: the layouter's sections colour the text.
                LayoutJob job;
                job.wrap.max_width = wrap;
                for (std::size_t i = 0; i < t.size(); ++i) {
                  TextFormat f;
                  f.color = t[i] == 'o' ? Color32::from_rgb(200, 0, 0) : Color32::BLACK;
                  job.append(t.substr(i, 1), 0, f);
                }
                return job;
              })
              .show(ui);
  });
  d.frame();
  TextEdit::request_focus(d.ctx(), kField);
  d.frame();
  d.press(Key::ArrowUp);
  EXPECT_EQ(out.cursor.cursor, 3u);
  d.press(Key::Enter);
  EXPECT_EQ(text, "one\n\ntwo");
  EXPECT_EQ(out.galley->rows.size(), 3u);
  EXPECT_EQ(out.galley->rows[0].glyphs[0].color, Color32::from_rgb(200, 0, 0));
  d.press(Key::ArrowDown);
  d.press(Key::ArrowDown);
  EXPECT_EQ(out.cursor.cursor, 8u);
}

TEST(TextEdit, HostileInput) {
  Field f(
      "a\xFF"
      "b");
  EXPECT_EQ(f.text, "a\uFFFDb");  // bad bytes stored as U+FFFD
  f.focus_with({99, 99});         // beyond the end: clamped
  EXPECT_EQ(f.out.cursor, (TextCursor{3, 3}));
  std::string big(1'000'000, 'x');
  f.d.frame({event::Paste{big}});
  EXPECT_EQ(f.text.size(), 1'000'000u + 5u);
  EXPECT_EQ(f.out.cursor.cursor, 1'000'003u);
  f.d.type("\xC3");  // a torn sequence typed
  EXPECT_EQ(f.text.substr(f.text.size() - 3), "\uFFFD");
  Field g("", [](TextEdit& e) { e.char_limit(10); });
  g.focus_with({0, 0});
  g.d.frame({event::Paste{big}});
  EXPECT_EQ(g.text, std::string(10, 'x'));
}

// A long wrapped field edited key by key shows the galley a field showing the final text from
// scratch shows (each edit is laid out from the field's last galley).
TEST(TextEdit, EditsLaidOutFromTheLastGalleyMatchAFreshLayout) {
  std::string start;
  while (start.size() < 600) start += "=SUM(A1:B2)*1,5 + mot é 漢 ";
  struct Multi {
    FrameDriver d;
    std::string text;
    TextEditOutput out;
    explicit Multi(std::string t) : text(std::move(t)) {
      d.set_ui([this](Ui& ui) {
        out = TextEdit::multiline(text).id(kField).desired_width(300).show(ui);
      });
      d.frame();
    }
  };
  Multi edited(start);
  TextEdit::request_focus_only(edited.d.ctx(), kField);
  const std::size_t places[] = {0, 37, 300, 301, 599, 10'000};
  for (std::size_t at : places) {
    TextEdit::set_cursor(edited.d.ctx(), kField, {at, at});
    edited.d.frame();
    edited.d.type("x\n");
    edited.d.press(Key::Backspace);
    edited.d.type("é");
  }
  Multi fresh(edited.text);
  ASSERT_EQ(edited.out.galley->rows.size(), fresh.out.galley->rows.size());
  EXPECT_GT(fresh.out.galley->rows.size(), 5u);
  for (std::size_t r = 0; r < fresh.out.galley->rows.size(); ++r)
    EXPECT_TRUE(edited.out.galley->rows[r] == fresh.out.galley->rows[r]) << "row " << r;
}

}  // namespace
}  // namespace vexil::ui
