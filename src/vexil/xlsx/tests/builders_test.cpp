// Worksheet part builder, row writer and the element builders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vexil/xlsx/cf_dv_builders.h"
#include "vexil/xlsx/row_writer.h"
#include "vexil/xlsx/view_builders.h"
#include "vexil/xlsx/worksheet_builder.h"
#include "vexil/xml/write.h"
#include "xlsx_test_support.h"

namespace vexil::xlsx {
namespace {

using sheetref::RangeRef;
using testing::parse_part;
using V = XlsxCellValue;

std::string compact(const xml::XmlElement& e) {
  std::string out;
  xml::xml_write_element_compact(out, e);
  return out;
}

std::string row_text(const XlsxRow& row) {
  xml::XmlWriter writer;
  xlsx_write_row(writer, row);
  return xml::xml_writer_finish(writer);
}

XlsxCell cell(std::uint32_t row, std::uint32_t col, V value, std::uint32_t style = 0) {
  XlsxCell c;
  c.row = row;
  c.col = col;
  c.value = std::move(value);
  c.style = style;
  return c;
}

std::string cell_text(XlsxCell c) {
  XlsxRow row;
  row.index = c.row;
  row.cells.push_back(std::move(c));
  const std::string text = row_text(row);
  const std::string open = "<row r=\"" + std::to_string(row.index + 1) + "\">";
  EXPECT_TRUE(text.starts_with(open)) << text;
  return text.substr(open.size(), text.size() - open.size() - 6);
}

TEST(RowWriter, CellTable) {
  XlsxRow empty;
  empty.index = 4;
  EXPECT_EQ(row_text(empty), R"(<row r="5"/>)");
  XlsxRow styled;
  styled.style = 3;
  styled.height = 15.75;
  styled.custom_height = styled.hidden = styled.collapsed = true;
  styled.outline_level = 2;
  styled.other_attributes = {{"x14ac:dyDescent", "0.25"}, {"bad name", "1"}, {"z", "<\""}};
  EXPECT_EQ(row_text(styled),
            R"(<row r="1" s="3" customFormat="1" ht="15.75" customHeight="1" hidden="1" )"
            R"(outlineLevel="2" collapsed="1" x14ac:dyDescent="0.25" z="&lt;&quot;"/>)");

  auto rich = base::Arc<XlsxRichText>::make();
  rich.make_mut().runs.push_back({std::nullopt, "a"});
  rich.make_mut().text = base::SharedText::from("a");
  XlsxCell with_formula = cell(0, 0, V{});
  with_formula.formula = XlsxFormula{"",
                                     XlsxFormulaKind::Shared,
                                     0,
                                     std::nullopt,
                                     {{"t", "shared"}, {"si", "0"}, {"ref", "A1"}, {"aca", "1"}}};
  XlsxCell array = cell(1, 2, V{V::Number{2}});
  array.formula = XlsxFormula{
      "SUM(A1:B2)*2<3", XlsxFormulaKind::Array, std::nullopt, RangeRef{{1, 2}, {2, 2}}, {}};
  XlsxCell meta = cell(0, 27, V{V::Bool{true}});
  meta.cell_metadata = 1;
  meta.value_metadata = 2;
  meta.show_phonetic = true;
  struct Case {
    XlsxCell c;
    std::string want;
  };
  const Case cases[] = {
      {cell(0, 0, V{}, 2), R"(<c r="A1" s="2"/>)"},
      {cell(0, 0, V{V::Number{12}}), R"(<c r="A1"><v>12</v></c>)"},
      {cell(0, 0, V{V::Number{0.1}}), R"(<c r="A1"><v>0.1</v></c>)"},
      {cell(0, 0, V{V::Number{1e16}}), R"(<c r="A1"><v>1E16</v></c>)"},
      {cell(0, 0, V{V::Number{0.00001}}), R"(<c r="A1"><v>1E-5</v></c>)"},
      {cell(0, 0, V{V::Number{1e15}}), R"(<c r="A1"><v>1000000000000000.0</v></c>)"},
      {cell(0, 0, V{V::Number{std::numeric_limits<double>::quiet_NaN()}}),
       R"(<c r="A1"><v>0</v></c>)"},
      {cell(9, 1, V{V::SharedString{7}}), R"(<c r="B10" t="s"><v>7</v></c>)"},
      {cell(0, 0, V{V::Text{base::SharedText::from("a_x0041_\r<")}}),
       R"(<c r="A1" t="str"><v>a_x005F_x0041__x000D_&lt;</v></c>)"},
      {cell(0, 0, V{V::Bool{false}}), R"(<c r="A1" t="b"><v>0</v></c>)"},
      {cell(0, 0, V{V::Error{7}}), R"(<c r="A1" t="e"><v>#GETTING_DATA</v></c>)"},
      {cell(0, 0, V{V::Date{"2024-01-02T00:00:00"}}),
       R"(<c r="A1" t="d"><v>2024-01-02T00:00:00</v></c>)"},
      {cell(0, 0, V{V::Unparsed{""}}), R"(<c r="A1" t="str"><v></v></c>)"},
      {cell(0, 0, V{V::RichText{rich}}), R"(<c r="A1" t="inlineStr"><is><r><t>a</t></r></is></c>)"},
      {with_formula, R"(<c r="A1"><f t="shared" si="0" aca="1"/></c>)"},
      {array, R"(<c r="C2"><f t="array" ref="C2:C3">SUM(A1:B2)*2&lt;3</f><v>2</v></c>)"},
      {meta, R"(<c r="AB1" t="b" cm="1" vm="2" ph="1"><v>1</v></c>)"},
  };
  for (const Case& c : cases) EXPECT_EQ(cell_text(c.c), c.want);
}

TEST(ElementBuilders, ViewsHeaderFooterBreaksHyperlinks) {
  XlsxSheetView view;
  view.tab_selected = true;
  EXPECT_EQ(compact(xlsx_build_sheet_view(view)), R"(<sheetView tabSelected="1"/>)");
  view.show_grid_lines = false;
  view.zoom_scale = 90;
  view.other_attributes = {{"xr:uid", "u"}};
  view.pane = XlsxPane{2, 0.5, "C2", std::nullopt, "frozen", {{"q", "1"}}};
  XlsxSelection sel;
  sel.sqref = {RangeRef{{0, 0}, {0, 0}}, RangeRef{{2, 0}, {4, 16383}}};
  sel.active_cell = "A1";
  sel.other_attributes = {{"o", "1"}};
  view.selections = {sel, XlsxSelection{}, XlsxSelection{}};
  view.selections[1].sqref = {RangeRef{{0, 1}, {1048575, 3}}};
  view.other_children = {xml::XmlElement("extLst")};
  EXPECT_EQ(compact(xlsx_build_sheet_view(view)),
            R"(<sheetView showGridLines="0" tabSelected="1" zoomScale="90" xr:uid="u">)"
            R"(<pane xSplit="2" ySplit="0.5" topLeftCell="C2" state="frozen" q="1"/>)"
            R"(<selection activeCell="A1" o="1" sqref="A1 3:5"/><selection sqref="B:D"/>)"
            R"(<selection/><extLst/></sheetView>)");

  XlsxHeaderFooter hf;
  hf.odd_header = " &CTitle";
  hf.odd_footer = "";
  hf.first_header = "x\t";
  hf.different_first = true;
  EXPECT_EQ(
      compact(xlsx_build_header_footer(hf)),
      R"(<headerFooter differentFirst="1"><oddHeader xml:space="preserve"> &amp;CTitle</oddHeader>)"
      R"(<oddFooter/><firstHeader>x	</firstHeader></headerFooter>)");

  std::vector<XlsxBreak> breaks(3);
  breaks[0].id = 4;
  breaks[0].man = true;
  breaks[1].man = false;
  breaks[2].other_attributes = {{"q", "2"}};
  breaks[2].max = 16383;
  EXPECT_EQ(compact(*xlsx_build_breaks("rowBreaks", breaks)),
            R"(<rowBreaks count="3" manualBreakCount="1"><brk id="4" man="1"/><brk man="0"/>)"
            R"(<brk max="16383" q="2"/></rowBreaks>)");
  EXPECT_FALSE(xlsx_build_breaks("colBreaks", {}));

  XlsxHyperlink link;
  link.range = RangeRef{{0, 0}, {1, 1}};
  link.location = "S!A1";
  link.target = "https://never.written";
  link.other_attributes = {{"xr:uid", "u"}};
  EXPECT_EQ(compact(xlsx_build_hyperlink(link)),
            R"(<hyperlink ref="A1:B2" location="S!A1" xr:uid="u"/>)");
}

TEST(ElementBuilders, ConditionalFormatsAndValidations) {
  XlsxConditionalFormatting cf;
  cf.other_attributes = {{"xr:uid", "u"}};
  cf.sqref = {RangeRef{{0, 0}, {9, 0}}, RangeRef{{0, 2}, {9, 2}}};
  XlsxCfRule rule;
  rule.type = "colorScale";
  rule.priority = 1;
  rule.std_dev = -2;
  rule.formulas = {"A1>2", ""};
  rule.color_scale = XlsxColorScale{
      {XlsxCfvo{"min", std::nullopt, std::nullopt, {}}, XlsxCfvo{"max", "9", true, {{"z", "1"}}}},
      {XlsxColor{XlsxColor::Rgb, 0xFFFF0000u, 0}}};
  rule.data_bar = XlsxDataBar{};
  cf.rules = {rule};
  EXPECT_EQ(
      compact(xlsx_build_conditional_formatting(cf)),
      R"(<conditionalFormatting xr:uid="u" sqref="A1:A10 C1:C10">)"
      R"(<cfRule type="colorScale" priority="1" stdDev="-2"><formula>A1&gt;2</formula><formula/>)"
      R"(<colorScale><cfvo type="min"/><cfvo type="max" val="9" gte="1" z="1"/>)"
      R"(<color rgb="FFFF0000"/></colorScale><dataBar/></cfRule></conditionalFormatting>)");
  EXPECT_EQ(compact(xlsx_build_conditional_formatting({})), R"(<conditionalFormatting sqref=""/>)");

  XlsxDataValidation dv;
  dv.type = "list";
  dv.allow_blank = true;
  dv.formula1 = "\"a,b\"";
  dv.other_attributes = {{"xr:uid", "u"}};
  EXPECT_EQ(compact(xlsx_build_data_validation(dv)),
            R"(<dataValidation type="list" allowBlank="1" xr:uid="u" sqref="">)"
            R"(<formula1>"a,b"</formula1></dataValidation>)");
}

constexpr std::string_view kDecl =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

std::vector<std::string> child_names(const std::string& part) {
  const auto root = parse_part(part);
  std::vector<std::string> out;
  for (const auto& node : root.children)
    if (const auto* e = node.element()) out.push_back(e->name);
  return out;
}

TEST(WorksheetBuilder, NewSheetOrderAndDimension) {
  XlsxWorksheet sheet;
  sheet.cols = {XlsxColumn{0, 2, 9.5, 0, true, false, true, false, 1}};
  sheet.merges = {RangeRef{{0, 0}, {1, 1}}};
  XlsxSheetElements& e = sheet.elements;
  e.sheet_views.emplace_back();
  e.format = XlsxSheetFormat{};
  e.conditional_formattings.resize(2);
  e.data_validations = XlsxDataValidations{};
  e.data_validations->validations.resize(1);
  e.hyperlinks.push_back(XlsxHyperlink{RangeRef{}, "rId1", {}, {}, {}, {}, {}});
  e.print_options = XlsxPrintOptions{};
  e.page_margins = XlsxPageMargins{0.7, 0.7, 0.75, 0.75, 0.3, 0.3, {}};
  e.page_setup = XlsxPageSetup{};
  e.header_footer = XlsxHeaderFooter{};
  e.row_breaks.resize(1);
  e.col_breaks.resize(1);
  e.drawing_rid = "rId2";
  e.legacy_drawing_rid = "rId3";
  e.table_part_rids = {"rId4"};
  std::vector<XlsxRow> rows(2);
  rows[0].index = 1;
  rows[0].cells = {cell(1, 3, V{V::Number{1}})};
  rows[1].index = 8;
  rows[1].cells = {cell(8, 1, V{V::Number{2}})};
  const std::string part = xlsx_build_worksheet_part(sheet, rows);
  EXPECT_TRUE(part.starts_with(kDecl));
  EXPECT_EQ(kDecl.size(), 56u);
  EXPECT_EQ(child_names(part),
            (std::vector<std::string>{
                "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "mergeCells",
                "conditionalFormatting", "conditionalFormatting", "dataValidations", "hyperlinks",
                "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks",
                "colBreaks", "drawing", "legacyDrawing", "tableParts"}));
  EXPECT_NE(part.find(R"(<dimension ref="B2:D9"/>)"), std::string::npos);
  EXPECT_NE(part.find(R"(<cols><col min="1" max="3" width="9.5" style="0" hidden="1" )"
                      R"(customWidth="1" outlineLevel="1"/></cols>)"),
            std::string::npos);
  EXPECT_NE(part.find(R"(<mergeCells count="1"><mergeCell ref="A1:B2"/></mergeCells>)"),
            std::string::npos);
  EXPECT_NE(part.find(R"(<sheetData><row r="2"><c r="D2"><v>1</v></c></row>)"), std::string::npos);
  EXPECT_NE(
      part.find(
          R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
          R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"),
      std::string::npos);

  const std::string bare = xlsx_build_worksheet_part(XlsxWorksheet{}, {});
  EXPECT_EQ(child_names(bare), (std::vector<std::string>{"dimension", "sheetData"}));
  EXPECT_NE(bare.find(R"(<dimension ref="A1"/><sheetData></sheetData>)"), std::string::npos);
  std::vector<XlsxRow> one_cell(1);
  one_cell[0].index = 4;
  one_cell[0].cells = {cell(4, 2, V{})};
  EXPECT_NE(xlsx_build_worksheet_part(XlsxWorksheet{}, one_cell).find(R"(<dimension ref="C5"/>)"),
            std::string::npos);
}

TEST(WorksheetBuilder, MergesIntoTheKeptRoot) {
  XlsxWorksheet sheet;
  sheet.root = parse_part(
      std::string("<worksheet ") + std::string(testing::kMain) +
      R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")"
      R"( xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac")"
      R"( xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision")"
      R"( mc:Ignorable="x14ac xr" xr:uid="{U}">)"
      R"(<!-- kept comment --><sheetPr/><dimension ref="A1:Z9"/><sheetData/>)"
      R"(<sheetProtection sheet="1"/>text &amp; more)"
      R"(<mergeCells count="7" foo="bar"><mergeCell ref="A1:B2"/></mergeCells>)"
      R"(<conditionalFormatting sqref="A1"/><conditionalFormatting sqref="A2"/>)"
      R"(<conditionalFormatting sqref="A3"/>)"
      R"(<printOptions/><drawing r:id="rIdOld"/><extLst><ext uri="k"/></extLst></worksheet>)");
  sheet.merges = {RangeRef{{0, 0}, {0, 1}}, RangeRef{{3, 0}, {4, 0}}};
  sheet.elements.conditional_formattings.resize(1);
  sheet.elements.conditional_formattings[0].sqref = {RangeRef{{5, 5}, {5, 5}}};
  sheet.elements.hyperlinks.push_back(XlsxHyperlink{RangeRef{}, {}, "S!A1", {}, {}, {}, {}});
  const std::string part = xlsx_build_worksheet_part(sheet, {});
  EXPECT_EQ(child_names(part), (std::vector<std::string>{
                                   "sheetPr", "dimension", "sheetData", "sheetProtection",
                                   "mergeCells", "conditionalFormatting", "hyperlinks", "extLst"}));
  EXPECT_NE(part.find(R"(<mergeCells count="2" foo="bar">)"), std::string::npos);
  EXPECT_NE(part.find(R"(<conditionalFormatting sqref="F6"/>)"), std::string::npos);
  EXPECT_NE(part.find(R"(text &amp; more)"), std::string::npos);
  EXPECT_EQ(part.find("kept comment"), std::string::npos);
  EXPECT_NE(part.find(R"(<dimension ref="A1"/>)"), std::string::npos);
  // The kept drawing went with its r:id, so r is no longer declared.
  EXPECT_NE(
      part.find(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
                R"(xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" )"
                R"(xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision" )"
                R"(mc:Ignorable="x14ac xr" xr:uid="{U}">)"),
      std::string::npos)
      << part;
}

TEST(WorksheetBuilder, RootInAnUnknownNamespaceIsWrittenAsAWorksheet) {
  XlsxWorksheet sheet;
  sheet.root = parse_part(R"(<w:comments xmlns:w="urn:unknown"><sheetPr xmlns=")" +
                          std::string(kSpreadsheetMlNamespace) + R"("/></w:comments>)");
  const std::string part = xlsx_build_worksheet_part(sheet, {});
  const auto again = parse_part(part);
  EXPECT_EQ(again.name, "worksheet");
  EXPECT_EQ(child_names(part), (std::vector<std::string>{"sheetPr", "dimension", "sheetData"}));
}

// Undeclared prefixes fold to one attribute name in the tree; the root keeps the first.
TEST(WorksheetBuilder, RepeatedRootAttributeNamesAreWrittenOnce) {
  XlsxWorksheet sheet;
  sheet.root = parse_part(R"(<worksheet a:x="1" b:x="2"/>)");
  ASSERT_EQ(sheet.root.attributes.size(), 2u);
  const auto again = parse_part(xlsx_build_worksheet_part(sheet, {}));
  ASSERT_FALSE(again.attributes.empty());
  EXPECT_EQ(again.attributes.back().value, "1");
}

TEST(WorksheetBuilder, MergeKeepsUnknownsAndInsertsBeforeLaterKinds) {
  const auto root = parse_part(
      R"(<worksheet><ext:thing xmlns:ext="urn:x"/><printOptions/><pageSetup/><extLst/></worksheet>)");
  std::vector<XlsxElementEntry> entries;
  entries.push_back({"hyperlinks", {xml::XmlElement("hyperlinks")}});
  entries.push_back({"pageSetup", {}});
  entries.push_back({"sheetViews", {xml::XmlElement("sheetViews")}});
  const auto merged =
      xlsx_merge_in_schema_order(root, xlsx_worksheet_element_order(), std::move(entries));
  std::vector<std::string> names;
  for (const auto& node : merged.children) names.push_back(node.element()->name);
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(names[1], "sheetViews");
  EXPECT_EQ(names[2], "hyperlinks");
  EXPECT_EQ(names[3], "printOptions");
  EXPECT_EQ(names[4], "extLst");
}

// Read, build, read again: the records survive.
TEST(WorksheetBuilder, ReadBuildReadKeepsTheRecords) {
  XlsxWorksheet first;
  first.root = parse_part(
      std::string("<worksheet ") + std::string(testing::kMain) + ">" +
      R"(<sheetViews><sheetView workbookViewId="0"><selection activeCell="B2" sqref="B2 C:D"/></sheetView></sheetViews>)"
      R"(<sheetFormatPr defaultRowHeight="15"/><cols><col min="2" max="4" width="12.7109375" customWidth="1"/></cols>)"
      R"(<sheetData/><mergeCells count="1"><mergeCell ref="A1:B2"/></mergeCells>)"
      R"(<conditionalFormatting sqref="A1:A10"><cfRule type="cellIs" dxfId="0" priority="1" operator="greaterThan">)"
      R"(<formula>5</formula></cfRule></conditionalFormatting>)"
      R"(<dataValidations count="1"><dataValidation type="whole" operator="between" sqref="C1:C5">)"
      R"(<formula1>1</formula1><formula2>9</formula2></dataValidation></dataValidations>)"
      R"(<hyperlinks><hyperlink ref="E5" r:id="rId1" tooltip="go"/></hyperlinks>)"
      R"(<printOptions gridLines="1"/><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)"
      R"(<pageSetup paperSize="9" orientation="landscape"/><headerFooter><oddHeader>&amp;CTitle</oddHeader></headerFooter>)"
      R"(<rowBreaks count="1" manualBreakCount="1"><brk id="10" max="16383" man="1"/></rowBreaks>)"
      R"(<legacyDrawing r:id="rId2"/><tableParts count="1"><tablePart r:id="rId3"/></tableParts></worksheet>)");
  xlsx_read_worksheet_elements(first);
  XlsxWorksheet second;
  second.root = parse_part(xlsx_build_worksheet_part(first, {}));
  xlsx_read_worksheet_elements(second);
  EXPECT_EQ(second.cols.size(), 1u);
  EXPECT_EQ(second.cols[0].width, first.cols[0].width);
  EXPECT_EQ(second.merges, first.merges);
  const XlsxSheetElements& a = first.elements;
  const XlsxSheetElements& b = second.elements;
  ASSERT_EQ(b.sheet_views.size(), 1u);
  EXPECT_EQ(b.sheet_views[0].selections[0].sqref, a.sheet_views[0].selections[0].sqref);
  EXPECT_EQ(b.format->default_row_height, 15.0);
  ASSERT_EQ(b.conditional_formattings.size(), 1u);
  EXPECT_EQ(b.conditional_formattings[0].rules[0].formulas, (std::vector<std::string>{"5"}));
  EXPECT_EQ(b.conditional_formattings[0].rules[0].operator_, "greaterThan");
  ASSERT_TRUE(b.data_validations);
  EXPECT_EQ(b.data_validations->validations[0].formula2, "9");
  EXPECT_EQ(b.data_validations->validations[0].sqref, a.data_validations->validations[0].sqref);
  ASSERT_EQ(b.hyperlinks.size(), 1u);
  EXPECT_EQ(b.hyperlinks[0].rel_id, "rId1");
  EXPECT_EQ(b.hyperlinks[0].tooltip, "go");
  EXPECT_EQ(b.print_options->grid_lines, true);
  EXPECT_EQ(b.page_margins->header, 0.3);
  EXPECT_EQ(b.page_setup->orientation, "landscape");
  EXPECT_EQ(b.header_footer->odd_header, "&CTitle");
  ASSERT_EQ(b.row_breaks.size(), 1u);
  EXPECT_EQ(b.row_breaks[0].max, 16383u);
  EXPECT_EQ(b.legacy_drawing_rid, "rId2");
  EXPECT_EQ(b.table_part_rids, a.table_part_rids);
}

}  // namespace
}  // namespace vexil::xlsx
