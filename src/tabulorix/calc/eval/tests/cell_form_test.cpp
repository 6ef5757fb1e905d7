#include "tabulorix/calc/eval/cell_form.h"

#include "aggregate_registry.h"
#include "tabulorix/model/style.h"

namespace tabulorix::calc::testing {
namespace {

class CellForm : public AggregateFixture {};

TEST_F(CellForm, InfoTypes) {
  set("A1", "abc");
  set("A2", "=1+1=>2");
  set("A3", "#N/A");
  set("A4", "7");
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"CELL(\"address\",C5)", "\"$C$5\""},
      {"CELL(\"address\",XFD1048576)", "\"$XFD$1048576\""},
      {"CELL(\"ROW\",C5)", "5"},
      {"CELL(\"col\",C5:D9)", "3"},
      {"CELL(\"row\")", "4"},  // the current cell, D4
      {"CELL({\"col\",\"row\"},C5)", "3"},
      {"CELL(\"type\",B9)", "\"b\""},
      {"CELL(\"type\",A1)", "\"l\""},
      {"CELL(\"type\",A3)", "\"v\""},
      {"CELL(\"type\",A4)", "\"v\""},
      {"CELL(\"contents\",A2)", "2"},
      {"CELL(\"contents\",A3)", "#N/A"},
      {"CELL(\"sheetname\",Sheet2!A1)", "\"Sheet2\""},
      {"CELL(\"sheetname\")", "\"Sheet1\""},
      {"CELL(\"filename\")", "\"\""},
      {"CELL(\"prefix\",A1)", "\"\""},
      {"CELL(\"color\",A1)", "0"},
      {"CELL(\"parentheses\",A1)", "0"},
      {"CELL(\"protect\",A1)", "1"},
      {"CELL(\"format\",A4)", "\"G\""},
      {"CELL(\"width\",A4)", "8"},
      {"CELL(\"row\",5)", "#VALUE!"},
      {"CELL(\"row\",)", "#VALUE!"},
      {"CELL(\"rows\",A1)", "#VALUE!"},
      {"CELL(1/0)", "#DIV/0!"},
      {"CELL(\"row\",1/0)", "#VALUE!"},
      {"CELL()", "#VALUE!"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.formula, "D4"), c.expected) << c.formula;
}

TEST_F(CellForm, FormatAndProtectionFollowTheEffectiveStyle) {
  model::Style fixed;
  fixed.num_fmt = base::SharedText("0.00");
  fixed.protection.locked = false;
  const std::uint32_t style = model::intern_style(host.workbook_mut().styles, fixed);
  sheet().cols.get_or_insert(1).style = style;  // column B
  sheet().cols.get_or_insert(1).size = 40.0f;
  EXPECT_EQ(run("CELL(\"format\",B7)"), "\"F2\"");
  EXPECT_EQ(run("CELL(\"protect\",B7)"), "0");
  EXPECT_EQ(run("CELL(\"width\",B7)"), "5");
  EXPECT_EQ(run("CELL(\"format\",C7)"), "\"G\"");
}

TEST_F(CellForm, FormatCodes) {
  const struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"", "F0"},      {"General", "G"},   {"0.00", "F2"},      {"0%", "P0"},
      {"0.0%", "P1"},  {"0.00E+00", "S2"}, {"$#,##0.00", "C2"}, {"yyyy-mm-dd", "D1"},
      {"d-mmm", "D1"}, {"h:mm", "D9"},     {"#,##0", ",0"},     {"#,##0.000", ",3"},
      {"@", "F0"},     {"GENERAL", "G"},   {"General;@", "F0"},
  };
  for (const auto& c : cases) EXPECT_EQ(cell_format_code(c.code), c.expected) << c.code;
}

TEST_F(CellForm, ColumnWidths) {
  model::Sheet& s = sheet();
  s.cols.get_or_insert(0).size = 40.0f;
  s.cols.get_or_insert(1).size = 12.0f;
  s.cols.get_or_insert(2).size = 6.0f;
  s.cols.get_or_insert(3).hidden = true;
  s.cols.get_or_insert(4).size = 100.0f;
  const struct {
    std::uint32_t col;
    double expected;
  } cases[] = {{0, 5}, {1, 1}, {2, 0.5}, {3, 0}, {4, 13.57}, {5, 8.43}};
  for (const auto& c : cases) EXPECT_EQ(column_width_in_characters(&s, c.col), c.expected) << c.col;
  EXPECT_EQ(column_width_in_characters(nullptr, 0), 8.43);
  EXPECT_EQ(run("CELL(\"width\",C1)"), "1");  // 0.5 rounds away from zero
}

TEST_F(CellForm, FileName) {
  EXPECT_EQ(cell_filename_text("/home/u/book.xlsx", "Sales"), "/home/u/[book.xlsx]Sales");
  EXPECT_EQ(cell_filename_text("book.xlsx", ""), "[book.xlsx]");
}

}  // namespace
}  // namespace tabulorix::calc::testing
