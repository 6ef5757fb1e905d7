// Default sizes, columns, views and print settings of a worksheet read into the sheet.

#include "tabulorix/xlsx/read/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabulorix/xlsx/read/tests/worksheet_test_support.h"

namespace tabulorix::xlsx {
namespace {

using testing::read_sheet;
using testing::sheet_part;

model::Sheet read_layout(std::string_view before, std::string_view after = "") {
  XlsxReadContext context;
  context.style_index_map = {0, 7};
  return read_sheet(context, sheet_part("", before, after));
}

TEST(WorksheetLayout, DefaultSizes) {
  struct Case {
    std::string format;
    float col_width;
    float row_height;
  };
  const std::vector<Case> cases = {
      {R"(<sheetFormatPr defaultColWidth="9.140625"/>)", 64, 20},
      {R"(<sheetFormatPr defaultColWidth="8.43" defaultRowHeight="12.75"/>)", 59, 17},
      {R"(<sheetFormatPr baseColWidth="8" defaultRowHeight="15"/>)", 64, 20},
      {R"(<sheetFormatPr baseColWidth="10"/>)", 80, 20},
      {R"(<sheetFormatPr defaultColWidth="-1" baseColWidth="10" defaultRowHeight="0"/>)", 64, 20},
      {R"(<sheetFormatPr defaultColWidth="1000" defaultRowHeight="1000"/>)", 1785, 546},
  };
  for (const Case& c : cases) {
    const model::Sheet sheet = read_layout(c.format);
    EXPECT_EQ(sheet.default_col_width, c.col_width) << c.format;
    EXPECT_EQ(sheet.default_row_height, c.row_height) << c.format;
  }
}

TEST(WorksheetLayout, Columns) {
  const model::Sheet sheet = read_layout(
      R"(<sheetFormatPr defaultColWidth="8.43"/><cols>)"
      R"(<col min="3" max="1" hidden="1"/><col min="1" max="1" width="8.43"/>)"
      R"(<col min="2" max="2" width="8.43" customWidth="1"/><col min="3" max="4" width="20" style="1"/>)"
      R"(<col min="5" max="5" style="9" outlineLevel="12" collapsed="1"/>)"
      R"(<col min="16383" max="20000" hidden="1"/></cols>)");
  EXPECT_EQ(sheet.cols.find(0), nullptr);
  ASSERT_NE(sheet.cols.find(1), nullptr);
  EXPECT_EQ(*sheet.cols.find(1)->size, 59.0f);
  EXPECT_EQ(*sheet.cols.find(3)->size, 140.0f);
  EXPECT_EQ(sheet.cols.find(3)->style, 7u);
  EXPECT_FALSE(sheet.cols.find(4)->style);
  EXPECT_EQ(sheet.cols.find(4)->outline, 7);
  EXPECT_TRUE(sheet.cols.find(16383)->hidden);
  EXPECT_TRUE(sheet.cols.find(16382)->hidden);
  EXPECT_EQ(sheet.cols.size(), 6u);

  // Two cols elements: both are read from the root.
  const model::Sheet two = read_layout(
      R"(<cols><col min="1" max="1" hidden="1"/></cols><cols><col min="2" max="2" hidden="1"/></cols>)");
  EXPECT_EQ(two.cols.size(), 2u);
}

TEST(WorksheetLayout, ColumnBudget) {
  std::string cols = "<cols>";
  for (int i = 0; i < 62; ++i) cols += R"(<col min="1" max="16384" hidden="1"/>)";
  cols += "</cols>";
  XlsxReadContext context;
  const auto read = read_worksheet_xml(context, sheet_part("", cols), {}, "S");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(),
            (XlsxReadError{XlsxReadError::Kind::TooLarge,
                           "sheet \"S\": more than 1000000 expanded column assignments"}));
  // Records that change nothing use no budget.
  cols = "<cols>";
  for (int i = 0; i < 62; ++i) cols += R"(<col min="1" max="16384" width="9.140625"/>)";
  EXPECT_TRUE(read_worksheet_xml(context, sheet_part("", cols + "</cols>"), {}, "S"));
}

TEST(WorksheetLayout, Views) {
  struct Case {
    std::string view;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> freeze;
    std::string top_left;
    std::string active;
    std::uint16_t zoom;
  };
  const auto views = [](std::string v) { return "<sheetViews>" + v + "</sheetViews>"; };
  const std::vector<Case> cases = {
      {R"(<sheetView zoomScale="5"><pane xSplit="1.5" topLeftCell="B1" state="frozen"/></sheetView>)",
       std::pair{0u, 1u}, "B1", "A1", 10},
      {R"(<sheetView zoomScale="1000"><pane xSplit="2" ySplit="3" state="split"/></sheetView>)",
       std::nullopt, "A1", "A1", 400},
      {R"(<sheetView topLeftCell="C5"><pane ySplit="2" topLeftCell="A3" activePane="bottomLeft" state="frozenSplit"/>)"
       R"(<selection pane="topLeft" activeCell="B1"/><selection pane="bottomLeft" activeCell="D9"/>)"
       R"(<selection pane="bottomRight" activeCell="E4"/></sheetView>)",
       std::pair{2u, 0u}, "A3", "D9", 100},
      {R"(<sheetView><selection pane="bottomLeft" activeCell="C2"/><selection activeCell="$B$7"/>)"
       R"(<selection activeCell="F1"/></sheetView><sheetView zoomScale="50"/>)",
       std::nullopt, "A1", "B7", 100},
      {R"(<sheetView><selection activeCell="B2:C3"/></sheetView>)", std::nullopt, "A1", "A1", 100},
  };
  for (const Case& c : cases) {
    const model::Sheet sheet = read_layout(views(c.view));
    EXPECT_EQ(sheet.freeze, c.freeze) << c.view;
    EXPECT_EQ(sheet.view_top_left, *core::parse_cell_a1(c.top_left)) << c.view;
    EXPECT_EQ(sheet.view_active, *core::parse_cell_a1(c.active)) << c.view;
    EXPECT_EQ(sheet.zoom, c.zoom) << c.view;
  }
  const model::Sheet flags = read_layout(views(
      R"(<sheetView showGridLines="0" showRowColHeaders="false" showFormulas="1" showZeros="0" )"
      R"(showOutlineSymbols="0" rightToLeft="1" view="pageBreakPreview"/>)"));
  EXPECT_FALSE(flags.show_gridlines);
  EXPECT_FALSE(flags.show_headings);
  EXPECT_TRUE(flags.show_formulas);
  EXPECT_FALSE(flags.show_zeros);
  EXPECT_FALSE(flags.show_outline_symbols);
  EXPECT_TRUE(flags.right_to_left);
  EXPECT_EQ(flags.view, model::SheetViewMode::pageBreakPreview);
}

TEST(WorksheetLayout, PrintSettings) {
  const std::string header(300, 'h');
  const model::Sheet sheet = read_layout(
      R"(<sheetPr><tabColor theme="4" tint="-0.5"/><outlinePr summaryBelow="0"/>)"
      R"(<pageSetUpPr fitToPage="1"/></sheetPr>)",
      R"(<printOptions gridLines="1" horizontalCentered="true"/>)"
      R"(<pageMargins left="0.5" right="99" top="-1" bottom="0.75" header="0.3" footer="0.3"/>)"
      R"(<pageSetup paperSize="9" scale="5" fitToHeight="0" fitToWidth="40000" orientation="landscape" )"
      R"(pageOrder="overThenDown" firstPageNumber="3" useFirstPageNumber="1"/>)"
      R"(<headerFooter differentFirst="1" alignWithMargins="0"><oddHeader>)" +
          header +
          R"(</oddHeader><firstFooter>&amp;P</firstFooter></headerFooter>)"
          R"(<rowBreaks><brk id="0"/><brk id="10" man="1"/></rowBreaks>)"
          R"(<colBreaks><brk id="16384"/><brk id="3"/></colBreaks>)");
  EXPECT_EQ(sheet.tab_color, model::Color::from_theme(4, -500));
  EXPECT_FALSE(sheet.summary_below);
  EXPECT_TRUE(sheet.summary_right);
  const model::PrintSettings& p = sheet.print;
  EXPECT_TRUE(p.gridlines);
  EXPECT_TRUE(p.center_h);
  EXPECT_FALSE(p.center_v);
  EXPECT_EQ(p.margins.left, 0.5f);
  EXPECT_EQ(p.margins.right, 50.0f);
  EXPECT_EQ(p.margins.top, 0.0f);
  EXPECT_EQ(p.paper, "A4");
  EXPECT_EQ(p.scale, 10);
  EXPECT_EQ(p.fit_to, (std::pair<std::uint16_t, std::uint16_t>{32767, 0}));
  EXPECT_EQ(p.orientation, model::Orientation::Landscape);
  EXPECT_EQ(p.page_order, model::PageOrder::overThenDown);
  EXPECT_EQ(p.first_page_number, 3u);
  EXPECT_EQ(p.header, std::string(255, 'h'));
  EXPECT_EQ(p.first_footer, "&P");
  EXPECT_TRUE(p.different_first);
  EXPECT_FALSE(p.hf_align_with_margins);
  EXPECT_TRUE(p.hf_scale_with_doc);
  EXPECT_EQ(p.row_breaks, std::vector<std::uint32_t>{10});
  EXPECT_EQ(p.col_breaks, std::vector<std::uint32_t>{3});
  EXPECT_EQ(paper_size_name(2), std::nullopt);
  EXPECT_EQ(paper_size_name(88), "B6");
}

TEST(WorksheetLayout, ReaderElementForm) {
  vexil::xml::XmlElement root("x:a");
  root.attributes.push_back({"r:id", "rId1"});
  root.children.push_back({vexil::xml::XmlText{"one "}});
  root.children.push_back({vexil::xml::XmlComment{"dropped"}});
  vexil::xml::XmlElement child("b");
  child.children.push_back({vexil::xml::XmlElement("c")});
  root.children.push_back({std::move(child)});
  root.children.push_back({vexil::xml::XmlCData{"two"}});
  const XlsxElement e = reader_element_from_xml(root);
  EXPECT_EQ(e.name, "a");
  EXPECT_EQ(e.attributes, (std::vector<XlsxAttribute>{{"id", "rId1"}}));
  EXPECT_EQ(e.text, "one two");
  ASSERT_EQ(e.children.size(), 1u);
  EXPECT_EQ(e.children[0].name, "b");
  ASSERT_EQ(e.children[0].children.size(), 1u);
  EXPECT_EQ(e.children[0].children[0].name, "c");
}

}  // namespace
}  // namespace tabulorix::xlsx
