// Fifteen-digit arithmetic, rounding to decimals, width-limited General text and digit placement.
#include "tabulorix/numfmt/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tabulorix/core/general_text.h"

namespace tabulorix::numfmt {
namespace {

std::string digit_text(const DecimalDigits& d) {
  std::string s;
  for (std::uint8_t v : d.d) s.push_back(char('0' + v));
  return s + "e" + std::to_string(d.exponent);
}

TEST(SignificantDigits, Table) {
  struct C {
    double x;
    const char* expected;
  };
  const C cases[] = {
      {0.1 + 0.2, "300000000000000e-1"},
      {2.0 / 3.0, "666666666666667e-1"},
      {999999999999999.5, "999999999999999e14"},  // exact tie: cut toward zero
      {1000000000000005.0, "100000000000000e15"},  // exact ties above and below 1e15
      {10000000000000050.0, "100000000000000e16"},
      {12345678901234.75, "123456789012347e13"},
      {std::nextafter(12345678901234.75, 1e300), "123456789012348e13"},  // not a tie: nearest
      {9.999999999999998, "100000000000000e1"},   // carry through all fifteen digits
      {1.0000000000000049, "100000000000000e0"},
      {5e-324, "494065645841247e-324"},
      {0, "000000000000000e0"},
      {-1, "000000000000000e0"},
      {std::numeric_limits<double>::infinity(), "000000000000000e0"},
  };
  for (const C& c : cases) EXPECT_EQ(digit_text(significant_digits(c.x)), c.expected) << c.x;
}

// Two roundings to fifteen digits exist on purpose: the value text rounds an exact tie to nearest
// (upward here), the display digits cut it. Keep them apart.
TEST(SignificantDigits, TieDiffersFromValueText) {
  EXPECT_EQ(core::number_to_general_text(999999999999999.5), "1E+15");
  EXPECT_EQ(digit_text(significant_digits(999999999999999.5)), "999999999999999e14");
}

TEST(RoundToDecimals, Table) {
  struct C {
    double x;
    unsigned decimals;
    const char* integer;
    const char* fraction;
  };
  const C cases[] = {
      {0.6, 0, "1", ""},      {0.06, 1, "", "1"},        {0.04, 1, "", "0"},
      {2.5, 0, "3", ""},      {123.456, 2, "123", "46"}, {99.96, 1, "100", "0"},
      {0.0005, 3, "", "001"}, {0, 2, "", "00"},          {1e20, 0, "100000000000000000000", ""},
  };
  for (const C& c : cases) {
    std::string integer, fraction;
    fixed_point_digits(c.x, c.decimals, integer, fraction);
    EXPECT_EQ(integer, c.integer) << c.x;
    EXPECT_EQ(fraction, c.fraction) << c.x;
  }
  std::string integer, fraction;
  fixed_point_digits(1.5, 500, integer, fraction);
  EXPECT_EQ(integer, "1");
  ASSERT_EQ(fraction.size(), 500u);
  EXPECT_EQ(fraction.find_first_not_of('0', 1), std::string::npos);
}

TEST(FormatGeneralNumber, Table) {
  struct C {
    double x;
    unsigned width;
    const char* expected;  // nullptr: nothing fits
  };
  const C cases[] = {
      {1234567890123, 11, "1.23457E+12"},
      {12345678901, 11, "12345678901"},
      {-12345678901, 11, "-1.2346E+10"},
      {0.0001234, 11, "0.0001234"},
      {0.00001234, 11, "1.234E-05"},
      {1.0 / 3.0, 11, "0.333333333"},
      {2.0 / 3.0, 11, "0.666666667"},
      {1e100, 11, "1E+100"},
      {123456789012, 11, "1.23457E+11"},
      {0, 11, "0"},
      {-0.0, 11, "0"},
      {123.456, 5, "123.5"},
      {0.0001234, 5, "1E-04"},
      {0.0001, 3, nullptr},
      {0, 0, nullptr},
      {std::nan(""), 11, nullptr},
      {-std::numeric_limits<double>::infinity(), 11, nullptr},
  };
  for (const C& c : cases) {
    const auto r = format_general_number(c.x, c.width);
    if (c.expected == nullptr)
      EXPECT_FALSE(r) << c.x;
    else
      EXPECT_EQ(r.value_or("<none>"), c.expected) << c.x;
  }
}

TEST(PlainDecimalText, Table) {
  EXPECT_EQ(plain_decimal_text(1e20), "100000000000000000000");
  EXPECT_EQ(plain_decimal_text(1.5e-20), "0.000000000000000000015");
  EXPECT_EQ(plain_decimal_text(0.5), "0.5");
  EXPECT_EQ(plain_decimal_text(-2.5e-11), "-0.000000000025");
  EXPECT_EQ(plain_decimal_text(5e-324), "0." + std::string(323, '0') + "494065645841247");
}

TEST(PlaceIntegerDigits, Table) {
  struct C {
    const char* placeholders;
    bool grouping;
    const char* digits;
    bool force_zero;
    const char* expected;
  };
  const C cases[] = {
      {"###0", true, "1234567", false, "1,234,567"},
      {"###0", true, "", false, "0"},
      {"####", true, "", false, ""},
      {"####", true, "", true, "0"},
      {"???0", true, "5", false, "    5"},
      {"0000", true, "5", false, "0,005"},
      {"000", false, "5", false, "005"},
      {"???", false, "5", false, "  5"},
      {"#", false, "123", false, "123"},
  };
  for (const C& c : cases) {
    std::vector<FormatToken> tokens;
    std::vector<std::uint32_t> positions;
    for (const char* p = c.placeholders; *p; ++p) {
      positions.push_back(std::uint32_t(tokens.size()));
      tokens.push_back(FormatToken::digit(*p));
    }
    ScratchText out;
    std::vector<TextSpan> spans(tokens.size());
    place_integer_digits(tokens, positions, c.digits, c.grouping, c.force_zero, out, spans);
    std::string assembled;
    for (const TextSpan& s : spans) assembled += out.slice(s.start, s.end);
    EXPECT_EQ(assembled, c.expected) << c.placeholders << " " << c.digits;
  }
}

}  // namespace
}  // namespace tabulorix::numfmt
