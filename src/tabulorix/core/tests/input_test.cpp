#include "tabulorix/core/input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tabulorix/core/date.h"

namespace tabulorix::core {
namespace {

constexpr std::int64_t kThisYear = 2025;  // today is pinned to 2025-06-01
constexpr double kMar15_2024 = 45366;
constexpr double kMar15_2025 = 45731;

struct NumberCase {
  const char* text;
  double number;
  const char* format;  // nullptr: no implied format
};

void expect_number(std::string_view text, bool date1904, double number, const char* format) {
  SCOPED_TRACE(std::string(text));
  TypedInput got = value_from_input_text(text, date1904, kThisYear);
  ASSERT_TRUE(got.value.is_number()) << static_cast<int>(got.value.kind());
  EXPECT_DOUBLE_EQ(got.value.as_number(), number);
  if (format) {
    EXPECT_EQ(got.format, std::optional<std::string_view>(format));
  } else {
    EXPECT_EQ(got.format, std::nullopt);
  }
}

void expect_text(std::string_view text, bool date1904 = false) {
  TypedInput got = value_from_input_text(text, date1904, kThisYear);
  ASSERT_TRUE(got.value.is_text()) << text;
  EXPECT_EQ(got.value.as_text(), text);
  EXPECT_EQ(got.format, std::nullopt) << text;
}

TEST(TypedInput, DecoratedNumbers) {
  const NumberCase cases[] = {
      {"42", 42, nullptr},
      {"-5", -5, nullptr},
      {"+ 5", 5, nullptr},
      {".5", 0.5, nullptr},
      {"5.", 5, nullptr},
      {"1,234", 1234, "#,##0"},
      {"1,234.5", 1234.5, "#,##0.00"},
      {"12,345,678", 12345678, "#,##0"},
      {"12%", 0.12, "0%"},
      {"12.5 %", 0.125, "0.00%"},
      {"1e3", 1000, "0.00E+00"},
      {"1,234.5e2", 123450, "0.00E+00"},
      {"1e-400", 0, "0.00E+00"},
      {"$5", 5, "\"$\"#,##0"},
      {"-$1,234.50", -1234.5, "\"$\"#,##0.00"},
      {"$-1,234.50", -1234.5, "\"$\"#,##0.00"},
      {"($1,234.50)", -1234.5, "\"$\"#,##0.00"},
      {"$(5.25)", -5.25, "\"$\"#,##0.00"},
      {"(1,234)", -1234, "#,##0"},
      {"(5.5%)", -0.055, "0.00%"},
      {"(12)%", -0.12, "0%"},
      {"1 1/2", 1.5, "# ?/?"},
      {"0 5/4", 1.25, "# ?/?"},
      {"-2 3/4", -2.75, "# ?/?"},
      {"(1 1/2)", -1.5, "# ?/?"},
  };
  for (const auto& c : cases) expect_number(c.text, false, c.number, c.format);
}

TEST(TypedInput, NotNumbers) {
  for (const char* text : {"$5%",
                           "(-5)",
                           "((5))",
                           "($-5)",
                           "-$-5",
                           "12,34",
                           "1234,567",
                           ",123",
                           "1,,234",
                           "1,234E2",
                           "1 1/0",
                           "1/2 3",
                           "- 2 3/4",
                           "1e400",
                           "inf",
                           "nan",
                           "0x10",
                           "+-5",
                           "$",
                           "%",
                           "()",
                           "1 000",
                           "13:00 pm",
                           "1:60",
                           "1:00:60",
                           "1:",
                           "10:30 1/2/2024",
                           "a",
                           "12:30 pam",
                           "+1:30",
                           "1: 30",
                           "2/30/2024",
                           "2024/13/01",
                           "3/0",
                           "555-1234",
                           "1/2/1899",
                           "Mar. 15, 2024",
                           "March 32, 2024",
                           "Ma-2024",
                           "abc",
                           " abc ",
                           "   "})
    expect_text(text);
}

TEST(TypedInput, Times) {
  const NumberCase cases[] = {
      {"13:30", 0.5625, "h:mm"},
      {"1:30:15", (3600 + 1800 + 15) / 86400.0, "h:mm:ss"},
      {"1:30:15.5", (3600 + 1800 + 15.5) / 86400.0, "h:mm:ss"},
      {"1:30 PM", 0.5625, "h:mm AM/PM"},
      {"1:30:00 am", 1.5 / 24, "h:mm:ss AM/PM"},
      {"3pm", 0.625, "h:mm AM/PM"},
      {"3 A", 0.125, "h:mm AM/PM"},
      {"12:15 am", 0.25 / 24, "h:mm AM/PM"},
      {"12:15 pm", 12.25 / 24, "h:mm AM/PM"},
      {"0:30 pm", 12.5 / 24, "h:mm AM/PM"},
      {"25:00", 25.0 / 24, "[h]:mm:ss"},
      {"9999:59", (9999 + 59 / 60.0) / 24, "[h]:mm:ss"},
  };
  for (const auto& c : cases) expect_number(c.text, false, c.number, c.format);
  expect_number("3", false, 3, nullptr);  // a bare number is not a time
  expect_text("10000:00");
}

TEST(TypedInput, Dates) {
  const NumberCase cases[] = {
      {"2024-03-15", kMar15_2024, "yyyy-mm-dd"},
      {"3/15/24", kMar15_2024, "m/d/yyyy"},
      {"3-15-2024", kMar15_2024, "m/d/yyyy"},
      {"3.15.2024", kMar15_2024, "m/d/yyyy"},
      {"15-Mar-2024", kMar15_2024, "d-mmm-yy"},
      {"15-march-24", kMar15_2024, "d-mmm-yy"},
      {"March 15, 2024", kMar15_2024, "d-mmm-yy"},
      {"15 MAR 2024,,", kMar15_2024, "d-mmm-yy"},
      {"3/15", kMar15_2025, "d-mmm"},
      {"15-Mar", kMar15_2025, "d-mmm"},
      {"3/2024", 45352, "mmm-yy"},
      {"Mar-15", 42064, "mmm-yy"},
      {"jun/24", 45444, "mmm-yy"},
      {"1/2/30", 10960, "m/d/yyyy"},
      {"1/2/29", 47120, "m/d/yyyy"},
      {"1/1/1900", 1, "m/d/yyyy"},
      {"2/28/1900", 59, "m/d/yyyy"},
      {"2/29/1900", 60, "m/d/yyyy"},
      {"3/1/1900", 61, "m/d/yyyy"},
      {"12/31/9999", 2958465, "m/d/yyyy"},
      {"1/2/2024 10:30", 45293 + 10.5 / 24, "m/d/yyyy h:mm"},
      {"March 15, 2024 3:30 PM", kMar15_2024 + 15.5 / 24, "m/d/yyyy h:mm"},
  };
  for (const auto& c : cases) expect_number(c.text, false, c.number, c.format);
  for (const char* text : {"1/1/10000", "99999999999999999999/1/2024", "3/99999999999999999999"})
    expect_text(text);
}

TEST(TypedInput, Dates1904) {
  expect_text("2/29/1900", true);
  expect_text("12/31/1903", true);
  expect_number("1/1/1904", true, 0, "m/d/yyyy");
  expect_number("2024-03-15", true, kMar15_2024 - 1462, "yyyy-mm-dd");
  expect_number("12/31/9999", true, 2957003, "m/d/yyyy");
}

TEST(TypedInput, OtherKinds) {
  EXPECT_TRUE(value_from_input_text("", false).value.is_empty());

  for (auto [typed, stored] : {std::pair{"'123", "123"}, {"'", ""}, {"' x ", " x "}}) {
    TypedInput got = value_from_input_text(typed, false);
    ASSERT_TRUE(got.value.is_text()) << typed;
    EXPECT_EQ(got.value.as_text(), stored);
  }
  for (auto [typed, truth] : {std::pair{" TRUE ", true}, {"fAlSe", false}}) {
    TypedInput got = value_from_input_text(typed, false);
    ASSERT_TRUE(got.value.is_bool()) << typed;
    EXPECT_EQ(got.value.as_bool(), truth);
  }
  for (auto [typed, kind] : {std::pair{"#n/a", ErrorKind::NA}, {" #DIV/0! ", ErrorKind::Div0}}) {
    TypedInput got = value_from_input_text(typed, false);
    ASSERT_TRUE(got.value.is_error()) << typed;
    EXPECT_EQ(got.value.as_error(), kind);
  }
}

TEST(TypedInput, CoercionEntryPoints) {
  EXPECT_EQ(text_to_number(" 12 "), 12);
  EXPECT_EQ(text_to_number(" 3/15 ", 2024), kMar15_2024);
  EXPECT_EQ(text_to_number("abc"), std::nullopt);
  // parse_number_with_format leaves trimming to its callers.
  EXPECT_EQ(parse_number_with_format(" 12", false), std::nullopt);

  EXPECT_EQ(parse_plain_number(" (1,234) "), -1234);
  EXPECT_EQ(parse_plain_number("$5.5"), 5.5);
  for (const char* text : {"1 1/2", "(1 1/2)", "13:30", "3/15/2024"})
    EXPECT_EQ(parse_plain_number(text), std::nullopt) << text;
}

TEST(TypedInput, Steps) {
  EXPECT_EQ(rewrite_parenthesized_negative("(1,234)"), "1,234");
  EXPECT_EQ(rewrite_parenthesized_negative("$ ( 5.25 )"), "$5.25");
  EXPECT_EQ(rewrite_parenthesized_negative("(12 ) %"), "12%");
  for (const char* text : {"", "$", "(", "5", "(5", "(5%", "$5"})
    EXPECT_EQ(rewrite_parenthesized_negative(text), std::nullopt) << text;

  const std::pair<const char*, std::optional<int>> months[] = {
      {"jun", 6},
      {"mar", 3},
      {"MARCH", 3},
      {"Ju", std::nullopt},
      {"ma", std::nullopt},
      {"junE", 6},
      {"Marc", 3},
      {"marchx", std::nullopt},
      {"j\xc3\xa9n", std::nullopt},
  };
  for (auto [text, month] : months) EXPECT_EQ(parse_month_name(text), month) << text;

  EXPECT_EQ(parse_date_number("0042"), 42);
  EXPECT_EQ(parse_date_number("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(parse_date_number("9223372036854775808"), std::nullopt);
  EXPECT_EQ(parse_date_number(""), std::nullopt);

  EXPECT_EQ(parse_seconds_text("5.25"), 5.25);
  for (const char* text : {".5", "5.", "5.2.1", "+5", ""})
    EXPECT_EQ(parse_seconds_text(text), std::nullopt) << text;
}

TEST(DateSerial, CarriesAndRanges) {
  const struct {
    bool date1904;
    std::int64_t y, m, d;
    std::optional<std::int64_t> serial;
  } cases[] = {
      {false, 1900, 1, 1, 1},
      {false, 1900, 2, 29, 60},
      {false, 1900, 3, 1, 61},
      {false, 0, 1, 1, 1},  // years 0-1899 are offset by 1900
      {false, 124, 3, 15, 45366},
      {false, 2024, 15, 15, 45731},  // month 15 is March of the next year
      {false, 2024, 0, 31, 45291},   // month 0 is December of the year before
      {false, 2024, -11, 1, 44927},
      {false, 2024, 3, 0, 45351},  // day 0 is the last of the month before
      {false, 1900, 1, 0, 0},
      {false, 1900, 1, -1, std::nullopt},
      {false, 9999, 12, 31, 2958465},
      {false, 9999, 12, 32, std::nullopt},
      {false, 10000, 1, 1, std::nullopt},
      {false, -1, 1, 1, std::nullopt},
      {true, 1904, 1, 1, 0},
      {true, 1903, 12, 31, std::nullopt},
      {true, 9999, 12, 31, 2957003},
      {false, 2024, std::numeric_limits<std::int64_t>::min(), 1, std::nullopt},
      {false, 2024, std::numeric_limits<std::int64_t>::max(), 1, std::nullopt},
      {false, std::numeric_limits<std::int64_t>::max(), 13, 1, std::nullopt},
      {false, 2024, 1, std::numeric_limits<std::int64_t>::max(), std::nullopt},
      {false, 2024, 1, std::numeric_limits<std::int64_t>::min(), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(date_serial(c.date1904, c.y, c.m, c.d), c.serial)
        << c.date1904 << " " << c.y << "-" << c.m << "-" << c.d;
}

TEST(DateSerial, DaysInMonth) {
  const struct {
    std::int64_t y, m;
    int days;
  } cases[] = {{1900, 2, 28}, {2000, 2, 29},  {2024, 2, 29}, {2100, 2, 28},
               {2024, 4, 30}, {2024, 12, 31}, {2024, 0, 0},  {2024, 13, 0}};
  for (const auto& c : cases) EXPECT_EQ(days_in_month(c.y, c.m), c.days) << c.y << "-" << c.m;
}

}  // namespace
}  // namespace tabulorix::core
