#include "vexil/chart_xml/number_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string_view>

namespace vexil::chart_xml {
namespace {

template <typename T>
struct Case {
  std::string_view text;
  std::optional<T> expected;
};

TEST(NumberForms, Decimal) {
  const Case<double> cases[] = {{" 2.5 ", 2.5}, {"+3", 3},     {"-1e2", -100}, {"abc", {}},
                                {"inf", {}},    {"1e400", {}}, {"", {}},       {"1.", 1}};
  for (const auto& c : cases) EXPECT_EQ(parse_decimal_form(c.text), c.expected) << c.text;
}

TEST(NumberForms, IntegerOrDecimal) {
  const Case<std::int64_t> cases[] = {{"1.9", 1},
                                      {"-1.9", -1},
                                      {"1e30", 9'000'000'000'000'000'000},
                                      {" +7 ", 7},
                                      {"+-7", {}},
                                      {"x", {}},
                                      {"-9223372036854775808", INT64_MIN},
                                      {"9.5e18", 9'000'000'000'000'000'000}};
  for (const auto& c : cases) EXPECT_EQ(parse_integer_or_decimal(c.text), c.expected) << c.text;
}

TEST(NumberForms, PercentOrThousandths) {
  const Case<double> cases[] = {{"50%", 0.5}, {"50000", 0.5}, {" 25 % ", 0.25}, {"x%", 0}, {"", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(parse_percent_or_thousandths(c.text), *c.expected) << c.text;
}

TEST(NumberForms, RawDecimal) {
  EXPECT_EQ(parse_raw_decimal("7"), 7);
  EXPECT_EQ(parse_raw_decimal(" 7"), std::nullopt);
  EXPECT_TRUE(std::isinf(*parse_raw_decimal("1e400")));
  EXPECT_TRUE(std::isinf(*parse_raw_decimal("-INFINITY")));
  EXPECT_TRUE(std::isnan(*parse_raw_decimal("NaN")));
  EXPECT_EQ(parse_raw_decimal("1e-400"), 0.0);
}

TEST(NumberForms, Count) {
  const Case<std::uint32_t> cases[] = {
      {"-5", 0}, {"2.9", 2}, {"1e12", 4294967295U}, {"x", {}}, {" 3 ", 3}};
  for (const auto& c : cases) EXPECT_EQ(parse_count(c.text), c.expected) << c.text;
}

TEST(NumberForms, StrictUnsigned) {
  const Case<std::uint32_t> cases[] = {{"0", 0}, {"+12", 12},        {" 1", {}}, {"-1", {}},
                                       {"", {}}, {"4294967296", {}}, {"1.0", {}}};
  for (const auto& c : cases) EXPECT_EQ(parse_strict_u32(c.text), c.expected) << c.text;
  EXPECT_EQ(parse_strict_u16("65535"), 65535);
  EXPECT_EQ(parse_strict_u16("65536"), std::nullopt);
}

}  // namespace
}  // namespace vexil::chart_xml
