// Conditional formats and data validations read from worksheet elements.

#include "tabulorix/xlsx/read/sheet_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/read/new_sheet.h"

namespace tabulorix::xlsx {
namespace {

using model::CfRule;

XlsxElement parse(std::string_view xml) { return *xlsx_parse_xml(xml); }

struct Fixture {
  vexil::xlsx::ReaderNotices notices;
  std::vector<model::Style> dxfs = std::vector<model::Style>(1);
  RuleReadContext context;
  model::Sheet sheet = model::new_sheet("S");
  Fixture() {
    dxfs[0].font.bold = true;
    context.dxfs = dxfs;
    context.notices = &notices;
  }
  void read(std::string_view worksheet_xml) {
    const XlsxElement root = parse(worksheet_xml);
    read_sheet_rules(context, root.children, sheet);
  }
};

TEST(SheetRules, BaseRules) {
  Fixture f;
  f.read(R"(<worksheet>
    <conditionalFormatting sqref="A1:B2 ?? C3">
      <cfRule type="cellIs" dxfId="0" priority="2" stopIfTrue="1"><formula>_xlfn.XLOOKUP(1,A:A,B:B)</formula></cfRule>
      <cfRule type="top10" priority="3"/>
      <cfRule type="aboveAverage" aboveAverage="0" stdDev="7"/>
      <cfRule type="timePeriod"/>
      <cfRule type="CellIs"/>
      <cfRule/>
      <cfRule type="dataBar"/>
    </conditionalFormatting>
    <conditionalFormatting sqref="??"><cfRule type="expression"><formula>1</formula></cfRule></conditionalFormatting>
  </worksheet>)");
  ASSERT_EQ(f.sheet.cond_formats.size(), 4u);
  const model::CondFormat& cell_is = f.sheet.cond_formats[0];
  EXPECT_EQ(cell_is.ranges.size(), 2u);
  EXPECT_EQ(cell_is.priority, 2u);
  EXPECT_TRUE(cell_is.stop_if_true);
  const auto* r = cell_is.rule.get_if<CfRule::CellIs>();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->op, model::CompareOp::Between);
  EXPECT_EQ(r->a, "XLOOKUP(1,A:A,B:B)");
  EXPECT_EQ(r->b, std::nullopt);
  EXPECT_TRUE(r->style.font.bold);
  EXPECT_EQ(f.sheet.cond_formats[1].rule.get_if<CfRule::Top10>()->rank, 10u);
  const auto* avg = f.sheet.cond_formats[2].rule.get_if<CfRule::AboveAverage>();
  EXPECT_TRUE(avg->below);
  EXPECT_EQ(avg->std_dev, 3);
  EXPECT_EQ(f.sheet.cond_formats[3].rule.get_if<CfRule::TimePeriod>()->period, "today");
  EXPECT_EQ(f.notices.items(),
            (std::vector<std::string>{"conditional format type \"CellIs\" is not supported",
                                      "conditional format type \"\" is not supported"}));
}

TEST(SheetRules, Thresholds) {
  const std::vector<std::pair<std::string, model::CfValueKind>> cases = {
      {R"(<cfvo type="num" val="x+1"/>)", model::CfValueKind(model::CfValueKind::Formula{"x+1"})},
      {R"(<cfvo type="autoMax"/>)", model::CfValueKind(model::CfValueKind::Max{})},
      {R"(<cfvo type="percent" val=" 50 "/>)", model::CfValueKind(model::CfValueKind::Percent{50})},
      {R"(<cfvo type="percent" val="inf"/>)",
       model::CfValueKind(model::CfValueKind::Formula{"inf"})},
      {R"(<cfvo type="percentile" val="90"/>)",
       model::CfValueKind(model::CfValueKind::Percentile{90})},
      {R"x(<cfvo type="formula" val="_xlfn.STDEV.S(A:A)"/>)x",
       model::CfValueKind(model::CfValueKind::Formula{"STDEV.S(A:A)"})},
  };
  for (const auto& [xml, kind] : cases) EXPECT_EQ(read_cfvo(parse(xml)), kind) << xml;
}

TEST(SheetRules, ScalesAndExtensions) {
  Fixture f;
  f.read(R"(<worksheet>
    <conditionalFormatting sqref="A1:A10">
      <cfRule type="colorScale" priority="1"><colorScale><cfvo type="min"/><cfvo type="percentile" val="50"/><cfvo type="max"/>
        <color rgb="FFFF0000"/><color rgb="FF00FF00"/></colorScale></cfRule>
      <cfRule type="dataBar" priority="2"><dataBar><cfvo type="min"/><cfvo type="max"/><color rgb="FF638EC6"/></dataBar>
        <extLst><ext uri="{B025F937-C7B1-47D3-B67F-A62EFF666E3E}"><id>{BAR}</id></ext></extLst></cfRule>
      <cfRule type="iconSet" priority="3"><iconSet><cfvo type="percent" val="0"/></iconSet>
        <extLst><ext><id>{ICON}</id></ext></extLst></cfRule>
    </conditionalFormatting>
    <extLst><ext><conditionalFormattings>
      <conditionalFormatting>
        <cfRule type="dataBar" id="{BAR}"><dataBar gradient="0" minLength="0"><cfvo type="autoMin"/></dataBar></cfRule>
        <cfRule type="dataBar" id="{ICON}"><dataBar gradient="0"/></cfRule>
      </conditionalFormatting>
      <conditionalFormatting><sqref>B1:B4</sqref>
        <cfRule type="containsText" priority="4"/>
        <cfRule type="expression" priority="5"><f>$B1&gt;0</f><dxf><font><i/></font></dxf></cfRule>
      </conditionalFormatting>
    </conditionalFormattings></ext></extLst>
  </worksheet>)");
  ASSERT_EQ(f.sheet.cond_formats.size(), 4u);
  EXPECT_EQ(f.sheet.cond_formats[0].rule.get_if<CfRule::ColorScale>()->stops.size(), 2u);
  EXPECT_FALSE(f.sheet.cond_formats[1].rule.get_if<CfRule::DataBar>()->gradient);
  EXPECT_EQ(f.sheet.cond_formats[2].rule.get_if<CfRule::IconSet>()->set, "3TrafficLights1");
  const auto* expr = f.sheet.cond_formats[3].rule.get_if<CfRule::Expression>();
  ASSERT_TRUE(expr);
  EXPECT_EQ(expr->formula, "$B1>0");
  EXPECT_TRUE(expr->style.font.italic);
  EXPECT_EQ(f.notices.items(),
            (std::vector<std::string>{
                "2010 conditional format extension \"dataBar\" was partly skipped (only its solid "
                "fill is kept)",
                "2010 conditional format extension \"dataBar\" was skipped",
                "2010 conditional format extension \"containsText\" was skipped"}));
}

TEST(SheetRules, CellBudget) {
  Fixture f;
  // Each element covers 1,500,000 cells: the third would pass 4,000,000 and is dropped; a small
  // one after it still fits.
  const std::string big =
      R"(<conditionalFormatting sqref="A1:B750000"><cfRule type="expression"><formula>1</formula></cfRule></conditionalFormatting>)";
  f.read(
      "<worksheet>" + big + big + big +
      R"(<conditionalFormatting sqref="B1:B100"><cfRule type="expression"><formula>1</formula></cfRule></conditionalFormatting>)" +
      big + "</worksheet>");
  EXPECT_EQ(f.sheet.cond_formats.size(), 3u);
  EXPECT_EQ(
      f.notices.items(),
      (std::vector<std::string>{"conditional formats past 4000000 kept range cells were dropped"}));
  EXPECT_EQ(f.context.kept_cells, 3'000'100u);
}

TEST(SheetRules, Validations) {
  Fixture f;
  f.read(R"(<worksheet><dataValidations count="6">
    <dataValidation type="list" sqref="A1" showDropDown="1" errorStyle="warning"><formula1>$B$1:$B$3</formula1></dataValidation>
    <dataValidation type="list" sqref="A2" showDropDown="True"><formula1>"a,b"</formula1></dataValidation>
    <dataValidation type="whole" operator="greaterThan" sqref="A3" allowBlank="1" errorStyle="Warning" prompt="p"><formula1>5</formula1><formula2>  </formula2></dataValidation>
    <dataValidation type="List" sqref="A4"><formula1>B1</formula1></dataValidation>
    <dataValidation sqref="" ><sqref>A5</sqref></dataValidation>
    <dataValidation sqref="A6 A8:B9"/>
  </dataValidations>
  <extLst><ext><dataValidations><dataValidation type="list"><formula1><f>Other!$A$1:$A$3</f></formula1><sqref>C1:C3</sqref></dataValidation></dataValidations></ext></extLst>
  </worksheet>)");
  const auto& v = f.sheet.validations;
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].f1, "=$B$1:$B$3");
  EXPECT_FALSE(v[0].in_cell_dropdown);
  EXPECT_EQ(v[0].error_style, model::ErrorStyle::Warning);
  EXPECT_EQ(v[1].f1, "\"a,b\"");
  EXPECT_TRUE(v[1].in_cell_dropdown);
  EXPECT_EQ(v[2].f1, "5");
  EXPECT_EQ(v[2].op, model::CompareOp::Greater);
  EXPECT_EQ(v[2].f2, std::nullopt);
  EXPECT_TRUE(v[2].allow_blank);
  EXPECT_EQ(v[2].error_style, model::ErrorStyle::Stop);
  EXPECT_EQ(v[2].input_message, "p");
  EXPECT_EQ(v[3].kind, model::ValidationKind::Any);
  EXPECT_EQ(v[3].f1, "B1");
  EXPECT_EQ(v[4].ranges.size(), 2u);
  EXPECT_EQ(v[5].f1, "=Other!$A$1:$A$3");
  EXPECT_EQ(v[5].ranges.size(), 1u);
  EXPECT_TRUE(f.notices.empty());
}

}  // namespace
}  // namespace tabulorix::xlsx
