#include "base/decimal.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/saturating.h"

namespace {

using base::DecimalError;

TEST(Decimal, ParseAcceptsDecimalsAndRefusesLibraryQuirks) {
  struct Case {
    const char* text;
    double value;
    bool ok;
    DecimalError err;
  };
  const Case cases[] = {
      {"1.5", 1.5, true, {}},          {"-2e3", -2000, true, {}},
      {".5", 0.5, true, {}},           {"5.", 5, true, {}},
      {"1e+2", 100, true, {}},         {"0e999999", 0, true, {}},
      {"+1", 0, false, DecimalError::Invalid},
      {"inf", 0, false, DecimalError::Invalid},
      {"nan", 0, false, DecimalError::Invalid},
      {"1e", 0, false, DecimalError::Invalid},
      {"", 0, false, DecimalError::Invalid},
      {".", 0, false, DecimalError::Invalid},
      {"1e999", 0, false, DecimalError::Overflow},
      {"1e-999", 0, false, DecimalError::Underflow},
      {"0.000001e-400", 0, false, DecimalError::Underflow},
  };
  for (const auto& c : cases) {
    auto r = base::parse_decimal(c.text);
    ASSERT_EQ(r.has_value(), c.ok) << c.text;
    if (c.ok)
      EXPECT_EQ(*r, c.value) << c.text;
    else
      EXPECT_EQ(r.error(), c.err) << c.text;
  }
}

TEST(Decimal, ShortestAndRoundedDigits) {
  EXPECT_EQ(base::format_shortest(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(base::format_shortest(1e20), "1e+20");
  auto d = base::rounded_digits(0.1 + 0.2, 15);
  EXPECT_EQ(d.view(), "3");
  EXPECT_EQ(d.exponent, -1);
  auto s = base::shortest_digits(1234.5);
  EXPECT_EQ(s.view(), "12345");
  EXPECT_EQ(s.exponent, 3);
  EXPECT_EQ(base::shortest_digits(0).view(), "0");
}

TEST(Saturating, CastsClampAndNanIsZero) {
  EXPECT_EQ(base::saturating_cast<int>(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(base::saturating_cast<int>(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(base::saturating_cast<int>(-1e300), std::numeric_limits<int>::min());
  EXPECT_EQ(base::saturating_cast<std::uint32_t>(-5.0), 0u);
  EXPECT_EQ(base::saturating_cast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(base::saturating_cast<int>(-2.9), -2);
  EXPECT_FALSE(base::accumulate_digit<std::int32_t>(214748364, 8).has_value());
  EXPECT_EQ(base::accumulate_digit<std::int32_t>(214748364, 7), 2147483647);
}

}  // namespace
