#include "vexil/xlsx/worksheet.h"

#include <gtest/gtest.h>

#include <string>

#include "xlsx_test_support.h"

namespace vexil::xlsx {
namespace {

using sheetref::RangeRef;

XlsxWorksheet read(const std::string& children) {
  XlsxWorksheet ws;
  ws.root = testing::parse_part(
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
      R"(xmlns:s="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
      children + "</worksheet>");
  xlsx_read_worksheet_elements(ws);
  return ws;
}

TEST(Worksheet, ColumnsAndMerges) {
  const auto ws = read(
      R"(<cols><col min="0" max="1"/><col min="16385" max="16385"/><col min="5" max="4"/><col max="2"/>)"
      R"(<col min="3" max="20000" width="abc" customWidth="yes" outlineLevel="9" style="-1"/>)"
      R"(<col min="1" max="1" width=" 9.5 " hidden="1" bestFit="true" style="4"/></cols>)"
      R"(<cols><col min="7" max="7"/></cols>)"
      R"(<mergeCells count="4"><mergeCell ref="A1"/><mergeCell ref="A1:A1"/><mergeCell ref="B3:A1"/>)"
      R"(<mergeCell ref="junk"/><mergeCell/></mergeCells>)");
  ASSERT_EQ(ws.cols.size(), 2u);
  XlsxColumn wide;
  wide.first_col = 2;
  wide.last_col = 16383;
  wide.outline_level = 7;
  EXPECT_EQ(ws.cols[0], wide);
  EXPECT_EQ(ws.cols[1].width, 9.5);
  EXPECT_TRUE(ws.cols[1].hidden && ws.cols[1].best_fit);
  EXPECT_EQ(ws.cols[1].style, 4u);
  EXPECT_EQ(ws.merges, (std::vector<RangeRef>{{{0, 0}, {2, 1}}}));
}

TEST(Worksheet, ViewsFormatAndIds) {
  const auto ws = read(
      R"(<sheetViews><sheetView tabSelected="1" zoomScale="85" workbookViewId="0" extra="x" showGridLines="maybe">)"
      R"(<pane xSplit="2" ySplit="inf" topLeftCell="C1" state="frozen" odd="1"/>)"
      R"(<selection pane="topRight" activeCell="C1" sqref="A1 B2:C3&#9;junk&#xA0;D4"/><selection/>)"
      R"(<pivotSelection pane="x"/><extLst/></sheetView><s:sheetView/></sheetViews>)"
      R"(<sheetFormatPr defaultRowHeight="15" outlineLevelRow="12" count="3" x14ac:dyDescent="0.25" )"
      R"(xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac"/>)"
      R"(<drawing/><drawing r:id="rId9"/><legacyDrawing id="rId3"/>)"
      R"(<tableParts><tablePart r:id="rId1"/><tablePart/><tablePart id="rId2"/></tableParts>)");
  const XlsxSheetElements& e = ws.elements;
  ASSERT_EQ(e.sheet_views.size(), 2u);  // the prefixed one is in the main namespace too
  const XlsxSheetView& v = e.sheet_views[0];
  EXPECT_EQ(v.tab_selected, true);
  EXPECT_FALSE(v.show_grid_lines);
  EXPECT_EQ(v.zoom_scale, 85u);
  EXPECT_EQ(v.other_attributes, (AttributePairs{{"extra", "x"}}));
  ASSERT_TRUE(v.pane);
  EXPECT_EQ(v.pane->x_split, 2.0);
  EXPECT_FALSE(v.pane->y_split);
  EXPECT_EQ(v.pane->other_attributes, (AttributePairs{{"odd", "1"}}));
  ASSERT_EQ(v.selections.size(), 2u);
  EXPECT_EQ(v.selections[0].sqref,
            (std::vector<RangeRef>{{{0, 0}, {0, 0}}, {{1, 1}, {2, 2}}, {{3, 3}, {3, 3}}}));
  EXPECT_TRUE(v.selections[1].sqref.empty());
  ASSERT_EQ(v.other_children.size(), 2u);
  EXPECT_EQ(v.other_children[0].name, "pivotSelection");
  EXPECT_EQ(v.other_children[1].name, "extLst");
  ASSERT_TRUE(e.format);
  EXPECT_EQ(e.format->default_row_height, 15.0);
  EXPECT_EQ(e.format->outline_level_row, 12u);
  EXPECT_EQ(e.format->other_attributes, (AttributePairs{{"x14ac:dyDescent", "0.25"}}));
  EXPECT_FALSE(e.drawing_rid);
  EXPECT_EQ(e.legacy_drawing_rid, "rId3");
  EXPECT_EQ(e.table_part_rids, (std::vector<std::string>{"rId1", "rId2"}));

  const auto empty = read("<sheetFormatPr/>");
  ASSERT_TRUE(empty.elements.format);
  EXPECT_EQ(*empty.elements.format, XlsxSheetFormat{});
  EXPECT_FALSE(read("").elements.format);
}

}  // namespace
}  // namespace vexil::xlsx
