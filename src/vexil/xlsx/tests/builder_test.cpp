#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vexil/xlsx/row_writer.h"
#include "vexil/xlsx/sheet_data.h"
#include "vexil/xlsx/worksheet.h"
#include "vexil/xlsx/worksheet_builder.h"
#include "xlsx_test_support.h"

namespace vexil::xlsx {
namespace {

using V = XlsxCellValue;

std::string row_text(const XlsxRow& row) {
  xml::XmlWriter writer;
  xlsx_write_row(writer, row);
  return xml::xml_writer_finish(writer);
}

XlsxCell cell(std::uint32_t r, std::uint32_t c, V value) {
  XlsxCell out;
  out.row = r;
  out.col = c;
  out.value = std::move(value);
  return out;
}

TEST(RowWriter, RowsAndCells) {
  XlsxRow empty;
  empty.index = 4;
  EXPECT_EQ(row_text(empty), R"(<row r="5"/>)");

  XlsxRow row;
  row.style = 3;
  row.height = 15.5;
  row.outline_level = 2;
  row.other_attributes = {{"x14ac:dyDescent", "0.25"}, {"bad name", "x"}};
  XlsxCell styled = cell(0, 0, V{});
  styled.style = 2;
  row.cells.push_back(styled);
  XlsxCell shared = cell(0, 1, V{});
  shared.formula = XlsxFormula{
      "", XlsxFormulaKind::Shared, 0, std::nullopt, {{"t", "shared"}, {"si", "0"}, {"aca", "1"}}};
  row.cells.push_back(shared);
  row.cells.push_back(cell(0, 2, V{V::Error{7}}));
  row.cells.push_back(cell(0, 3, V{V::Bool{true}}));
  row.cells.push_back(cell(2, 4, V{V::Number{-0.0}}));
  row.cells.push_back(cell(0, 5, V{V::Number{1e16}}));
  row.cells.push_back(cell(0, 6, V{V::Text{base::SharedText::from("_x0041_ <&>")}}));
  row.cells.push_back(cell(0, 7, V{V::SharedString{12}}));
  XlsxRichText rich;
  rich.text = base::SharedText::from("r");
  row.cells.push_back(cell(0, 8, V{V::RichText{base::Arc<XlsxRichText>::make(rich)}}));
  EXPECT_EQ(
      row_text(row),
      R"(<row r="1" s="3" customFormat="1" ht="15.5" outlineLevel="2" x14ac:dyDescent="0.25">)"
      R"(<c r="A1" s="2"/><c r="B1"><f t="shared" si="0" aca="1"/></c>)"
      R"(<c r="C1" t="e"><v>#GETTING_DATA</v></c><c r="D1" t="b"><v>1</v></c>)"
      R"(<c r="E3"><v>0</v></c><c r="F1"><v>1E16</v></c>)"
      R"(<c r="G1" t="str"><v>_x005F_x0041_ &lt;&amp;&gt;</v></c><c r="H1" t="s"><v>12</v></c>)"
      R"(<c r="I1" t="inlineStr"><is><t>r</t></is></c></row>)");
}

// Rows written and read again are the rows given.
TEST(RowWriter, RoundTripThroughTheReader) {
  XlsxRow row;
  row.index = 9;
  row.hidden = true;
  row.cells.push_back(cell(9, 0, V{V::Number{0.1}}));
  row.cells.push_back(cell(9, 1, V{V::Text{base::SharedText::from(" a\tb\r_x0041_")}}));
  row.cells.push_back(cell(9, 2, V{V::Date{"2023-01-02T10:00:00"}}));
  XlsxCell array = cell(9, 3, V{V::Number{4}});
  array.formula = XlsxFormula{"SUM(A1:A2)",
                              XlsxFormulaKind::Array,
                              std::nullopt,
                              sheetref::RangeRef{{9, 3}, {10, 3}},
                              {{"t", "array"}, {"ref", "D10:D11"}}};
  row.cells.push_back(array);
  XlsxSheetDataTally tally;
  const auto back = xlsx_read_sheet_data(
      tally, testing::parse_part(
                 "<row xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"" +
                 row_text(row).substr(4)));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, row);
}

TEST(WorksheetBuilder, NewSheetInSchemaOrder) {
  XlsxWorksheet ws;
  XlsxColumn col;
  col.first_col = 0;
  col.last_col = 2;
  col.width = 12.5;
  ws.cols.push_back(col);
  ws.merges.push_back({{0, 0}, {1, 1}});
  ws.elements.format = XlsxSheetFormat{};
  ws.elements.format->default_row_height = 15;
  ws.elements.drawing_rid = "rId1";
  ws.elements.legacy_drawing_rid = "rId2";
  ws.elements.table_part_rids = {"rId3"};
  std::vector<XlsxRow> rows(2);
  rows[0].index = 1;
  rows[0].cells.push_back(cell(1, 3, V{V::Number{1}}));
  rows[1].index = 8;
  rows[1].cells.push_back(cell(8, 1, V{V::Number{2}}));
  EXPECT_EQ(
      xlsx_build_worksheet_part(ws, rows),
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<dimension ref="B2:D9"/><sheetFormatPr defaultRowHeight="15"/>)"
      R"(<cols><col min="1" max="3" width="12.5"/></cols>)"
      R"(<sheetData><row r="2"><c r="D2"><v>1</v></c></row><row r="9"><c r="B9"><v>2</v></c></row></sheetData>)"
      R"(<mergeCells count="1"><mergeCell ref="A1:B2"/></mergeCells>)"
      R"(<drawing r:id="rId1"/><legacyDrawing r:id="rId2"/>)"
      R"(<tableParts count="1"><tablePart r:id="rId3"/></tableParts></worksheet>)");
  EXPECT_NE(xlsx_build_worksheet_part(XlsxWorksheet{}, {}).find(R"(<dimension ref="A1"/>)"),
            std::string::npos);
}

TEST(WorksheetBuilder, KeptRootMergesInSchemaOrder) {
  XlsxWorksheet ws;
  ws.root = testing::parse_part(
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
      R"(xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" )"
      R"(xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision" )"
      R"(mc:Ignorable="x14ac xr" xr:uid="{1}"><sheetPr/><dimension ref="A1:Z99"/><sheetData/>)"
      R"(<sheetProtection sheet="1"/><mergeCells count="7" foreign="f"><mergeCell ref="A1:B1"/></mergeCells>)"
      R"(<printOptions/><drawing r:id="old" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"/>)"
      R"(<extLst/><tableParts count="1"/><tableParts count="2"/></worksheet>)");
  xlsx_read_worksheet_elements(ws);
  ws.merges = {{{0, 0}, {0, 2}}, {{3, 3}, {4, 4}}};
  ws.elements.drawing_rid.reset();
  ws.elements.table_part_rids = {"rId5"};
  const std::string text = xlsx_build_worksheet_part(ws, {});
  EXPECT_EQ(
      text,
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
      R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
      R"(xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" )"
      R"(xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision" )"
      R"(mc:Ignorable="x14ac xr" xr:uid="{1}"><sheetPr/><dimension ref="A1"/><sheetData></sheetData>)"
      R"(<sheetProtection sheet="1"/><mergeCells count="2" foreign="f"><mergeCell ref="A1:C1"/>)"
      R"(<mergeCell ref="D4:E5"/></mergeCells><printOptions/><extLst/>)"
      R"(<tableParts count="1"><tablePart r:id="rId5"/></tableParts></worksheet>)");
}

TEST(WorksheetBuilder, SheetView) {
  const auto ws = [] {
    XlsxWorksheet w;
    w.root = testing::parse_part(
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetViews>)"
        R"(<sheetView workbookViewId="0" tabSelected="true" odd="1"><pane xSplit="1.5" state="frozen"/>)"
        R"(<selection activeCell="B2" sqref=" A1  B2:C3 A:B 3:4"/><selection/><extLst/></sheetView>)"
        R"(</sheetViews></worksheet>)");
    xlsx_read_worksheet_elements(w);
    return w;
  }();
  xml::XmlWriter writer;
  xml::xml_write_tree(writer, xlsx_build_sheet_view(ws.elements.sheet_views.at(0)));
  EXPECT_EQ(
      xml::xml_writer_finish(writer),
      R"(<sheetView tabSelected="1" workbookViewId="0" odd="1"><pane xSplit="1.5" state="frozen"/>)"
      R"(<selection activeCell="B2" sqref="A1 B2:C3 A:B 3:4"/><selection/><extLst/></sheetView>)");
}

}  // namespace
}  // namespace vexil::xlsx
