#include "tabulorix/calc/eval/displayed_precision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/style.h"

namespace tabulorix::calc {
namespace {

using core::Value;

// A one-sheet workbook whose cell A1 carries the given number format.
model::Workbook workbook_with_format(const std::string& code) {
  model::Workbook wb = model::new_workbook();
  const std::uint32_t style = model::style_with_number_format(wb.styles, 0, code);
  model::set_cell_style(model::sheet_make_mut(wb, 0), 0, 0, style);
  return wb;
}

TEST(DisplayedPrecisionTest, RoundsAsShown) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string code;
    double x, want;
  };
  const Case cases[] = {
      {"0.00", 1.0 / 3, 0.33},       {"General", 1.0 / 3, 1.0 / 3},
      {"0.00;0.0", -2.346, -2.3},    {"0.00", -2.346, -2.35},
      {"0%", 0.1234, 0.12},          {"0.0%", 0.12345, 0.123},
      {"#,##0,", 12345.6, 12000},    {"# ?/?", 2.3, 16.0 / 7},  // 2 2/7
      {"0.00E+00", 123456, 123000},  {"yyyy-mm-dd", 45366.25, 45366.25},
      {"0.00;@", -1.234, -1.234},     // the negative section is a text section
      {"0.00;;", -1.234, -1.234},     // no section left that shows it
      {"[>100]0.0", -1.234, -1.234},  // a lone conditional section leaves negatives alone
      {"[>100]0.0", 1.234, 1.2},     {"0.00", inf, inf},
      {"0.00", -inf, -inf},
  };
  for (const Case& c : cases) {
    model::Workbook wb = workbook_with_format(c.code);
    FormatMemo memo;
    const double got = round_to_displayed_precision(memo, wb, 0, 0, 0, c.x);
    EXPECT_DOUBLE_EQ(got, c.want) << c.code << " " << c.x;
  }
  FormatMemo memo;
  const model::Workbook wb = workbook_with_format("0.00");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(round_to_displayed_precision(memo, wb, 0, 0, 0, nan)));
  // A negative that shows as zero is stored as plain zero.
  const double zero = round_to_displayed_precision(memo, wb, 0, 0, 0, -0.001);
  EXPECT_EQ(zero, 0.0);
  EXPECT_FALSE(std::signbit(zero));
  // No such sheet.
  EXPECT_EQ(round_to_displayed_precision(memo, wb, 1, 0, 0, 1.0 / 3), 1.0 / 3);
}

TEST(DisplayedPrecisionTest, StyleOfCellRowOrColumn) {
  model::Workbook wb = model::new_workbook();
  const std::uint32_t two = model::style_with_number_format(wb.styles, 0, "0.00");
  const std::uint32_t one = model::style_with_number_format(wb.styles, 0, "0.0");
  const std::uint32_t none = model::style_with_number_format(wb.styles, 0, "0");
  model::Sheet& sheet = model::sheet_make_mut(wb, 0);
  sheet.rows.get_or_insert(1).style = two;   // row 2
  sheet.rows.get_or_insert(2).size = 30.0f;  // row 3: a record without a style
  sheet.cols.get_or_insert(1).style = one;   // column B
  model::set_cell_style(sheet, 1, 2, none);  // C2 has its own record
  struct Case {
    std::uint32_t row, col;
    double want;
  };
  const Case cases[] = {
      {1, 0, 1.23},                 // row style
      {1, 1, 1.23},                 // row wins over column
      {2, 1, 1.2},                  // column style under a row record without one
      {0, 1, 1.2},    {1, 2, 1.0},  // the cell's record wins
      {0, 0, 1.2345},
  };
  FormatMemo memo;
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(round_to_displayed_precision(memo, wb, 0, c.row, c.col, 1.2345), c.want)
        << c.row << "," << c.col;
  }
}

TEST(DisplayedPrecisionTest, OnlyNumbersChange) {
  const model::Workbook wb = workbook_with_format("0");
  FormatMemo memo;
  EXPECT_EQ(apply_displayed_precision(memo, wb, 0, 0, 0, Value::number(2.6)).as_number(), 3.0);
  const Value arr = core::array_value(core::array_single(Value::number(2.6)));
  const Value kept = apply_displayed_precision(memo, wb, 0, 0, 0, arr);
  ASSERT_TRUE(kept.is_array());
  EXPECT_EQ(kept.as_array().data[0].as_number(), 2.6);
  EXPECT_EQ(apply_displayed_precision(memo, wb, 0, 0, 0, Value::text("2.6")).as_text(), "2.6");
}

}  // namespace
}  // namespace tabulorix::calc
