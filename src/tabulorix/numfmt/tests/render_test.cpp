// Numbers, dates and times through format sections, as the grid shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tabulorix/numfmt/format_value.h"
#include "tabulorix/core/date.h"
#include "tabulorix/numfmt/render_datetime.h"
#include "tabulorix/numfmt/render_number.h"

namespace tabulorix::numfmt {
namespace {

std::string shown(std::string_view code, double x, bool date1904 = false) {
  return format_cell_value(core::Value::number(x), parse_number_format(code), date1904).text;
}

struct Case {
  const char* code;
  double value;
  const char* expected;
};

TEST(RenderNumber, Table) {
  const Case cases[] = {
      {"0.00", 1234.567, "1234.57"},
      {"#,##0.00", 1234.567, "1,234.57"},
      {"#,##0", 1234567, "1,234,567"},
      {"0,000", 5, "0,005"},
      {"#,##0", 0.4, "0"},
      {"??0.0", 5.25, "  5.3"},
      {"0.0#", 5.1, "5.1"},
      {"0.0#", 5, "5.0"},
      {"#.##", 0, "."},
      {".00", 12.5, "12.50"},
      {"#,###.00", 1234567, "1,234,567.00"},
      {"0%", 0.256, "26%"},
      {"#,##0,", 123456, "123"},
      {"0.0,", 123456, "123.5"},
      {"0.00E+00%", 0.5, "5.00E-01%"},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.00E+00", 0.000123, "1.23E-04"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0.00E-00", 12345, "1.23E04"},
      {"0.0E+0", 9.96, "1.0E+1"},
      {"##0.0E+0", 12345, "12.3E+3"},
      {"##0.0E+0", 999.96, "1.0E+3"},
      {"0.00e+0", 1e-300, "1.00e-300"},
      {"# ?/?", 5.25, "5 1/4"},
      {"# ?/?", 5, "5    "},
      {"# #/#", 5, "5"},
      {"# ?/?", 0.5, " 1/2"},
      {"0 ?/?", 0.5, "0 1/2"},
      {"?/?", 1.5, "3/2"},
      {"# ?/16", 5.3, "5 5/16"},
      {"# ?\?/?\?", 0.1234, " 10/81"},
      {"# ?/?", 0.99, "1    "},
      {"# ?/?", 0, "0    "},
      {"# ?/00", 0.5, " 1/02"},
      {"abc", 42, "abc"},
      {"\"$\"#,##0_);\\(\"$\"#,##0\\)", 1234, "$1,234 "},
      {"\"$\"#,##0_);\\(\"$\"#,##0\\)", -1234, "($1,234)"},
      {"0.00;-0.00;\"zero\"", 0, "zero"},
      {"[$€-407]#,##0.00", 3.5, "€3.50"},
      {"0.000,000", 1.5, "1.500,000"},
      {"0.0/4", 1.25, "1.3/4"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown(c.code, c.value), c.expected) << c.code << " " << c.value;
}

TEST(RenderNumber, OverflowingScaleShowsLargestFinite) {
  EXPECT_EQ(shown("0%%", 1e308),
            "179769313486232000000000000000000000000000000000000000000000000"
            "00000000000000000000000000000000000000000000000000000000000000000"
            "00000000000000000000000000000000000000000000000000000000000000000"
            "00000000000000000000000000000000000000000000000000000000000000000"
            "000000000000000000000000000000000000000000000000000%%");
}

// A numerator beyond 64 bits saturates at the largest unsigned 64-bit value, then shows at fifteen
// significant digits like every other number.
TEST(RenderNumber, HugeFractionNumeratorSaturates) {
  const FormatSection sec = parse_number_format("?/?")->sections[0];
  const auto layout = fraction_layout(sec.tokens);
  ASSERT_TRUE(layout);
  const ApproximateFraction f = approximate_fraction(*layout, 1e300);
  EXPECT_EQ(f.numerator, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(f.denominator, 1u);
  EXPECT_EQ(shown("?/?", 1e300), "18446744073709600000/1");
}

TEST(RenderNumber, AllZeroReportsRoundedAwayDigits) {
  const auto f = parse_number_format("#,##0");
  EXPECT_TRUE(render_number_section(f->sections[0], 0.4).all_zero);
  EXPECT_FALSE(render_number_section(f->sections[0], 0.6).all_zero);
  const auto frac = parse_number_format("# ?/?");
  EXPECT_FALSE(render_number_section(frac->sections[0], 0).all_zero);
}

TEST(SerialToDate, Table) {
  struct D {
    bool date1904;
    double serial;
    int year, month, day, hour, minute, second, weekday;
  };
  const D cases[] = {
      {false, 0, 1900, 1, 0, 0, 0, 0, 6},
      {false, 1, 1900, 1, 1, 0, 0, 0, 0},
      {false, 59, 1900, 2, 28, 0, 0, 0, 2},
      {false, 60, 1900, 2, 29, 0, 0, 0, 3},
      {false, 61, 1900, 3, 1, 0, 0, 0, 4},
      {false, 45000, 2023, 3, 15, 0, 0, 0, 3},
      {false, 2958465.5, 9999, 12, 31, 12, 0, 0, 5},
      {true, 0, 1904, 1, 1, 0, 0, 0, 5},
      {true, 2957003, 9999, 12, 31, 0, 0, 0, 5},
      {false, 45000.75, 2023, 3, 15, 18, 0, 0, 3},
  };
  for (const D& c : cases) {
    const auto d = core::serial_to_date_parts(c.date1904, c.serial);
    ASSERT_TRUE(d) << c.serial;
    EXPECT_EQ(d->year, c.year) << c.serial;
    EXPECT_EQ(d->month, unsigned(c.month)) << c.serial;
    EXPECT_EQ(d->day, unsigned(c.day)) << c.serial;
    EXPECT_EQ(d->hour, unsigned(c.hour)) << c.serial;
    EXPECT_EQ(d->weekday, unsigned(c.weekday)) << c.serial;
  }
  for (double bad : {-1.0, 2958466.0, 2958465.999999999, std::nan(""), HUGE_VAL})
    EXPECT_FALSE(core::serial_to_date_parts(false, bad)) << bad;
  EXPECT_FALSE(core::serial_to_date_parts(true, 2957004));
}

TEST(RenderDateTime, Table) {
  const Case cases[] = {
      {"yyyy-mm-dd", 45000, "2023-03-15"},
      {"d-mmm-yy", 45000, "15-Mar-23"},
      {"dddd, mmmm d", 45000, "Wednesday, March 15"},
      {"ddd mmmmm", 45000, "Wed M"},
      {"m/d/yyyy h:mm", 45000.5, "3/15/2023 12:00"},
      {"h:mm AM/PM", 0.75, "6:00 PM"},
      {"h:mm AM/PM", 0, "12:00 AM"},
      {"h:mm a/p", 0.75, "6:00 p"},
      {"hh:mm:ss", 0.999999, "00:00:00"},
      {"[h]:mm:ss", 1.5, "36:00:00"},
      {"[mm]:ss", 0.5, "720:00"},
      {"hhh", 0.5, "012"},
      {"ss.00", (1.5 + 0.004) / 86400, "01.50"},
      {"ss.0000", 1.5 / 86400, "01.5000"},
      {"hh:mm:ss.000", 0.5 + 0.123 / 86400, "12:00:00.123"},
      {"B2yyyy/mm/dd", 45361, "1445/09/01"},
      {"[$-401]B2yyyy", 45361, "2024"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown(c.code, c.value), c.expected) << c.code << " " << c.value;
  EXPECT_EQ(shown("yyyy", 2957003, true), "9999");
  for (double bad : {-1.0, 2958466.0, 60.0}) {
    const std::string code = bad == 60.0 ? "B2yyyy/mm/dd" : "yyyy";
    const FormattedText f =
        format_cell_value(core::Value::number(bad), parse_number_format(code), false);
    EXPECT_EQ(f.text, "########") << bad;
    EXPECT_TRUE(f.is_number);
  }
}

}  // namespace
}  // namespace tabulorix::numfmt
