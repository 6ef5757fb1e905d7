// The row-height pass counts wrapped lines with ASCII fast paths and a cache of word widths; the
// plain count below decodes every character and measures every word. Generated texts mix ASCII,
// white space of every kind (tabs, line breaks, CR LF, no-break and ideographic spaces), accented,
// CJK, Arabic and zero-width characters, broken UTF-8 and words longer than the cell, at random
// widths, sizes and weights: both counts, and both width estimates, must agree exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <string_view>

#include "base/unicode.h"
#include "base/utf8.h"
#include "tabulorix/display/text_width.h"
#include "tabulorix/engine/commit_passes.h"

namespace tabulorix::engine {
namespace {

using display::estimate_text_width;
using display::text_width_factors;
using display::width_from_factors;

std::uint32_t plain_line_count(std::string_view text, float available, float font_size, bool bold) {
  const double w = available;
  const double space = estimate_text_width(" ", font_size, bold);
  std::uint64_t total = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t lf = text.find('\n', start);
    std::string_view para =
        text.substr(start, lf == std::string_view::npos ? text.npos : lf - start);
    if (lf != std::string_view::npos && !para.empty() && para.back() == '\r') para.remove_suffix(1);
    std::uint64_t lines = 1;
    double c = 0;
    std::size_t i = 0;
    while (i < para.size()) {
      std::size_t word_start = i;
      std::size_t word_end = i;
      while (i < para.size()) {
        std::size_t at = i;
        if (base::is_white_space(base::utf8_next(para, i))) {
          word_end = at;
          break;
        }
        word_end = i;
      }
      if (word_end == word_start) continue;
      const double x =
          estimate_text_width(para.substr(word_start, word_end - word_start), font_size, bold);
      if (x <= w) {
        const double a = c > 0 ? space : 0;
        if (c + a + x > w) {
          ++lines;
          c = x;
        } else {
          c = c + a + x;
        }
      } else {
        const double k = std::ceil(x / w);
        if (c > 0) ++lines;
        lines += std::uint64_t(k) - 1;
        c = x - (k - 1) * w;
      }
    }
    total += lines;
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return std::uint32_t(std::min<std::uint64_t>(std::max<std::uint64_t>(total, 1), UINT32_MAX));
}

// Every character measured on its own, summed in order.
float plain_width(std::string_view text, float font_size, bool bold) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    base::utf8_next(text, i);
    sum += text_width_factors(text.substr(at, i - at));
  }
  return width_from_factors(sum, font_size, bold);
}

std::string generated_text(std::mt19937& rng) {
  static const char* const kPieces[] = {"a",
                                        "word",
                                        "Mmm",
                                        "il",
                                        "W",
                                        "7",
                                        ".",
                                        "(x)",
                                        " ",
                                        "  ",
                                        "\t",
                                        "\n",
                                        "\r\n",
                                        "\r",
                                        "\v",
                                        "\xC2\xA0" /* no-break space */,
                                        "\xE3\x80\x80" /* ideographic space */,
                                        "\xC3\xA9t\xC3\xA9" /* été */,
                                        "\xE4\xB8\xAD\xE6\x96\x87" /* CJK */,
                                        "\xD8\xB9\xD8\xB1\xD8\xA8" /* Arabic */,
                                        "\xE2\x80\x8B" /* zero width */,
                                        "\xEF\xB7\xBD" /* a wide ligature */,
                                        "\xFF" /* not UTF-8 */,
                                        "\xE4\xB8" /* cut short */,
                                        "supercalifragilisticexpialidocious"};
  std::string out;
  const std::size_t n = rng() % 40;
  for (std::size_t i = 0; i < n; ++i) out += kPieces[rng() % std::size(kPieces)];
  return out;
}

TEST(WrappedLines, FastCountEqualsPlainCount) {
  std::mt19937 rng(11);
  WordWidthCache widths;
  for (int i = 0; i < 20000; ++i) {
    const std::string text = generated_text(rng);
    const float available = 1.0f + float(rng() % 300);
    const float size = 6.0f + float(rng() % 30) / 2.0f;
    const bool bold = rng() % 2 == 0;
    const std::uint32_t plain = plain_line_count(text, available, size, bold);
    ASSERT_EQ(wrapped_line_count(text, available, size, bold), plain) << i;
    ASSERT_EQ(wrapped_line_count(text, available, size, bold, &widths), plain) << i;
    ASSERT_EQ(estimate_text_width(text, size, bold), plain_width(text, size, bold)) << i;
  }
  EXPECT_FALSE(widths.factors.empty());
  EXPECT_LE(widths.factors.size(), WordWidthCache::kMaxWords);
}

}  // namespace
}  // namespace tabulorix::engine
