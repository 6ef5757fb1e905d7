#include "vexil/ui/text.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/utext.h>

#include <limits>
#include <memory>
#include <random>
#include <string>

#include "base/utf8.h"

namespace vexil::ui {
namespace {

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kCjk = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

Fonts& fonts() {
  static Fonts* f = [] {
    FontDefinitions defs;
    defs.font_data["sans"] = FontDefinitions::from_file(kSans);
    defs.font_data["cjk"] = FontDefinitions::from_file(kCjk);
    defs.font_data["broken"] = {base::Arc<std::string>::make("not a font"), 0};
    defs.font_data["missing"] = FontDefinitions::from_file("/nonexistent/font.ttf");
    defs.families["proportional"] = {"broken", "sans", "missing", "cjk", "unknown"};
    return new Fonts(defs);
  }();
  return *f;
}

const FontId kFont{20.0f, FontFamily::proportional()};

base::Arc<Galley> lay(std::string text, float wrap = std::numeric_limits<float>::infinity(),
                      std::size_t max_rows = std::numeric_limits<std::size_t>::max()) {
  LayoutJob job = LayoutJob::simple(std::move(text), kFont, Color32::BLACK, wrap);
  job.wrap.max_rows = max_rows;
  return fonts().layout_job(job);
}

std::string row_text(const Galley& g, std::size_t r) {
  std::string out;
  for (const Glyph& gl : g.rows[r].glyphs) out += static_cast<char>(gl.chr < 128 ? gl.chr : '?');
  return out;
}

TEST(Fonts, UnreadableFontsAreSkipped) {
  EXPECT_EQ(fonts().num_loaded_fonts(), 2u);
  EXPECT_TRUE(fonts().has_glyph(kFont, U'A'));
  EXPECT_TRUE(fonts().has_glyph(kFont, U'漢'));
  EXPECT_FALSE(fonts().has_glyph(kFont, U'\U0010FFFD'));
  EXPECT_FALSE(fonts().has_glyph({20.0f, FontFamily::monospace()}, U'A'));
  EXPECT_GT(fonts().row_height(kFont), 20.0f);
}

TEST(Fonts, ShapesWithFallback) {
  base::Arc<Galley> g = lay("Aλж漢\U0010FFFD");
  ASSERT_EQ(g->rows.size(), 1u);
  const std::vector<Glyph>& gl = g->rows[0].glyphs;
  ASSERT_EQ(gl.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NE(gl[i].glyph_id, 0u) << i;
  EXPECT_EQ(gl[0].font_index, gl[1].font_index);  // Latin, Greek, Cyrillic: DejaVu
  EXPECT_EQ(gl[0].font_index, gl[2].font_index);
  EXPECT_NE(gl[3].font_index, gl[0].font_index);  // CJK falls back
  EXPECT_EQ(gl[4].glyph_id, 0u);  // nobody has it: the replacement box of the first font
  EXPECT_EQ(gl[4].font_index, gl[0].font_index);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(gl[i].char_index, i);
    EXPECT_GT(gl[i].size.x, 0.0f);
    if (i) {
      EXPECT_FLOAT_EQ(gl[i].pos.x, gl[i - 1].pos.x + gl[i - 1].size.x);
    }
  }
  EXPECT_EQ(g->num_chars, 5u);
  // The row is as tall as the tallest font in it.
  EXPECT_GT(g->size().y, fonts().row_height(kFont));
  EXPECT_FLOAT_EQ(lay("Aλж")->size().y, fonts().row_height(kFont));
  EXPECT_FLOAT_EQ(g->size().x, gl[4].pos.x + gl[4].size.x);
}

TEST(Fonts, MarksKeepTheShapersOffsets) {
  // x has no precomposed form with an acute, so the mark stays a glyph of its own, placed by the
  // shaper over its base rather than after it.
  base::Arc<Galley> g = lay("x\u0301x");
  ASSERT_EQ(g->rows.size(), 1u);
  const std::vector<Glyph>& gl = g->rows[0].glyphs;
  ASSERT_EQ(gl.size(), 3u);
  EXPECT_EQ(gl[0].offset, Vec2{});
  EXPECT_NE(gl[1].offset, Vec2{});
  EXPECT_LT(gl[1].pos.x + gl[1].offset.x, gl[0].pos.x + gl[0].size.x);
}

TEST(Fonts, WrapsAtLineBreaks) {
  float word = lay("aaa ")->size().x;
  struct Case {
    const char* name;
    std::string text;
    float wrap;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"words", "aaa bbb ccc", word + 1, {"aaa ", "bbb ", "ccc"}},
      {"fits", "aaa bbb", 1000, {"aaa bbb"}},
      {"long word breaks anywhere", "aaaaaaa", lay("aaa")->size().x + 1, {"aaa", "aaa", "a"}},
      {"hard breaks", "ab\n\ncd", 1000, {"ab", "", "cd"}},
      {"trailing newline", "ab\n", 1000, {"ab", ""}},
      {"empty", "", 1000, {""}},
      {"zero width", "ab", 0, {"a", "b"}},
      {"NaN width", "ab", std::numeric_limits<float>::quiet_NaN(), {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Arc<Galley> g = lay(c.text, c.wrap);
    ASSERT_EQ(g->rows.size(), c.rows.size());
    std::size_t chars = 0;
    for (std::size_t r = 0; r < g->rows.size(); ++r) {
      EXPECT_EQ(row_text(*g, r), c.rows[r]);
      EXPECT_EQ(g->rows[r].char_start, chars) << "row " << r;
      chars = g->rows[r].char_end;
    }
    EXPECT_EQ(chars, g->num_chars);
  }
}

TEST(Fonts, RowLimitAddsTheOverflowMark) {
  float word = lay("aaa ")->size().x;
  base::Arc<Galley> g = lay("aaa bbb ccc", word + 1, 2);
  ASSERT_EQ(g->rows.size(), 2u);
  EXPECT_TRUE(g->elided);
  EXPECT_EQ(g->rows[1].glyphs.back().chr, U'…');
  EXPECT_LE(g->rows[1].rect.max.x, word + 1);
  EXPECT_FALSE(lay("aaa", 1000, 1)->elided);
}

TEST(Fonts, AlignmentAndSections) {
  LayoutJob job = LayoutJob::simple("ab", kFont, Color32::BLACK, 100);
  job.halign = Align::Max;
  base::Arc<Galley> g = fonts().layout_job(job);
  EXPECT_FLOAT_EQ(g->rows[0].rect.max.x, 100);
  EXPECT_FLOAT_EQ(g->rows[0].glyphs.back().pos.x + g->rows[0].glyphs.back().size.x, 100);
  LayoutJob two;
  two.append("a", 0, TextFormat{kFont, Color32::RED, 0, {}, {}});
  two.append("b", 10, TextFormat{{40, FontFamily::proportional()}, Color32::BLUE, 0, {}, {}});
  base::Arc<Galley> t = fonts().layout_job(two);
  ASSERT_EQ(t->rows[0].glyphs.size(), 2u);
  EXPECT_EQ(t->rows[0].glyphs[0].color, Color32::RED);
  EXPECT_EQ(t->rows[0].glyphs[1].color, Color32::BLUE);
  EXPECT_FLOAT_EQ(t->size().y, fonts().row_height({40, FontFamily::proportional()}));
  EXPECT_GT(t->rows[0].glyphs[1].size.x, lay("b")->size().x * 2 + 9);  // leading space
}

TEST(Fonts, CursorRoundTrip) {
  for (const char* text : {"aaa bbb ccc", "ab\n\ncd\n", "漢字 and λ", "",
                           "\u0645\u0631\u062d\u0628\u0627 \u0645\u0631\u062d"}) {
    SCOPED_TRACE(text);
    base::Arc<Galley> g = lay(text, lay("aaa ")->size().x + 1);
    for (std::size_t ci = 0; ci <= g->num_chars; ++ci) {
      Rect cursor = g->pos_from_char(ci);
      EXPECT_EQ(g->char_from_pos(cursor.center().to_vec2()), ci) << ci;
    }
    EXPECT_EQ(g->pos_from_char(g->num_chars + 5), g->pos_from_char(g->num_chars));
  }
}

std::vector<std::size_t> visual_chars(const Galley& g) {
  std::vector<std::size_t> out;
  for (const Glyph& gl : g.rows[0].glyphs) out.push_back(gl.char_index);
  return out;
}

TEST(Fonts, RightToLeftRunsAreShapedAndReordered) {
  ASSERT_TRUE(fonts().has_glyph(kFont, U'م'));
  const std::string word = "مرحبا";  // marhaba
  base::Arc<Galley> g = lay(word);
  ASSERT_EQ(g->rows[0].glyphs.size(), 5u);
  // The first letter is rightmost, and every glyph is marked right to left.
  EXPECT_EQ(visual_chars(*g), (std::vector<std::size_t>{4, 3, 2, 1, 0}));
  for (const Glyph& gl : g->rows[0].glyphs) EXPECT_TRUE(gl.rtl);
  // Joined: the letters take contextual forms, not the forms they have alone.
  int joined = 0;
  for (const Glyph& gl : g->rows[0].glyphs) {
    std::string alone;
    base::utf8_append(alone, gl.chr);
    joined += lay(alone)->rows[0].glyphs[0].glyph_id != gl.glyph_id;
  }
  EXPECT_GE(joined, 3);
  // Mixed in a left-to-right paragraph: the Arabic run is reversed in place.
  base::Arc<Galley> mixed = lay("ab " + word + " cd");
  EXPECT_EQ(visual_chars(*mixed), (std::vector<std::size_t>{0, 1, 2, 7, 6, 5, 4, 3, 8, 9, 10}));
  // A right-to-left paragraph puts the Latin run after (left of) the Arabic one.
  LayoutJob rtl = LayoutJob::simple(word + " ab", kFont, Color32::BLACK,
                                    std::numeric_limits<float>::infinity());
  rtl.direction = TextDirection::RightToLeft;
  EXPECT_EQ(visual_chars(*fonts().layout_job(rtl)),
            (std::vector<std::size_t>{6, 7, 5, 4, 3, 2, 1, 0}));
  LayoutJob auto_dir = rtl;
  auto_dir.direction = TextDirection::Auto;  // the first strong letter is Arabic
  EXPECT_EQ(visual_chars(*fonts().layout_job(auto_dir)), visual_chars(*fonts().layout_job(rtl)));
}

TEST(Fonts, CursorMovesByGrapheme) {
  // e + combining acute, a family emoji (four people joined by ZWJ), a flag, then "x".
  const std::string text = "e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F1EB\U0001F1F7x";
  base::Arc<Galley> g = lay(text);
  EXPECT_EQ(g->num_chars, 10u);
  EXPECT_EQ(g->grapheme_starts, (std::vector<std::size_t>{0, 2, 7, 9, 10}));
  std::vector<std::size_t> forward;
  for (std::size_t ci = 0; ci < g->num_chars; ci = g->next_cursor(ci)) forward.push_back(ci);
  EXPECT_EQ(forward, (std::vector<std::size_t>{0, 2, 7, 9}));
  EXPECT_EQ(g->prev_cursor(10), 9u);
  EXPECT_EQ(g->prev_cursor(9), 7u);
  EXPECT_EQ(g->prev_cursor(5), 2u);
  EXPECT_EQ(g->prev_cursor(0), 0u);
  EXPECT_EQ(g->snap(4), 2u);
  EXPECT_EQ(g->snap(1), 0u);
  EXPECT_EQ(g->snap(99), 10u);
  EXPECT_EQ(g->next_cursor(99), 10u);
  // Hit testing lands on cluster starts only.
  for (float x = -5; x < g->size().x + 5; x += 0.5f) {
    std::size_t ci = g->char_from_pos({x, 5});
    EXPECT_EQ(g->snap(ci), ci) << x;
  }
}

// ASCII takes shortcuts past ICU for clusters and bidi levels; ICU must agree with them.
TEST(Fonts, AsciiShortcutsAgreeWithIcu) {
  const std::string alphabet = "ab 1.-,!?()\t\n\r\x01\x7f%#\"'";
  std::mt19937 rng(27);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> chars(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  ASSERT_TRUE(U_SUCCESS(status));
  for (int round = 0; round < 300; ++round) {
    std::string text;
    std::size_t n = rng() % 24;
    for (std::size_t i = 0; i < n; ++i) text += alphabet[rng() % alphabet.size()];
    SCOPED_TRACE(::testing::PrintToString(text));
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    chars->setText(ut, status);
    std::vector<std::size_t> expected;
    for (int32_t b = chars->first(); b != icu::BreakIterator::DONE; b = chars->next()) {
      expected.push_back(static_cast<std::size_t>(b));
    }
    utext_close(ut);
    if (expected.empty()) expected.push_back(0);
    base::Arc<Galley> g = lay(text, 1e9f);
    EXPECT_EQ(g->grapheme_starts, expected);
    // Levels: ICU gives every char level 0 in an automatic paragraph of ASCII.
    if (!text.empty()) {
      UBiDi* para = ubidi_openSized(static_cast<int32_t>(text.size()), 0, &status);
      std::u16string u16(text.begin(), text.end());
      ubidi_setPara(para, reinterpret_cast<const UChar*>(u16.data()),
                    static_cast<int32_t>(u16.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
      const UBiDiLevel* levels = ubidi_getLevels(para, &status);
      for (std::size_t i = 0; i < text.size(); ++i) EXPECT_EQ(levels[i], 0) << i;
      ubidi_close(para);
    }
    for (const Row& row : g->rows) {
      for (std::size_t i = 1; i < row.glyphs.size(); ++i) {
        EXPECT_LT(row.glyphs[i - 1].char_index, row.glyphs[i].char_index);
        EXPECT_FALSE(row.glyphs[i].rtl);
      }
    }
  }
}

TEST(Fonts, CachesByJob) {
  base::Arc<Galley> a = lay("cached");
  EXPECT_TRUE(ptr_eq(a, lay("cached")));
  LayoutJob other =
      LayoutJob::simple("cached", kFont, Color32::RED, std::numeric_limits<float>::infinity());
  EXPECT_FALSE(ptr_eq(a, fonts().layout_job(other)));
}

TEST(Fonts, HostileInput) {
  for (float size : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
    LayoutJob job = LayoutJob::simple("x", {size, FontFamily::proportional()}, Color32::BLACK,
                                      std::numeric_limits<float>::infinity());
    EXPECT_EQ(fonts().layout_job(job)->rows.size(), 1u);
  }
  LayoutJob bad = LayoutJob::simple("abc", kFont, Color32::BLACK, 100);
  bad.sections = {
      {0, 2, 99, {}}, {0, 7, 1, {}}, {std::numeric_limits<float>::quiet_NaN(), 0, 1, {}}};
  EXPECT_EQ(fonts().layout_job(bad)->num_chars, 3u);
  std::string invalid =
      "a\xff\xfe"
      "b";
  EXPECT_EQ(lay(invalid)->rows[0].glyphs.size(), 4u);
  std::string big(1'000'000, 'x');
  for (std::size_t i = 7; i < big.size(); i += 8) big[i] = ' ';
  base::Arc<Galley> g = lay(big, 800);
  EXPECT_GT(g->rows.size(), 1000u);
  EXPECT_EQ(g->num_chars, 1'000'000u);
}

TEST(Text, GalleyCacheIsBoundedByBytesLeastRecentlyUsedFirst) {
  FontDefinitions defs;
  defs.font_data["sans"] = FontDefinitions::from_file(kSans);
  defs.families["proportional"] = {"sans"};
  defs.system_fallback = false;
  Fonts f(defs);
  auto job = [](int i) {
    return LayoutJob::simple(std::string(20'000, static_cast<char>('a' + i)), kFont, Color32::BLACK,
                             std::numeric_limits<float>::infinity());
  };
  base::Arc<Galley> keep = f.layout_job(job(0));
  const std::size_t one = f.cache_bytes();
  ASSERT_GT(one, 20'000u * sizeof(Glyph));
  const std::size_t cap = one * 3 + one / 2;  // room for three
  f.set_cache_capacity(cap);
  for (int i = 1; i < 10; ++i) {
    f.begin_frame();
    EXPECT_TRUE(ptr_eq(f.layout_job(job(0)), keep));  // used every frame: never evicted
    f.layout_job(job(i));
    EXPECT_LE(f.cache_bytes(), cap);
  }
  EXPECT_EQ(f.cache_size(), 3u);
  // A galley larger than the capacity stays alone until the next one comes.
  f.set_cache_capacity(one / 2);
  EXPECT_EQ(f.cache_size(), 1u);
  EXPECT_LE(f.cache_bytes(), one + one / 2);
}

}  // namespace
}  // namespace vexil::ui
