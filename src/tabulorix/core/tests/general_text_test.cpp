#include "tabulorix/core/general_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tabulorix::core {
namespace {

TEST(GeneralTextTest, NumberToGeneralText) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    const char* want;
  };
  const Case cases[] = {
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {-2.0 / 3, "-0.666666666666667"},
      {100, "100"},
      {-5.5, "-5.5"},
      {1e14, "100000000000000"},
      {999999999999999.4, "999999999999999"},
      {999999999999999.6, "1E+15"},  // rounds up to 16 digits before the point
      {1e15, "1E+15"},
      {123456789012345678.0, "1.23456789012346E+17"},
      {1.5e20, "1.5E+20"},
      {1e100, "1E+100"},
      {1e-9, "0.000000001"},
      {1e-10, "1E-10"},
      {0.000001234, "0.000001234"},
      {1.23456789012345e-6, "1.23456789012345E-06"},
      {1.23456789012e-9, "1.23456789012E-09"},  // fixed form would need 20 decimals
      {1.2345678901e-9, "0.0000000012345678901"},
      {-1e-300, "-1E-300"},
      {5e-324, "4.94065645841247E-324"},
      {0.0, "0"},
      {-0.0, "0"},
      {inf, "0"},
      {-inf, "0"},
      {std::nan(""), "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(number_to_general_text(c.x), c.want) << c.x;
}

TEST(GeneralTextTest, ExponentTextAndTrim) {
  EXPECT_EQ(number_to_exponent_text(-1234.5, 15), "-1.2345E+03");
  EXPECT_EQ(number_to_exponent_text(1234.5, 2), "1.2E+03");
  EXPECT_EQ(number_to_exponent_text(9.99, 0), "1E+01");
  struct Case {
    const char* in;
    const char* want;
  };
  for (const Case& c : {Case{"12.500", "12.5"}, Case{"12.000", "12"}, Case{"-0.000", "0"},
                        Case{"1200", "1200"}, Case{"-0", "-0"}}) {
    EXPECT_EQ(trim_decimal_zeros(c.in), c.want) << c.in;
  }
}

TEST(GeneralTextTest, RoundTo15Digits) {
  EXPECT_EQ(round_to_15_digits(0.1 + 0.2), 0.3);
  EXPECT_EQ(round_to_15_digits(1 + 1e-15), 1.0);
  EXPECT_EQ(round_to_15_digits(123456789012345678.0), 123456789012346000.0);
  EXPECT_EQ(round_to_15_digits(-0.0), 0.0);
  EXPECT_TRUE(std::signbit(round_to_15_digits(-0.0)));
  EXPECT_TRUE(std::isnan(round_to_15_digits(std::nan(""))));
  EXPECT_EQ(round_to_15_digits(-std::numeric_limits<double>::infinity()),
            -std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace tabulorix::core
