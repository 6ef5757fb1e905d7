#include <gtest/gtest.h>

#include <string>

#include "vexil/xlsx/sheet_reading.h"
#include "vexil/xlsx/worksheet.h"
#include "xlsx_test_support.h"

namespace vexil::xlsx {
namespace {

using sheetref::RangeRef;
using testing::make_rels;
using testing::parse_part;

RangeRef rg(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  return RangeRef{{r0, c0}, {r1, c1}};
}

XlsxWorksheet read_sheet(const std::string& body, opc::Relationships rels = {}) {
  XlsxWorksheet sheet;
  sheet.path = "xl/worksheets/sheet1.xml";
  sheet.root =
      parse_part("<worksheet " + std::string(testing::kMain) + ">" + body + "</worksheet>");
  sheet.rels = std::move(rels);
  xlsx_read_worksheet_elements(sheet);
  return sheet;
}

TEST(SheetReading, SqrefSplitsAtUnicodeSpaceAndSkipsJunk) {
  EXPECT_EQ(xlsx_parse_sqref("A1 B2:C3\tjunk\xC2\xA0"
                             "D4\xE3\x80\x80 "),
            (std::vector<RangeRef>{rg(0, 0, 0, 0), rg(1, 1, 2, 2), rg(3, 3, 3, 3)}));
  EXPECT_TRUE(xlsx_parse_sqref("").empty());
  EXPECT_TRUE(xlsx_parse_sqref(" junk ").empty());
  const auto e = parse_part(R"(<e ref="A1" a="1" count="2" sqref="A1" known="3" b="4"/>)");
  EXPECT_EQ(xlsx_collect_other_attributes(e, {"known"}), (AttributePairs{{"a", "1"}, {"b", "4"}}));
}

TEST(WorksheetElements, Columns) {
  const auto sheet = read_sheet(
      R"(<cols>)"
      R"(<col min="0" max="2"/><col min="16385" max="16385"/><col min="5" max="4"/><col max="3"/>)"
      R"(<col min="3" max="20000" width="abc" customWidth="yes" outlineLevel="9" style="-1"/>)"
      R"(<col min="1" max="1" width=" 12.5 " bestFit="1" hidden="true" collapsed="on" style="4"/>)"
      R"(<col min="2" max="2" width="inf"/><col min="2" max="2" width="NaN"/>)"
      R"(</cols><cols><col min="9" max="9"/></cols>)");
  ASSERT_EQ(sheet.cols.size(), 4u);
  const XlsxColumn& wide = sheet.cols[0];
  EXPECT_EQ(wide.first_col, 2u);
  EXPECT_EQ(wide.last_col, 16383u);
  EXPECT_FALSE(wide.width);
  EXPECT_FALSE(wide.custom_width);
  EXPECT_EQ(wide.outline_level, 7);
  EXPECT_FALSE(wide.style);
  const XlsxColumn& first = sheet.cols[1];
  EXPECT_EQ(first.first_col, 0u);
  EXPECT_EQ(first.width, 12.5);
  EXPECT_TRUE(first.best_fit && first.hidden && first.collapsed);
  EXPECT_EQ(first.style, 4u);
  EXPECT_FALSE(sheet.cols[2].width);
  EXPECT_FALSE(sheet.cols[3].width);
}

TEST(WorksheetElements, MergesDropSingleCellsAndJunk) {
  const auto sheet = read_sheet(
      R"(<mergeCells count="9"><mergeCell ref="A1"/><mergeCell ref="A1:A1"/>)"
      R"(<mergeCell ref="B3:A1"/><mergeCell ref="nope"/><mergeCell/><mergeCell ref="C:D"/>)"
      R"(</mergeCells>)");
  EXPECT_EQ(sheet.merges, (std::vector<RangeRef>{rg(0, 0, 2, 1), rg(0, 2, 1048575, 3)}));
}

TEST(WorksheetElements, ViewsSelectionsAndOtherChildren) {
  const auto sheet = read_sheet(
      R"(<sheetViews><sheetView tabSelected="1" zoomScale="85" workbookViewId="0" showGridLines="x")"
      R"( xr:uid="{1}" xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision">)"
      R"(<pane xSplit="2" ySplit="3.5" topLeftCell="C4" activePane="bottomRight" state="frozen" extra="e"/>)"
      R"(<selection pane="bottomRight" activeCell="C4" activeCellId="1" sqref="A1 B2:C3 junk D4"/>)"
      R"(<selection/><pivotSelection pane="topRight"/><extLst><ext uri="u"/></extLst>)"
      R"(</sheetView><x:sheetView xmlns:x="urn:other"/></sheetViews>)");
  ASSERT_EQ(sheet.elements.sheet_views.size(), 1u);
  const XlsxSheetView& view = sheet.elements.sheet_views[0];
  EXPECT_EQ(view.tab_selected, true);
  EXPECT_EQ(view.zoom_scale, 85u);
  EXPECT_EQ(view.workbook_view_id, 0u);
  EXPECT_FALSE(view.show_grid_lines);
  EXPECT_EQ(view.other_attributes, (AttributePairs{{"xr:uid", "{1}"}}));
  ASSERT_TRUE(view.pane);
  EXPECT_EQ(view.pane->x_split, 2.0);
  EXPECT_EQ(view.pane->y_split, 3.5);
  EXPECT_EQ(view.pane->state, "frozen");
  EXPECT_EQ(view.pane->other_attributes, (AttributePairs{{"extra", "e"}}));
  ASSERT_EQ(view.selections.size(), 2u);
  EXPECT_EQ(view.selections[0].sqref,
            (std::vector<RangeRef>{rg(0, 0, 0, 0), rg(1, 1, 2, 2), rg(3, 3, 3, 3)}));
  EXPECT_EQ(view.selections[0].active_cell_id, 1u);
  EXPECT_TRUE(view.selections[1].sqref.empty());
  ASSERT_EQ(view.other_children.size(), 2u);
  EXPECT_EQ(view.other_children[0].name, "pivotSelection");
  EXPECT_EQ(view.other_children[1].name, "extLst");
  EXPECT_EQ(view.other_children[1].children.size(), 1u);
}

TEST(WorksheetElements, SheetFormat) {
  EXPECT_FALSE(read_sheet("").elements.format);
  const auto empty = read_sheet("<sheetFormatPr/>").elements.format;
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->base_col_width || empty->default_row_height || empty->outline_level_row);
  const auto format =
      read_sheet(R"(<sheetFormatPr baseColWidth="8" defaultRowHeight="15" outlineLevelRow="12")"
                 R"( count="1" sqref="A1" x14ac:dyDescent="0.25")"
                 R"( xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac"/>)")
          .elements.format;
  ASSERT_TRUE(format);
  EXPECT_EQ(format->base_col_width, 8u);
  EXPECT_EQ(format->default_row_height, 15.0);
  EXPECT_EQ(format->outline_level_row, 12u);
  EXPECT_EQ(format->other_attributes, (AttributePairs{{"x14ac:dyDescent", "0.25"}}));
}

TEST(WorksheetElements, FirstOccurrencesListsAndRelationshipIds) {
  const auto sheet = read_sheet(
      R"(<conditionalFormatting sqref="A1"><cfRule type="expression"/></conditionalFormatting>)"
      R"(<conditionalFormatting sqref="B1"/>)"
      R"(<hyperlinks><hyperlink ref="A1" location="S!A1"/></hyperlinks>)"
      R"(<hyperlinks><hyperlink ref="B1" location="S!B1"/></hyperlinks>)"
      R"(<drawing/><drawing r:id="rId9"/><legacyDrawing r:id="rId3"/>)"
      R"(<tableParts count="3"><tablePart r:id="rId4"/><tablePart/><tablePart id="rId5"/></tableParts>)"
      R"(<tableParts><tablePart r:id="rId6"/></tableParts>)");
  const XlsxSheetElements& e = sheet.elements;
  ASSERT_EQ(e.conditional_formattings.size(), 2u);
  EXPECT_EQ(e.conditional_formattings[0].rules.size(), 1u);
  ASSERT_EQ(e.hyperlinks.size(), 1u);
  EXPECT_EQ(e.hyperlinks[0].location, "S!A1");
  EXPECT_FALSE(e.drawing_rid);
  EXPECT_EQ(e.legacy_drawing_rid, "rId3");
  EXPECT_EQ(e.table_part_rids, (std::vector<std::string>{"rId4", "rId5"}));
  EXPECT_FALSE(e.data_validations);
  EXPECT_TRUE(e.row_breaks.empty());
}

TEST(ConditionalFormatting, RulesThresholdsAndAttributes) {
  const auto sheet = read_sheet(
      R"(<conditionalFormatting sqref="A1:A10 ##" pivot="1" xr:uid="u")"
      R"( xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision">)"
      R"(<cfRule type="cellIs" dxfId="x" priority="0" operator="between" stdDev="-2" rank="-1" foo="bar">)"
      R"(<formula> 1 </formula><formula><![CDATA[A1<2]]></formula><formula/>)"
      R"(<colorScale><cfvo type="min"/><cfvo type="percentile" val="50" gte="0" z="1"/><cfvo type="max"/>)"
      R"(<color rgb="FFFF0000"/><color theme="4"/></colorScale>)"
      R"(<dataBar minLength="10" showValue="0" q="1"><cfvo type="min"/><cfvo type="max"/>)"
      R"(<color rgb="FF638EC6"/><color rgb="FF000000"/></dataBar>)"
      R"(<iconSet iconSet="3Arrows" reverse="1" other="o"><cfvo type="percent" val="33"/></iconSet>)"
      R"(<extLst><ext/></extLst></cfRule>)"
      R"(<cfRule type="dataBar"><dataBar/></cfRule></conditionalFormatting>)"
      R"(<conditionalFormatting><cfRule type="x"/></conditionalFormatting>)"
      R"(<conditionalFormatting sqref="A1"/>)");
  const auto& cfs = sheet.elements.conditional_formattings;
  ASSERT_EQ(cfs.size(), 3u);
  EXPECT_EQ(cfs[0].sqref, (std::vector<RangeRef>{rg(0, 0, 9, 0)}));
  EXPECT_EQ(cfs[0].pivot, true);
  EXPECT_EQ(cfs[0].other_attributes, (AttributePairs{{"xr:uid", "u"}}));
  ASSERT_EQ(cfs[0].rules.size(), 2u);
  const XlsxCfRule& r = cfs[0].rules[0];
  EXPECT_EQ(r.formulas, (std::vector<std::string>{" 1 ", "A1<2", ""}));
  EXPECT_EQ(r.type, "cellIs");
  EXPECT_FALSE(r.dxf_id);
  EXPECT_EQ(r.priority, 0u);
  EXPECT_EQ(r.operator_, "between");
  EXPECT_EQ(r.std_dev, -2);
  EXPECT_FALSE(r.rank);
  EXPECT_EQ(r.other_attributes, (AttributePairs{{"foo", "bar"}}));
  ASSERT_TRUE(r.color_scale);
  EXPECT_EQ(r.color_scale->cfvos.size(), 3u);
  EXPECT_EQ(r.color_scale->cfvos[1].val, "50");
  EXPECT_EQ(r.color_scale->cfvos[1].gte, false);
  EXPECT_EQ(r.color_scale->cfvos[1].other_attributes, (AttributePairs{{"z", "1"}}));
  ASSERT_EQ(r.color_scale->colors.size(), 2u);
  EXPECT_EQ(r.color_scale->colors[0].value, 0xFFFF0000u);
  ASSERT_TRUE(r.data_bar);
  EXPECT_EQ(r.data_bar->min_length, 10u);
  EXPECT_EQ(r.data_bar->show_value, false);
  ASSERT_TRUE(r.data_bar->color);
  EXPECT_EQ(r.data_bar->color->value, 0xFF638EC6u);
  EXPECT_EQ(r.data_bar->other_attributes, (AttributePairs{{"q", "1"}}));
  ASSERT_TRUE(r.icon_set);
  EXPECT_EQ(r.icon_set->icon_set, "3Arrows");
  EXPECT_EQ(r.icon_set->reverse, true);
  EXPECT_EQ(r.icon_set->other_attributes, (AttributePairs{{"other", "o"}}));
  EXPECT_TRUE(r.ext_lst);
  EXPECT_FALSE(cfs[0].rules[1].data_bar->color);
  EXPECT_TRUE(cfs[1].sqref.empty());
  EXPECT_EQ(cfs[1].rules.size(), 1u);
  EXPECT_TRUE(cfs[2].rules.empty());
}

TEST(DataValidation, MainAndExtensionForms) {
  EXPECT_FALSE(read_sheet("").elements.data_validations);
  const auto empty = read_sheet(R"(<dataValidations count="0"/>)").elements.data_validations;
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->validations.empty() && empty->other_attributes.empty());

  const auto dvs =
      read_sheet(
          R"(<dataValidations count="4" disablePrompts="1" xWindow="-5" yWindow="7" z="q">)"
          R"(<dataValidation type="list" allowBlank="1" showDropDown="1" operator="between")"
          R"( errorTitle="T" prompt="P" sqref="A1:A5 B1" w="1">)"
          R"(<formula1>  "a,b"
 </formula1><formula2/></dataValidation>)"
          R"(<dataValidation sqref=""><xm:sqref xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">C1</xm:sqref></dataValidation>)"
          R"(<dataValidation xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main")"
          R"( xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main">)"
          R"(<x14:formula1><xm:f> Sheet2!$A$1:$A$3 </xm:f></x14:formula1><x14:formula2>9</x14:formula2>)"
          R"(<xm:sqref>D1:D4 E5</xm:sqref></dataValidation>)"
          R"(<dataValidation xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main">)"
          R"(<x14:formula1>2</x14:formula1><formula1>1</formula1></dataValidation>)"
          R"(</dataValidations>)")
          .elements.data_validations;
  ASSERT_TRUE(dvs);
  EXPECT_EQ(dvs->disable_prompts, true);
  EXPECT_FALSE(dvs->x_window);
  EXPECT_EQ(dvs->y_window, 7u);
  EXPECT_EQ(dvs->other_attributes, (AttributePairs{{"z", "q"}}));
  ASSERT_EQ(dvs->validations.size(), 4u);
  const XlsxDataValidation& a = dvs->validations[0];
  EXPECT_EQ(a.sqref, (std::vector<RangeRef>{rg(0, 0, 4, 0), rg(0, 1, 0, 1)}));
  EXPECT_EQ(a.type, "list");
  EXPECT_EQ(a.show_drop_down, true);
  EXPECT_EQ(a.operator_, "between");
  EXPECT_EQ(a.formula1, "\"a,b\"");
  EXPECT_EQ(a.formula2, "");
  EXPECT_EQ(a.other_attributes, (AttributePairs{{"w", "1"}}));
  EXPECT_TRUE(dvs->validations[1].sqref.empty());
  const XlsxDataValidation& x14 = dvs->validations[2];
  EXPECT_EQ(x14.sqref, (std::vector<RangeRef>{rg(0, 3, 3, 3), rg(4, 4, 4, 4)}));
  EXPECT_EQ(x14.formula1, "Sheet2!$A$1:$A$3");
  EXPECT_EQ(x14.formula2, "9");
  EXPECT_EQ(dvs->validations[3].formula1, "1");
  EXPECT_FALSE(dvs->validations[3].formula2);
}

TEST(Hyperlinks, RefsTargetsAndIds) {
  const auto rels = make_rels({{"rId1", "hyperlink", "https://example.com/a?b", true},
                               {"rId2", "hyperlink", "other.xml", false}});
  const auto sheet = read_sheet(
      R"(<hyperlinks><hyperlink r:id="rId1"/><hyperlink ref="zz" location="x"/>)"
      R"(<hyperlink ref="B2" r:id="rId1" tooltip="t" display="d" xr:uid="u")"
      R"( xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision"/>)"
      R"(<hyperlink ref="C3:D4" r:id="rId2"/><hyperlink ref="E5" r:id="rId7"/>)"
      R"(<hyperlink ref="F6" location="'S 2'!A1"/><hyperlink ref="G7" id="rId1"/></hyperlinks>)",
      rels);
  const auto& links = sheet.elements.hyperlinks;
  ASSERT_EQ(links.size(), 5u);
  EXPECT_EQ(links[0].range, rg(1, 1, 1, 1));
  EXPECT_EQ(links[0].rel_id, "rId1");
  EXPECT_EQ(links[0].target, "https://example.com/a?b");
  EXPECT_EQ(links[0].tooltip, "t");
  EXPECT_EQ(links[0].display, "d");
  EXPECT_EQ(links[0].other_attributes, (AttributePairs{{"xr:uid", "u"}}));
  EXPECT_EQ(links[1].rel_id, "rId2");
  EXPECT_FALSE(links[1].target);
  EXPECT_EQ(links[2].rel_id, "rId7");
  EXPECT_FALSE(links[2].target);
  EXPECT_EQ(links[3].location, "'S 2'!A1");
  EXPECT_FALSE(links[3].rel_id || links[3].target);
  EXPECT_FALSE(links[4].rel_id);
  EXPECT_EQ(links[4].other_attributes, (AttributePairs{{"id", "rId1"}}));
}

TEST(PrintSettings, OptionsMarginsSetupHeaderFooterBreaks) {
  const auto sheet = read_sheet(
      R"(<printOptions gridLines="1" headings="no"/>)"
      R"(<pageMargins left="abc" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3" x="1"/>)"
      R"(<pageSetup paperSize="9" scale="0" paperHeight="297mm" orientation="landscape")"
      R"( useFirstPageNumber="1" copies="+2" horizontalDpi="-1" r:id="rId1" id="rId2"/>)"
      R"(<headerFooter differentFirst="1"><oddHeader></oddHeader><oddHeader>second</oddHeader>)"
      R"(<oddFooter>&amp;L&amp;"Arial,Bold" Page &amp;P </oddFooter></headerFooter>)"
      R"(<rowBreaks count="2" manualBreakCount="2"><brk id="5" max="16383" man="1"/><brk id="9" pt="x" q="1"/></rowBreaks>)"
      R"(<colBreaks/>)");
  const XlsxSheetElements& e = sheet.elements;
  ASSERT_TRUE(e.print_options);
  EXPECT_EQ(e.print_options->grid_lines, true);
  EXPECT_FALSE(e.print_options->headings);
  ASSERT_TRUE(e.page_margins);
  EXPECT_FALSE(e.page_margins->left);
  EXPECT_EQ(e.page_margins->right, 0.7);
  EXPECT_EQ(e.page_margins->other_attributes, (AttributePairs{{"x", "1"}}));
  ASSERT_TRUE(e.page_setup);
  EXPECT_EQ(e.page_setup->paper_size, 9u);
  EXPECT_EQ(e.page_setup->scale, 0u);
  EXPECT_EQ(e.page_setup->paper_height, "297mm");
  EXPECT_EQ(e.page_setup->orientation, "landscape");
  EXPECT_EQ(e.page_setup->copies, 2u);
  EXPECT_FALSE(e.page_setup->horizontal_dpi);
  EXPECT_EQ(e.page_setup->rel_id, "rId1");
  EXPECT_EQ(e.page_setup->other_attributes, (AttributePairs{{"id", "rId2"}}));
  ASSERT_TRUE(e.header_footer);
  EXPECT_EQ(e.header_footer->odd_header, "");
  EXPECT_EQ(e.header_footer->odd_footer, "&L&\"Arial,Bold\" Page &P ");
  EXPECT_FALSE(e.header_footer->even_header);
  EXPECT_EQ(e.header_footer->different_first, true);
  ASSERT_EQ(e.row_breaks.size(), 2u);
  EXPECT_EQ(e.row_breaks[0].id, 5u);
  EXPECT_EQ(e.row_breaks[0].max, 16383u);
  EXPECT_EQ(e.row_breaks[0].man, true);
  EXPECT_FALSE(e.row_breaks[1].pt);
  EXPECT_EQ(e.row_breaks[1].other_attributes, (AttributePairs{{"q", "1"}}));
  EXPECT_TRUE(e.col_breaks.empty());

  const auto bare = read_sheet("<pageSetup/><printOptions/>").elements;
  ASSERT_TRUE(bare.page_setup && bare.print_options);
  EXPECT_FALSE(bare.page_setup->paper_size || bare.page_setup->rel_id);
  EXPECT_FALSE(bare.page_margins);
}

}  // namespace
}  // namespace vexil::xlsx
