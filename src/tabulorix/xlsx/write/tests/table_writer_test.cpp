#include "tabulorix/xlsx/write/table_writer.h"

#include <gtest/gtest.h>

#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/write/package_writer.h"
#include "tabulorix/xlsx/write/tests/entry_text.h"

namespace tabulorix::xlsx {
namespace {

using model::FilterCriterion;

using testing::entry_text;

core::RangeRef range(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  return {{r0, c0}, {r1, c1}};
}

TEST(TableWriter, WrittenNames) {
  std::unordered_set<std::string> used;
  EXPECT_EQ(unique_table_name("Sales 2024", used, 1), "Sales_2024");
  EXPECT_EQ(unique_table_name("1st", used, 2), "Table2");
  EXPECT_EQ(unique_table_name("A1", used, 3), "Table3");
  EXPECT_EQ(unique_table_name("", used, 4), "Table4");
  EXPECT_EQ(unique_table_name("sales_2024", used, 5), "sales_20242");
  EXPECT_EQ(unique_table_name("A1B", used, 6), "A1B");  // a reference followed by more text
  EXPECT_EQ(unique_table_name("Äpfel", used, 7), "Äpfel");

  model::Table t;
  t.range = range(0, 0, 5, 4);
  t.columns.resize(3);
  t.columns[0].name = "Amount";
  t.columns[1].name = "AMOUNT";
  t.columns[2].name = "  ";
  EXPECT_EQ(table_column_names(t),
            (std::vector<std::string>{"Amount", "AMOUNT2", "Column3", "Column4", "Column5"}));
}

TEST(TableWriter, AutoFilterCriteria) {
  DxfList dxfs;
  const auto color = model::Color::from_rgb(0x00FF00);
  std::vector<model::FilterPair> criteria = {
      {0, FilterCriterion(FilterCriterion::Values{{"a&b", "2"}, true})},
      {1, FilterCriterion(FilterCriterion::Custom{{" >= ", "5"}, {{"=", "x"}}, true})},
      {2, FilterCriterion(FilterCriterion::Top10{true, true, 7})},
      {3, FilterCriterion(FilterCriterion::AboveAverage{false})},
      {4, FilterCriterion(FilterCriterion::FillColor{color})},
      {5, FilterCriterion(FilterCriterion::FontColor{color})},
      {6, FilterCriterion(FilterCriterion::FillColor{color})},
      {7, FilterCriterion(FilterCriterion::Icon{"3Arrows", 2})},
  };
  EXPECT_EQ(write_autofilter(range(3, 1, 0, 0), criteria, dxfs),
            "<autoFilter ref=\"A1:B4\">"
            "<filterColumn colId=\"0\"><filters blank=\"1\"><filter val=\"a&amp;b\"/>"
            "<filter val=\"2\"/></filters></filterColumn>"
            "<filterColumn colId=\"1\"><customFilters and=\"1\"><customFilter "
            "operator=\"greaterThanOrEqual\" val=\"5\"/><customFilter val=\"x\"/></customFilters>"
            "</filterColumn>"
            "<filterColumn colId=\"2\"><top10 top=\"0\" percent=\"1\" val=\"7\"/></filterColumn>"
            "<filterColumn colId=\"3\"><dynamicFilter type=\"belowAverage\"/></filterColumn>"
            "<filterColumn colId=\"4\"><colorFilter dxfId=\"0\"/></filterColumn>"
            "<filterColumn colId=\"5\"><colorFilter dxfId=\"1\" cellColor=\"0\"/></filterColumn>"
            "<filterColumn colId=\"6\"><colorFilter dxfId=\"0\"/></filterColumn>"
            "<filterColumn colId=\"7\"><iconFilter iconSet=\"3Arrows\" iconId=\"2\"/>"
            "</filterColumn></autoFilter>");
  EXPECT_EQ(dxfs.size(), 2u);
  EXPECT_EQ(write_autofilter(range(0, 0, 0, 0), {}, dxfs), "<autoFilter ref=\"A1\"/>");
}

TEST(TableWriter, TablePartText) {
  model::Table t;
  t.range = range(0, 0, 4, 2);
  t.totals_row = true;
  t.columns.resize(3);
  t.columns[0].name = "Item";
  t.columns[0].totals_label = "Total";
  t.columns[1].name = "Qty";
  t.columns[1].totals = model::TotalsFunction::Sum;
  t.columns[1].totals_label = "ignored";
  t.columns[2].name = "Price";
  t.columns[2].totals = model::TotalsFunction::Custom;
  t.columns[2].totals_label = "=SUBTOTAL(109,[Price])";
  t.columns[2].formula = "=[@Qty]*2";
  DxfList dxfs;
  const std::string text = write_table_part(t, table_column_names(t), "T", 3, dxfs);
  EXPECT_NE(text.find("id=\"3\" name=\"T\" displayName=\"T\" ref=\"A1:C5\" totalsRowCount=\"1\">"
                      "<autoFilter ref=\"A1:C4\"/><tableColumns count=\"3\">"
                      "<tableColumn id=\"1\" name=\"Item\" totalsRowLabel=\"Total\"/>"
                      "<tableColumn id=\"2\" name=\"Qty\" totalsRowFunction=\"sum\"/>"
                      "<tableColumn id=\"3\" name=\"Price\" totalsRowFunction=\"custom\">"
                      "<calculatedColumnFormula>[[#This Row], [Qty]]*2</calculatedColumnFormula>"
                      "<totalsRowFormula>SUBTOTAL(109,[Price])</totalsRowFormula></tableColumn>"
                      "</tableColumns><tableStyleInfo name=\"TableStyleMedium2\""),
            std::string::npos)
      << text;
  t.header_row = false;
  t.totals_row = false;
  const std::string bare = write_table_part(t, table_column_names(t), "T", 3, dxfs);
  EXPECT_NE(bare.find("headerRowCount=\"0\" totalsRowShown=\"0\"><tableColumns"),
            std::string::npos);
}

TEST(TableWriter, TablesAndFiltersRoundTrip) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::Cell stored;
  stored.value = core::Value::text("not the header");
  model::cell_store_set(s.cells, 0, 1, stored);
  model::Table sales;
  sales.name = "Sales 2024";
  sales.range = range(0, 1, 9, 3);
  sales.columns.resize(3);
  sales.columns[0].name = "Amount";
  sales.columns[1].name = "Amount";
  sales.style = "TableStyleLight9";
  sales.banded_rows = true;
  s.tables.push_back(sales);
  model::Table other;
  other.name = "sales_2024";
  other.range = range(20, 0, 25, 1);
  other.columns.resize(2);
  other.columns[0].name = "A";
  other.columns[1].name = "B";
  other.filter = {{1, FilterCriterion(FilterCriterion::FontColor{model::Color::from_theme(4, 0)})}};
  s.tables.push_back(other);
  model::Table lost;  // only a header and a totals row
  lost.name = "Lost";
  lost.range = range(30, 0, 30, 0);
  lost.totals_row = true;
  lost.columns.resize(1);
  lost.columns[0].name = "X";
  s.tables.push_back(lost);
  model::AutoFilter filter;
  filter.range = range(40, 5, 50, 6);
  filter.criteria = {
      {0, FilterCriterion(FilterCriterion::FillColor{model::Color::from_rgb(0xFF0000)})},
      {1, FilterCriterion(FilterCriterion::Values{{"x"}, false})}};
  s.autofilter = filter;

  auto written = write_workbook_package(wb, PackageKind::StandardWorkbook, "t.xlsx");
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->notices, std::vector<std::string>{"sheet \"Sheet1\": 1 table was not saved"});
  EXPECT_EQ(entry_text(written->bytes, "xl/tables/table3.xml"), "<missing>");
  const std::string sheet = entry_text(written->bytes, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<tableParts count=\"2\"><tablePart r:id=\"rId1\"/><tablePart "
                       "r:id=\"rId2\"/></tableParts></worksheet>"),
            std::string::npos);
  EXPECT_NE(entry_text(written->bytes, "xl/styles.xml").find("<dxfs count=\"2\">"),
            std::string::npos);

  auto read = read_workbook_package(written->bytes);
  ASSERT_TRUE(read.has_value()) << read.error().text;
  const model::Sheet& back = *read->workbook.sheets[0];
  ASSERT_EQ(back.tables.size(), 2u);
  EXPECT_EQ(back.tables[0].name, "Sales_2024");
  EXPECT_EQ(back.tables[0].columns[1].name, "Amount2");
  EXPECT_EQ(back.tables[0].columns[2].name, "Column3");
  EXPECT_EQ(back.tables[0].style, "TableStyleLight9");
  EXPECT_TRUE(back.tables[0].banded_rows);
  EXPECT_EQ(back.tables[1].name, "sales_20242");
  EXPECT_EQ(back.tables[1].filter, other.filter);
  const model::Cell* header = model::cell_store_get(back.cells, 0, 1);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->value.as_text(), "Amount");
  ASSERT_TRUE(back.autofilter.has_value());
  EXPECT_EQ(*back.autofilter, filter);

  auto again = write_workbook_package(read->workbook, PackageKind::StandardWorkbook, "t.xlsx");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(entry_text(again->bytes, "xl/tables/table1.xml"),
            entry_text(written->bytes, "xl/tables/table1.xml"));
  EXPECT_EQ(entry_text(again->bytes, "xl/styles.xml"), entry_text(written->bytes, "xl/styles.xml"));
}

TEST(TableWriter, SheetFilterOverATableMovesIntoIt) {
  model::Sheet s = model::new_sheet("S");
  model::Table t;
  t.range = range(0, 1, 19, 5);
  s.tables.push_back(t);
  model::AutoFilter f;
  f.range = range(1, 1, 8, 3);
  f.criteria = {{0, FilterCriterion(FilterCriterion::Top10{false, false, 3})}};
  s.autofilter = f;
  auto tables = tables_to_write(s);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].filter, f.criteria);
  f.range = range(1, 2, 8, 3);  // not starting at the table's first column
  s.autofilter = f;
  EXPECT_TRUE(tables_to_write(s)[0].filter.empty());
}

}  // namespace
}  // namespace tabulorix::xlsx
