// Display text of cell values, TEXT-style formatting, and the questions asked about a format.
#include "tabulorix/numfmt/format_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "base/file_tables.h"
#include "tabulorix/numfmt/calendar_names.h"
#include "tabulorix/numfmt/format_cache.h"

namespace tabulorix::numfmt {
namespace {

using core::ErrorKind;
using core::Value;

FormattedText cell(const Value& v, std::string_view code, bool full_precision = false) {
  return format_cell_value(v, parse_number_format(code), false, full_precision);
}

std::string text_of(const std::expected<std::string, ErrorKind>& r) {
  return r ? *r : "error:" + std::string(core::error_literal(r.error()));
}

TEST(FormatCellValue, NumbersSignsColoursAndFill) {
  struct C {
    double x;
    const char* code;
    const char* text;
    std::uint8_t color;
    std::uint32_t fill_at;
  };
  const C cases[] = {
      {-0.001, "0.00", "0.00", kNoColor, 0},
      {-5, "0", "-5", kNoColor, 0},
      {-5, "0;(0)", "(5)", kNoColor, 0},
      {-5, "[Red]0;[Blue]-0", "-5", 1, 0},
      {5, "*-0", "5", kNoColor, 0},
      {-5, "*-0", "-5", kNoColor, 1},
      {-5, "0 *x", "-5 ", kNoColor, 3},
      {-1234.567, "#,##0.00;[Red](#,##0.00)", "(1,234.57)", 5, 0},
      {-2, "[Color10]0", "-2", 8, 0},
      {1234567890123, "General", "1.23457E+12", kNoColor, 0},
      {-0.5, "General;@", "-0.5", kNoColor, 0},
      {-1e200, "\"n=\"General", "-n=1E+200", kNoColor, 0},
      {-1, "m/d/yyyy", "########", kNoColor, 0},
      {3000000, "m/d/yyyy", "########", kNoColor, 0},
      {5, "0;0;0;x@", "5", kNoColor, 0},
  };
  for (const C& c : cases) {
    const FormattedText f = cell(Value::number(c.x), c.code);
    EXPECT_EQ(f.text, c.text) << c.code << " " << c.x;
    EXPECT_EQ(f.color, c.color) << c.code << " " << c.x;
    EXPECT_EQ(f.fill_at, c.fill_at) << c.code << " " << c.x;
    EXPECT_TRUE(f.is_number) << c.code << " " << c.x;
  }
  const FormattedText fill = cell(Value::number(-5), "*-0");
  EXPECT_EQ(fill.fill_char, U'-');
  EXPECT_EQ(cell(Value::number(-2), "[Color10]0").color_index, 10);
  EXPECT_FALSE(cell(Value::number(1), "0").fill_char);
}

TEST(FormatCellValue, GeneralTextWidthAndFullPrecision) {
  EXPECT_EQ(cell(Value::number(1e-300), "\"x\"General").text, "x1E-300");
  EXPECT_EQ(cell(Value::number(-1e-300), "General;\"m\"General").text, "m1E-300");
  EXPECT_EQ(cell(Value::number(123456789012.0), "General").text, "1.23457E+11");
  EXPECT_EQ(cell(Value::number(123456789012.0), "General", true).text, "123456789012");
  EXPECT_EQ(cell(Value::number(1e20), "\"a\"General", true).text, "a100000000000000000000");
}

TEST(FormatCellValue, OtherKinds) {
  struct C {
    Value v;
    const char* code;
    const char* text;
    bool is_number;
  };
  const C cases[] = {
      {Value(), "0.00", "", false},
      {Value::number(std::nan("")), "0.00", "#NUM!", false},
      {Value::number(-HUGE_VAL), "0.00", "#NUM!", false},
      {Value::text("abc"), "0.00", "abc", false},
      {Value::text("abc"), "0;0;0;x@", "xabc", false},
      {Value::text("abc"), "General", "abc", false},
      {Value::boolean(true), "0;0;0;x@", "TRUE", false},
      {Value::error(ErrorKind::Div0), "0.00", "#DIV/0!", false},
      {Value::array(core::array_row({Value::number(1.5), Value::number(2)})), "0.00", "1.50", true},
      {Value::array(core::array_single(Value::array(core::array_single(Value::number(1))))), "0",
       "", false},
  };
  for (const C& c : cases) {
    const FormattedText f = cell(c.v, c.code);
    EXPECT_EQ(f.text, c.text) << c.code;
    EXPECT_EQ(f.is_number, c.is_number) << c.code;
    EXPECT_FALSE(f.fill_char) << c.code;
  }
  EXPECT_EQ(cell(Value::text("abc"), "0;[Blue]@").color, 1);
}

TEST(FormatValue, Table) {
  std::string ascii300(300, '0');
  std::string two_byte150;
  for (int i = 0; i < 150; ++i) two_byte150 += "\xC3\xA9";
  struct C {
    Value v;
    std::string code;
    const char* expected;
  };
  const C cases[] = {
      {Value::error(ErrorKind::NA), "", ""},
      {Value::number(1), ascii300, "error:#VALUE!"},
      {Value::number(1), two_byte150, two_byte150.c_str()},
      {Value::number(1), "B3yyyy", "error:#VALUE!"},
      {Value::text(" 12 "), "0.00", "12.00"},
      {Value::text("abc"), "0", "abc"},
      {Value::text("abc"), "0;0;0;x@", "xabc"},
      {Value::boolean(false), "0;0;0;x@", "xFALSE"},
      {Value::boolean(true), "0.00", "TRUE"},
      {Value(), "0.0", "0.0"},
      {Value::number(std::nan("")), "0", "error:#NUM!"},
      {Value::error(ErrorKind::Ref), "0", "error:#REF!"},
      {Value::number(-1), "yyyy", "error:#VALUE!"},
      {Value::number(60), "B2yyyy/mm/dd", "error:#VALUE!"},
      {Value::number(45361), "B2yyyy/mm/dd", "1445/09/01"},
      {Value::number(1.5), "*x0.0", "1.5"},
      {Value::number(12345678901234.0), "General", "1.23457E+13"},
      {Value::array(core::array_single(Value::array(core::array_single(Value::number(1))))), "0",
       "error:#VALUE!"},
  };
  for (const C& c : cases)
    EXPECT_EQ(text_of(format_value(c.v, c.code, false)), c.expected) << c.code.substr(0, 20);

  const Value empty_array = Value::array(core::Array{});
  EXPECT_EQ(text_of(format_value(empty_array, "0.0", false)), "0.0");
  EXPECT_EQ(cell(empty_array, "0.0").text, "");
}

TEST(FormatValue, TextLengthLimit) {
  const std::string at_limit(32767, 'a');
  EXPECT_EQ(text_of(format_value(Value::text(at_limit), "0", false)).size(), 32767u);
  EXPECT_EQ(text_of(format_value(Value::text(at_limit + "a"), "0", false)), "error:#VALUE!");
  EXPECT_EQ(text_of(format_value(Value::text(std::string(32766, 'a')), "@\"b\"", false)).size(),
            32767u);
  EXPECT_EQ(text_of(format_value(Value::text(at_limit), "@\"b\"", false)), "error:#VALUE!");
}

TEST(NumberFormatQuestions, Categories) {
  struct C {
    const char* code;
    int category;
  };
  const C cases[] = {
      {"General", 0},
      {"0.00", 1},
      {"\"$\"#,##0", 2},
      {"_(* #,##0_)", 3},
      {"d-mmm", 4},
      {"h:mm", 5},
      {"0%", 6},
      {"# ?/?", 7},
      {"0.00E+00", 8},
      {"@", 9},
      {"000-00-0000", 10},
      {"000-00-0000 ", 1},
      {"[<=9999999]###-####;(###) ###-####", 10},
      {"abc", 11},
      {"General;0", 0},
      {"B3", 0},
  };
  for (const C& c : cases)
    EXPECT_EQ(number_format_category(*parse_number_format(c.code)), c.category) << c.code;
}

TEST(NumberFormatQuestions, DateTimeParts) {
  using P = std::pair<std::uint8_t, std::uint8_t>;
  EXPECT_EQ(number_format_datetime_parts(*parse_number_format("[h]:mm"), 1), (P{2, 0}));
  EXPECT_EQ(number_format_datetime_parts(*parse_number_format("m/d/yyyy h:mm"), 1), (P{1, 1}));
  EXPECT_EQ(number_format_datetime_parts(*parse_number_format("h:mm AM/PM"), 1), (P{0, 1}));
  EXPECT_EQ(number_format_datetime_parts(*parse_number_format("0.00"), 1), (P{2, 0}));
  EXPECT_EQ(number_format_datetime_parts(*parse_number_format("yyyy;0"), -1), (P{2, 0}));
}

TEST(NumberFormatQuestions, SectionRoundedValue) {
  struct C {
    const char* code;
    double x;
    double expected;  // NaN: none
  };
  const C cases[] = {
      {"0.00", 2.3456, 2.35},
      {"0.00", -2.3456, 2.35},
      {"0%", 0.123, 0.12},
      {"#,##0,", 123456, 123000},
      {"##0.0E+0", 12345, 12300},
      {"0.0E+0%", 1, NAN},
      {"# ?/4", 1.3, 1.25},
      {"abc", 1, NAN},
      {"0", 0, 0},
      {"0.00", HUGE_VAL, NAN},
  };
  for (const C& c : cases) {
    const auto r = section_rounded_value(parse_number_format(c.code)->sections[0], c.x);
    if (std::isnan(c.expected))
      EXPECT_FALSE(r) << c.code;
    else
      EXPECT_EQ(r.value_or(-1), c.expected) << c.code;
  }
}

TEST(FormatCache, SharesBoundsAndBypasses) {
  const auto a = cached_number_format("0.00");
  EXPECT_TRUE(ptr_eq(a, cached_number_format("0.00")));
  EXPECT_FALSE(ptr_eq(a, cached_number_format(" 0.00")));
  EXPECT_TRUE(cached_number_format("general")->general);
  EXPECT_FALSE(ptr_eq(cached_number_format("general"), cached_number_format("General")));

  // Another thread parses its own copy.
  SharedNumberFormat other;
  std::thread([&] { other = cached_number_format("0.00"); }).join();
  EXPECT_FALSE(ptr_eq(a, other));
  EXPECT_EQ(other->code, "0.00");

  for (int i = 0; format_cache_size() < kFormatCacheEntries; ++i)
    cached_number_format("0." + std::to_string(i));
  cached_number_format("fresh 0");
  EXPECT_EQ(format_cache_size(), 1u);
  EXPECT_FALSE(ptr_eq(a, cached_number_format("0.00")));

  const std::string long_code = std::string(256, '0');
  EXPECT_TRUE(ptr_eq(cached_number_format(long_code), cached_number_format(long_code)));
  const std::string longer = long_code + "0";
  EXPECT_FALSE(ptr_eq(cached_number_format(longer), cached_number_format(longer)));
}

TEST(CalendarNames, GregorianAndHijri) {
  const auto may = calendar_names(false, CalendarDate{2024, 5, 1, 3});
  ASSERT_TRUE(may);
  EXPECT_EQ(may->month_name, "May");
  EXPECT_EQ(may->month_short_name, "May");
  EXPECT_EQ(may->weekday_name, "Wednesday");
  EXPECT_EQ(may->weekday_short_name, "Wed");
  const auto odd = calendar_names(false, CalendarDate{2024, 13, 1, 9});
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->month_name, "");
  EXPECT_EQ(odd->weekday_name, "");

  struct H {
    CalendarDate date;
    std::int64_t year;
    unsigned month, day;
  };
  const H cases[] = {
      {{2024, 3, 10, 0}, 1445, 9, 1},
      {{622, 7, 18, 5}, 1, 1, 1},
      {{1970, 1, 1, 4}, 1389, 10, 23},
  };
  for (const H& c : cases) {
    const auto h = calendar_names(true, c.date);
    ASSERT_TRUE(h) << c.date.year;
    EXPECT_EQ(h->year, c.year);
    EXPECT_EQ(h->month, c.month);
    EXPECT_EQ(h->day, c.day);
  }
  EXPECT_EQ(calendar_names(true, CalendarDate{2024, 3, 10, 0})->month_name, "رمضان");
  EXPECT_EQ(calendar_names(true, CalendarDate{2024, 10, 10, 0})->month_name, "ربيع\u00A0الثاني");
  EXPECT_FALSE(calendar_names(true, CalendarDate{622, 7, 17, 4}));
  EXPECT_FALSE(calendar_names(true, CalendarDate{2023, 2, 30, 0}));
  EXPECT_FALSE(calendar_names(true, CalendarDate{2023, 2, 3, 7}));

  std::string out;
  push_prefix_chars(out, "رمضان", 1);
  EXPECT_EQ(out, "ر");
}

TEST(BuiltinFormats, EveryBuiltinCodeParses) {
  int seen = 0;
  for (std::uint16_t id = 0; id < 200; ++id) {
    const auto code = base::builtin_number_format_code(id);
    if (!code) continue;
    ++seen;
    EXPECT_FALSE(parse_number_format(*code)->invalid) << id << " " << *code;
  }
  EXPECT_GT(seen, 30);
}

}  // namespace
}  // namespace tabulorix::numfmt
