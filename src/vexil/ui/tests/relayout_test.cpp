// Laying out an edited text from its previous galley must give exactly the galley a fresh
// layout gives. Random edits over texts of every kind of boundary (paragraphs joined and split,
// soft wraps, the empty text, multi-byte and right-to-left characters, clusters), through
// layouters that split sections differently, at several widths, alignments and row limits.

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "vexil/ui/testing/frame_driver.h"
#include "vexil/ui/text.h"

namespace vexil::ui {
namespace {

// The harness's fonts (no system fallback, so both instances pick alike) and a CJK face, so runs
// also split where the font changes.
FontDefinitions test_fonts() {
  FontDefinitions defs = ui_testing::dejavu_sans_fonts();
  defs.font_data["cjk"] =
      FontDefinitions::from_file("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf");
  defs.families["proportional"].push_back("cjk");
  return defs;
}

const char* const kPieces[] = {"a",      "word",    "office", " ",   "  ",    "\n", "\n\n",
                               "é",      "e\u0301", "漢字",   "لا",  "مرحبا", "😀",  "👍🏽",
                               "🇫🇷",     "-",       "(",      "1",   "2.5",   "\t", "=SUM(",
                               "A1:B2)", "x",       "\r\n",   "\xff"};

enum class Sections { One, FixedStep, Tokens };

LayoutJob make_job(const std::string& text, Sections kind, float wrap, std::size_t max_rows,
                   Align halign, bool align_start, TextDirection dir) {
  LayoutJob job;
  job.text = text;
  job.wrap.max_width = wrap;
  job.wrap.max_rows = max_rows;
  job.halign = halign;
  job.align_start = align_start;
  job.direction = dir;
  auto add = [&](std::size_t a, std::size_t b, int kind_of) {
    TextFormat f;
    f.font_id = {kind_of == 3 ? 18.0f : 14.0f, FontFamily::proportional()};
    f.color = kind_of % 2 ? Color32::from_rgb(0, 0, 200) : Color32::BLACK;
    if (kind_of == 2) f.underline = {1.0f, Color32::BLACK};
    job.sections.push_back({a == 0 ? 3.0f : 0.0f, a, b, f});
  };
  if (kind == Sections::One) {
    add(0, text.size(), 0);
  } else if (kind == Sections::FixedStep) {
    // Chunks of about five bytes, cut at character boundaries (as a layouter colouring spans
    // by position would).
    std::size_t a = 0, n = 0;
    while (a < text.size()) {
      std::size_t b = std::min(a + 5, text.size());
      while (b < text.size() && !base::utf8_is_boundary(text, b)) ++b;
      add(a, b, static_cast<int>(n++ % 4));
      a = b;
    }
    if (text.empty()) add(0, 0, 0);
  } else {
    // Tokens: runs of letters, of digits, of spaces, single other characters.
    auto kind_of = [](unsigned char c) {
      if (c >= '0' && c <= '9') return 1;
      if (c == ' ' || c == '\t' || c == '\n') return 2;
      if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return 0;
      return c >= 0x80 ? 3 : 4;
    };
    std::size_t a = 0;
    while (a < text.size()) {
      const int k = kind_of(static_cast<unsigned char>(text[a]));
      std::size_t b = a + 1;
      if (k != 4) {
        while (b < text.size() && kind_of(static_cast<unsigned char>(text[b])) == k) ++b;
      }
      while (b < text.size() && !base::utf8_is_boundary(text, b)) ++b;
      add(a, b, k);
      a = b;
    }
  }
  return job;
}

void expect_same(const Galley& inc, const Galley& full, const std::string& where) {
  ASSERT_EQ(inc.text, full.text) << where;
  ASSERT_EQ(inc.num_chars, full.num_chars) << where;
  ASSERT_EQ(inc.elided, full.elided) << where;
  ASSERT_EQ(inc.rect, full.rect) << where;
  ASSERT_EQ(inc.mesh_bounds, full.mesh_bounds) << where;
  ASSERT_EQ(inc.grapheme_starts, full.grapheme_starts) << where;
  ASSERT_EQ(inc.decorations.size(), full.decorations.size()) << where;
  for (std::size_t i = 0; i < inc.decorations.size(); ++i)
    ASSERT_TRUE(inc.decorations[i] == full.decorations[i]) << where;
  ASSERT_EQ(inc.rows.size(), full.rows.size()) << where;
  for (std::size_t r = 0; r < inc.rows.size(); ++r) {
    const Row& a = inc.rows[r];
    const Row& b = full.rows[r];
    ASSERT_EQ(a.rect, b.rect) << where << " row " << r;
    ASSERT_EQ(a.char_start, b.char_start) << where << " row " << r;
    ASSERT_EQ(a.char_end, b.char_end) << where << " row " << r;
    ASSERT_EQ(a.ends_with_newline, b.ends_with_newline) << where << " row " << r;
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << where << " row " << r;
    for (std::size_t k = 0; k < a.glyphs.size(); ++k)
      ASSERT_TRUE(a.glyphs[k] == b.glyphs[k]) << where << " row " << r << " glyph " << k;
  }
}

// A byte offset at a character boundary, uniformly among them.
std::size_t random_boundary(const std::string& text, std::mt19937& rng) {
  std::vector<std::size_t> at{0};
  for (std::size_t i = 0; i < text.size();) {
    base::utf8_next(text, i);
    at.push_back(i);
  }
  return at[std::uniform_int_distribution<std::size_t>(0, at.size() - 1)(rng)];
}

TEST(Relayout, EqualsAFreshLayoutOverRandomEdits) {
  Fonts incremental(test_fonts());
  Fonts fresh(test_fonts());
  const float widths[] = {std::numeric_limits<float>::infinity(), 0.0f, 37.0f, 120.0f, 300.0f};
  std::size_t steps = 0, sections = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) {
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    const Sections kind = static_cast<Sections>(seed % 3);
    float wrap = widths[pick(std::size(widths))];
    const std::size_t max_rows = seed % 7 == 0 ? 3 : std::numeric_limits<std::size_t>::max();
    const Align halign = seed % 5 == 0 ? Align::Center : Align::Min;
    const bool align_start = seed % 6 == 0;
    const TextDirection dir = seed % 11 == 0 ? TextDirection::RightToLeft : TextDirection::Auto;
    std::string text;
    base::Arc<Galley> prev;
    for (int step = 0; step < 80; ++step) {
      const std::size_t what = pick(10);
      if (what <= 4 || text.empty()) {  // type or paste at a random place, often at the end
        std::string piece = kPieces[pick(std::size(kPieces))];
        if (pick(4) == 0) piece += kPieces[pick(std::size(kPieces))];
        std::size_t at = what <= 1 ? text.size() : random_boundary(text, rng);
        text.insert(at, piece);
      } else if (what <= 7) {  // delete a range
        std::size_t a = random_boundary(text, rng), b = random_boundary(text, rng);
        if (a > b) std::swap(a, b);
        if (b - a > 40) b = a + 40;
        while (b < text.size() && !base::utf8_is_boundary(text, b)) ++b;
        text.erase(a, b - a);
      } else if (what == 8) {  // clear, or change the width
        if (pick(3) == 0) {
          text.clear();
        } else {
          wrap = widths[pick(std::size(widths))];
        }
      } else {  // retype a character in place
        std::size_t at = random_boundary(text, rng);
        std::size_t end = at;
        if (end < text.size()) base::utf8_next(text, end);
        text.replace(at, end - at, kPieces[pick(std::size(kPieces))]);
      }
      if (text.size() > 600) text.erase(0, 200);
      while (!text.empty() && !base::utf8_is_boundary(text, 0)) text.erase(0, 1);
      LayoutJob job = make_job(text, kind, wrap, max_rows, halign, align_start, dir);
      base::Arc<Galley> inc = incremental.relayout_job(job, prev);
      base::Arc<Galley> full = fresh.layout_job(job);
      expect_same(*inc, *full, "seed " + std::to_string(seed) + " step " + std::to_string(step));
      if (HasFatalFailure()) return;
      prev = inc;
      ++steps;
      sections += job.sections.size();
    }
  }
  // The incremental path was taken (a layouter cutting sections by position, or one section,
  // changes every section after an edit, so many are shaped again).
  EXPECT_LT(incremental.num_shaped_sections(), fresh.num_shaped_sections()) << steps;
  EXPECT_GT(sections, 10000u);
}

// Small edits anywhere in long wrapped texts: the rows after the edit come from the earlier
// version once wrapping meets its state again.
TEST(Relayout, EqualsAFreshLayoutWhileTypingInLongTexts) {
  Fonts incremental(test_fonts());
  Fonts fresh(test_fonts());
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 rng(seed * 7919u);
    auto pick = [&](std::size_t n) {
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    const float wrap = seed % 3 == 0 ? 90.0f : seed % 3 == 1 ? 200.0f : 450.0f;
    const Sections kind = seed % 4 == 0 ? Sections::FixedStep : Sections::Tokens;
    const std::size_t max_rows = seed % 8 == 0 ? 6 : std::numeric_limits<std::size_t>::max();
    std::string text;
    while (text.size() < 700) text += kPieces[pick(std::size(kPieces) - 1)];  // no bad byte
    base::Arc<Galley> prev;
    for (int step = 0; step < 60; ++step) {
      const std::size_t at = random_boundary(text, rng);
      if (pick(3) == 0 && at < text.size()) {
        std::size_t end = at;
        for (std::size_t n = 1 + pick(3); n > 0 && end < text.size(); --n)
          base::utf8_next(text, end);
        text.erase(at, end - at);
      } else {
        text.insert(at, pick(4) == 0 ? kPieces[pick(std::size(kPieces))] : "x");
      }
      LayoutJob job = make_job(text, kind, wrap, max_rows, Align::Min, false, TextDirection::Auto);
      base::Arc<Galley> inc = incremental.relayout_job(job, prev);
      base::Arc<Galley> full = fresh.layout_job(job);
      expect_same(*inc, *full, "seed " + std::to_string(seed) + " step " + std::to_string(step));
      if (HasFatalFailure()) return;
      prev = inc;
    }
  }
  EXPECT_LT(incremental.num_shaped_sections() * 4, fresh.num_shaped_sections());
}

// A long one-paragraph text typed into at its end, its middle and its start: only the sections
// around the edit are shaped again (those within five characters of it, which the shaper reads
// as context).
TEST(Relayout, ShapesOnlyTheChangedSections) {
  Fonts fonts(test_fonts());
  std::string text;
  while (text.size() < 4000) text += "=SUM(A1:B2)+ ";
  auto job_of = [](const std::string& t) {
    return make_job(t, Sections::Tokens, 600.0f, std::numeric_limits<std::size_t>::max(),
                    Align::Min, false, TextDirection::Auto);
  };
  base::Arc<Galley> g = fonts.relayout_job(job_of(text), {});
  const std::size_t all = fonts.num_shaped_sections();
  for (std::size_t at : {text.size(), text.size() / 2, std::size_t{0}}) {
    text.insert(at, "Q");
    const std::size_t before = fonts.num_shaped_sections();
    g = fonts.relayout_job(job_of(text), g);
    EXPECT_LE(fonts.num_shaped_sections() - before, 12u) << at;
  }
  EXPECT_GT(all, 1000u);
}

}  // namespace
}  // namespace vexil::ui
