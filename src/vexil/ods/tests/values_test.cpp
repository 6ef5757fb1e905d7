#include "vexil/ods/values.h"

#include <gtest/gtest.h>

namespace vexil::ods {
namespace {

OdsCell cell(OdsValueType type, std::optional<std::string> value, std::string text = {},
             std::uint64_t paragraphs = 0, bool formula = false) {
  OdsCell c;
  c.value_type = type;
  c.value = std::move(value);
  c.text = std::move(text);
  c.paragraphs = paragraphs;
  if (formula) c.formula = "of:=1";
  return c;
}

TEST(OdsValues, ByValueType) {
  using T = OdsValueType;
  using V = std::optional<OdsValue>;
  struct Case {
    OdsCell cell;
    V expected;
  } cases[] = {
      {cell(T::Float, " 1.5e3 "), 1500.0},
      {cell(T::Float, "1,5"), std::nullopt},
      {cell(T::Float, "0x10"), std::nullopt},
      {cell(T::Float, "inf"), std::nullopt},
      {cell(T::Float, "-.5"), -0.5},
      {cell(T::Float, std::nullopt), std::nullopt},
      {cell(T::Percentage, "0.125"), 0.125},
      {cell(T::Currency, "+3."), 3.0},
      {cell(T::Date, "2000-02-29"), 36585.0},
      {cell(T::Date, "2024-02-30"), std::nullopt},
      {cell(T::Time, "PT36H"), 1.5},
      {cell(T::Boolean, "TRUE"), std::nullopt},
      {cell(T::Boolean, "1"), true},
      {cell(T::Boolean, "false"), false},
      {cell(T::String, "x", "y", 1), std::string("x")},
      {cell(T::String, std::nullopt, "", 1), std::string()},
      {cell(T::String, std::nullopt, "", 0, true), std::nullopt},
      {cell(T::String, std::nullopt, "", 0), std::string()},
      {cell(T::Void, std::nullopt, "", 0, true), std::nullopt},
      {cell(T::Void, std::nullopt), OdsEmpty{}},
      {cell(T::Error, "0"), std::nullopt},
      {cell(T::None, std::nullopt, "abc", 1), std::string("abc")},
      {cell(T::None, std::nullopt, "abc", 1, true), std::nullopt},
      {cell(T::None, std::nullopt), OdsEmpty{}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ods_cell_value(cases[i].cell), cases[i].expected) << i;
}

TEST(OdsValues, Dates) {
  using Tag = DateParse::Tag;
  struct Case {
    const char* text;
    Tag tag;
    double serial;
  } cases[] = {
      {"1900-01-01", Tag::DateOnly, 1},
      {"1900-02-28", Tag::DateOnly, 59},
      {"1900-03-01", Tag::DateOnly, 61},
      {"2000-02-29", Tag::DateOnly, 36585},
      {"2023-06-15T12:00:00", Tag::DateTime, 45092.5},
      {"2023-06-15T23:59:59.999", Tag::DateTime, 45092 + 86399.999 / 86400},
      {"1899-12-31", Tag::Invalid, 0},
      {"2024-02-30", Tag::Invalid, 0},
      {"2023-06-15T12:00:00Z", Tag::Invalid, 0},
      {"2023-06-15T12:00", Tag::Invalid, 0},
      {"2023-06-15T12:00:5", Tag::Invalid, 0},
      {"2023-06-15T24:00:00", Tag::Invalid, 0},
      {"2023-6-15", Tag::Invalid, 0},
  };
  for (const Case& c : cases) {
    const DateParse d = ods_parse_date_value(c.text);
    EXPECT_EQ(d.tag, c.tag) << c.text;
    if (c.tag != Tag::Invalid) {
      EXPECT_DOUBLE_EQ(d.serial, c.serial) << c.text;
    }
  }
}

TEST(OdsValues, Durations) {
  struct Case {
    const char* text;
    std::optional<double> days;
  } cases[] = {
      {"PT12H30M00S", 12.5 / 24}, {"-PT6H", -0.25},        {"P2D", 2.0},
      {"P1DT12H", 1.5},           {"PT0.5S", 0.5 / 86400}, {"PT", std::nullopt},
      {"P", std::nullopt},        {"P1DT", std::nullopt},  {"PT1H30", std::nullopt},
      {"PT1.5H", std::nullopt},   {"P1Y", std::nullopt},   {"P9999999D", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto d = ods_parse_duration(c.text);
    ASSERT_EQ(d.has_value(), c.days.has_value()) << c.text;
    if (d) {
      EXPECT_DOUBLE_EQ(*d, *c.days) << c.text;
    }
  }
  EXPECT_EQ(parse_plain_decimal("1."), std::nullopt);
  EXPECT_EQ(parse_plain_decimal("12.25"), 12.25);
}

}  // namespace
}  // namespace vexil::ods
