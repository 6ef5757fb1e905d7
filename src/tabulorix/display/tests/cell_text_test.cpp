#include "tabulorix/display/cell_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tabulorix/core/input.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::display {
namespace {

struct Book {
  model::Workbook wb = model::new_workbook();
  model::Sheet& sheet() { return model::sheet_make_mut(wb, 0); }
  std::uint32_t style(std::string_view code, bool hidden = false) {
    model::Style s;
    s.num_fmt = base::SharedText(code);
    s.protection.hidden = hidden;
    return model::intern_style(wb.styles, s);
  }
  void set(std::uint32_t row, std::uint32_t col, core::Value v, std::uint32_t style = 0) {
    model::Cell c;
    c.value = std::move(v);
    c.style = style;
    model::set_cell(sheet(), row, col, std::move(c));
  }
};

TEST(CellText, EditTextReadsBackAsTheSameCell) {
  struct Case {
    core::Value value;
    std::string code;
    std::string expected;
  } cases[] = {
      {core::Value::text("123"), "General", "'123"},
      {core::Value::text("123"), "@", "123"},
      {core::Value::text("-abc"), "General", "'-abc"},
      {core::Value::text("-5"), "General", "'-5"},
      {core::Value::text("+(x"), "General", "'+(x"},
      {core::Value::text("=x"), "General", "'=x"},
      {core::Value::text("hello"), "General", "hello"},
      {core::Value::text("TRUE"), "General", "'TRUE"},
      {core::Value::number(45366.5), "m/d/yyyy", "2024-03-15 12:00:00"},
      {core::Value::number(45366), "m/d/yyyy", "3/15/2024"},
      {core::Value::number(0.75), "h:mm", "18:00"},
      {core::Value::number(1.5), "0.00", "1.5"},
  };
  for (const Case& c : cases) {
    Book b;
    b.set(0, 0, c.value, b.style(c.code));
    EXPECT_EQ(cell_edit_text(b.wb, *b.wb.sheets[0], 0, 0), c.expected) << c.code;
  }
  Book b;
  EXPECT_EQ(cell_edit_text(b.wb, *b.wb.sheets[0], 5, 5), "");
}

TEST(CellText, EditTextOfPythonCellIsItsCode) {
  Book b;
  model::Cell c;
  c.value = core::Value::number(3);
  c.py = base::Arc<model::PyCode>::make(model::PyCode{"x = 1", false, {}, false});
  model::set_cell(b.sheet(), 1, 1, std::move(c));
  EXPECT_EQ(cell_edit_text(b.wb, *b.wb.sheets[0], 1, 1), "x = 1");
}

TEST(CellText, DisplayShowsFormulasUnlessHidden) {
  Book b;
  model::Cell c;
  c.value = core::Value::number(2);
  c.formula = base::Arc<model::CellFormula>::make(model::CellFormula{"A1+1", {}, {}, false});
  c.style = b.style("0.00", true);
  model::set_cell(b.sheet(), 0, 1, c);
  b.sheet().show_formulas = true;
  EXPECT_EQ(cell_display_text(b.wb, *b.wb.sheets[0], 0, 1), "=A1+1");
  b.sheet().protection = model::SheetProtection{};
  EXPECT_EQ(cell_display_text(b.wb, *b.wb.sheets[0], 0, 1), "2.00");
}

TEST(CellText, LongFormatCodeFormatsAsGeneral) {
  Book b;
  std::string code(1'021, '0');
  b.set(0, 0, core::Value::number(1.25), b.style(code));
  std::size_t before = number_format_cache_size();
  EXPECT_EQ(cell_display_text(b.wb, *b.wb.sheets[0], 0, 0), "1.25");
  EXPECT_LE(number_format_cache_size(), before);
  EXPECT_EQ(number_format_cache("General")->general, true);
}

TEST(CellText, GeneralWidthDiffersBetweenDisplayAndExport) {
  Book b;
  b.set(0, 0, core::Value::number(1.0 / 3));
  EXPECT_EQ(cell_display_text(b.wb, *b.wb.sheets[0], 0, 0), "0.333333333");
  EXPECT_EQ(cell_export_text(b.wb, *b.wb.sheets[0], 0, 0), "0.333333333333333");
}

TEST(CellText, RangeToTsvQuotesTabsAndSkipsHiddenRows) {
  Book b;
  b.set(0, 0, core::Value::text("a"));
  b.set(0, 1, core::Value::text("b\tc\"d"));
  b.set(1, 1, core::Value::text("d"));
  const core::RangeRef a1b2{{0, 0}, {1, 1}};
  EXPECT_EQ(range_to_tsv(b.wb, 0, a1b2), "a\t\"b\tc\"\"d\"\n\td\n");
  b.sheet().rows.get_or_insert(0).hidden = true;
  EXPECT_EQ(range_to_tsv(b.wb, 0, a1b2), "\td\n");
  EXPECT_EQ(range_to_tsv(b.wb, 3, a1b2), "");
}

TEST(CellText, RangeToTsvCutsHugeRanges) {
  Book b;
  const std::string one_col = range_to_tsv(b.wb, 0, core::RangeRef{{0, 0}, {core::kLastRow, 0}});
  EXPECT_EQ(one_col.size(), std::size_t(core::kGridRows));
  const std::string three = range_to_tsv(b.wb, 0, core::RangeRef{{0, 0}, {core::kLastRow, 2}});
  EXPECT_EQ(three.size(), std::size_t(2'000 * 3));
}

TEST(CellText, SelectionStatisticsCountEachCellOnce) {
  Book b;
  b.set(0, 0, core::Value::number(1));
  b.set(1, 0, core::Value::number(2));
  b.set(2, 0, core::Value::text("x"));
  b.set(3, 0, core::Value::boolean(true));
  SelectionStats s =
      selection_statistics(*b.wb.sheets[0], {core::RangeRef{{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}});
  EXPECT_EQ(s.count, 4u);
  EXPECT_EQ(s.numeric, 2u);
  EXPECT_EQ(s.sum, 3);
  EXPECT_EQ(s.min, 1);
  EXPECT_EQ(s.max, 2);
  SelectionStats text_only =
      selection_statistics(*b.wb.sheets[0], {core::RangeRef{{2, 0}, {3, 0}}});
  EXPECT_EQ(text_only.numeric, 0u);
  EXPECT_EQ(text_only.count, 2u);
  EXPECT_EQ(text_only.min, 0);
  EXPECT_EQ(text_only.max, 0);
}

TEST(CellText, FormatF32Short) {
  const std::pair<float, const char*> cases[] = {
      {1.5f, "1.5"}, {2.0f, "2"}, {0.004f, "0"}, {-0.004f, "-0"}, {12.345f, "12.35"}};
  for (auto [x, text] : cases) EXPECT_EQ(format_f32_short(x), text) << x;
  EXPECT_EQ(format_f32_short(std::numeric_limits<float>::infinity()), "0");
}

}  // namespace
}  // namespace tabulorix::display

namespace tabulorix::display {
namespace {

TEST(CellText, FormatCacheStaysBounded) {
  for (int i = 0; i < 4'200; ++i) {
    (void)number_format_cache("0.00\"u" + std::to_string(i) + "\"");
    ASSERT_LE(number_format_cache_size(), kNumberFormatCacheEntries);
  }
  const auto a = number_format_cache("0.000");
  EXPECT_TRUE(ptr_eq(a, number_format_cache("0.000")));
}

}  // namespace
}  // namespace tabulorix::display
