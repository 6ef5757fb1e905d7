#include "tabulorix/xlsx/read/new_sheet.h"

#include <gtest/gtest.h>

#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/read/tests/frame_test_support.h"

namespace tabulorix::xlsx {
namespace {

using testing::make_zip;
using testing::rels_part;
using testing::workbook_xml;
using testing::worksheet_xml;

TEST(NewSheet, ConsecutiveIds) {
  const model::Sheet a = new_sheet("A");
  const model::Sheet b = new_sheet("B");
  EXPECT_EQ(b.id, a.id + 1);
  EXPECT_EQ(b.name, "B");
}

// A sheet whose part says nothing about page setup or view keeps the constructor's defaults.
TEST(NewSheet, ReadSheetWithoutPageSetup) {
  auto read = read_workbook_package(make_zip({
      {"_rels/.rels", rels_part({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml", workbook_xml({{"S", "rId1"}})},
      {"xl/_rels/workbook.xml.rels", rels_part({{"rId1", "worksheet", "worksheets/s1.xml"}})},
      {"xl/worksheets/s1.xml", worksheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")},
  }));
  ASSERT_TRUE(read) << read.error().text;
  ASSERT_EQ(read->workbook.sheets.size(), 1u);
  const model::Sheet& sheet = *read->workbook.sheets[0];
  const model::PrintSettings& print = sheet.print;
  EXPECT_EQ(print.paper, "Letter");
  EXPECT_EQ(print.orientation, model::Orientation::Portrait);
  EXPECT_EQ(print.scale, 100);
  EXPECT_EQ(print.margins.left, 0.7f);
  EXPECT_EQ(print.margins.right, 0.7f);
  EXPECT_EQ(print.margins.top, 0.75f);
  EXPECT_EQ(print.margins.bottom, 0.75f);
  EXPECT_EQ(print.margins.header, 0.3f);
  EXPECT_EQ(print.margins.footer, 0.3f);
  EXPECT_EQ(print.page_order, model::PageOrder::downThenOver);
  EXPECT_TRUE(print.hf_scale_with_doc);
  EXPECT_TRUE(print.hf_align_with_margins);
  EXPECT_FALSE(print.print_area || print.title_rows || print.title_cols || print.fit_to);
  EXPECT_EQ(sheet.default_col_width, 64);
  EXPECT_EQ(sheet.default_row_height, 20);
  EXPECT_EQ(sheet.zoom, 100);
  EXPECT_EQ(sheet.view, model::SheetViewMode::normal);
  EXPECT_TRUE(sheet.show_gridlines && sheet.show_headings && sheet.show_zeros);
  EXPECT_FALSE(sheet.show_formulas || sheet.right_to_left);
}

}  // namespace
}  // namespace tabulorix::xlsx
