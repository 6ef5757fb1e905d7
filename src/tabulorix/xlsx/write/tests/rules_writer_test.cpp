#include "tabulorix/xlsx/write/rules_writer.h"

#include <gtest/gtest.h>

#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace tabulorix::xlsx {
namespace {

using model::CfRule;
using model::CfValueKind;
using model::CondFormat;

core::RangeRef range(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  return {{r0, c0}, {r1, c1}};
}

CondFormat format(CfRule rule, std::vector<core::RangeRef> ranges = {range(0, 0, 9, 0)}) {
  CondFormat f;
  f.ranges = std::move(ranges);
  f.rule = std::move(rule);
  return f;
}

struct Written {
  DxfList dxfs;
  NumFmtRegistry formats;
  std::uint32_t x14 = 0;
  RuleWriteContext context{dxfs, formats, x14};
  std::string rule(const CondFormat& f, std::uint32_t priority = 1) {
    std::string out;
    write_cf_rule(out, f, priority, context);
    return out;
  }
};

TEST(RulesWriter, MainRules) {
  model::Style bold;
  bold.font.bold = true;
  CondFormat stop = format(CfRule(CfRule::Duplicate{bold}));
  stop.stop_if_true = true;
  const auto icons = [](std::string set, std::size_t thresholds) {
    CfRule::IconSet s;
    s.set = std::move(set);
    for (std::size_t i = 0; i < thresholds; ++i)
      s.thresholds.emplace_back(CfValueKind::Number{static_cast<double>(i + 7)});
    return format(CfRule(s));
  };
  CfRule::DataBar bar;
  bar.min = CfValueKind(CfValueKind::Min{});
  bar.max = CfValueKind(CfValueKind::Percentile{90});
  CfRule::ColorScale scale;
  scale.stops = {{CfValueKind(CfValueKind::Min{}), model::Color::from_rgb(0xFF0000)},
                 {CfValueKind(CfValueKind::Formula{"=$A$1*2"}), model::Color::from_theme(4, -250)}};
  const struct {
    CondFormat format;
    std::string expected;
  } cases[] = {
      {format(CfRule(CfRule::CellIs{model::CompareOp::Equal, "=A1", "B2", {}})),
       "<cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"equal\"><formula>A1</formula>"
       "<formula>B2</formula></cfRule>"},
      {stop,
       "<cfRule type=\"duplicateValues\" dxfId=\"1\" priority=\"1\" stopIfTrue=\"1\"></cfRule>"},
      {format(CfRule(CfRule::Top10{true, true, 0, {}})),
       "<cfRule type=\"top10\" dxfId=\"0\" priority=\"1\" percent=\"1\" bottom=\"1\" rank=\"0\">"
       "</cfRule>"},
      {format(CfRule(CfRule::AboveAverage{true, true, 0, {}})),
       "<cfRule type=\"aboveAverage\" dxfId=\"0\" priority=\"1\" aboveAverage=\"0\" "
       "equalAverage=\"1\"></cfRule>"},
      {format(CfRule(CfRule::TimePeriod{"nextQuarter", {}})),
       "<cfRule type=\"timePeriod\" dxfId=\"0\" priority=\"1\" timePeriod=\"nextQuarter\">"
       "<formula>FLOOR(A1,1)=TODAY()</formula></cfRule>"},
      {format(CfRule(CfRule::ContainsText{"a\"&b", {}}), {range(4, 1, 5, 2), range(9, 0, 11, 0)}),
       "<cfRule type=\"containsText\" dxfId=\"0\" priority=\"1\" operator=\"containsText\" "
       "text=\"a&quot;&amp;b\"><formula>NOT(ISERROR(SEARCH(\"a\"\"&amp;b\",A5)))</formula>"
       "</cfRule>"},
      {icons("5Arrows", 4),
       "<cfRule type=\"iconSet\" priority=\"1\"><iconSet iconSet=\"5Arrows\"><cfvo "
       "type=\"percent\" val=\"0\"/><cfvo type=\"num\" val=\"7\"/><cfvo type=\"num\" val=\"8\"/>"
       "<cfvo type=\"num\" val=\"9\"/><cfvo type=\"num\" val=\"10\"/></iconSet></cfRule>"},
      {icons("5Arrows", 2),
       "<cfRule type=\"iconSet\" priority=\"1\"><iconSet iconSet=\"5Arrows\"><cfvo "
       "type=\"percent\" val=\"0\"/><cfvo type=\"percent\" val=\"20\"/><cfvo type=\"percent\" "
       "val=\"40\"/><cfvo type=\"percent\" val=\"60\"/><cfvo type=\"percent\" val=\"80\"/>"
       "</iconSet></cfRule>"},
      {icons("Arrows", 3),
       "<cfRule type=\"iconSet\" priority=\"1\"><iconSet iconSet=\"Arrows\"><cfvo type=\"num\" "
       "val=\"7\"/><cfvo type=\"num\" val=\"8\"/><cfvo type=\"num\" val=\"9\"/></iconSet>"
       "</cfRule>"},
      {format(CfRule(bar)),
       "<cfRule type=\"dataBar\" priority=\"1\"><dataBar><cfvo type=\"min\"/><cfvo "
       "type=\"percentile\" val=\"90\"/><color rgb=\"FF638EC6\"/></dataBar><extLst><ext "
       "uri=\"{B025F937-C7B1-47D3-B67F-A62EFF666E3E}\" "
       "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:id>"
       "{00000000-0000-0000-0000-000000000001}</x14:id></ext></extLst></cfRule>"},
      {format(CfRule(scale)),
       "<cfRule type=\"colorScale\" priority=\"1\"><colorScale><cfvo type=\"min\"/><cfvo "
       "type=\"formula\" val=\"$A$1*2\"/><color rgb=\"FFFF0000\"/><color theme=\"4\" "
       "tint=\"-0.25\"/></colorScale></cfRule>"},
  };
  Written w;
  for (const auto& c : cases) EXPECT_EQ(w.rule(c.format), c.expected);
  EXPECT_EQ(w.dxfs.size(), 2u);  // the empty style and the bold one
  EXPECT_EQ(write_x14_data_bar_rule(format(CfRule(bar)), 1),
            "<x14:cfRule type=\"dataBar\" id=\"{00000000-0000-0000-0000-000000000001}\">"
            "<x14:dataBar gradient=\"0\" negativeBarColorSameAsPositive=\"1\" "
            "axisPosition=\"none\"><x14:cfvo type=\"min\"/><x14:cfvo type=\"percentile\"><xm:f>90"
            "</xm:f></x14:cfvo></x14:dataBar></x14:cfRule>");
  bar.gradient = true;
  EXPECT_EQ(write_x14_data_bar_rule(format(CfRule(bar)), 1), "");
}

TEST(RulesWriter, RulesCitingOtherSheetsGoToTheExtension) {
  Written w;
  const auto cell_is = [](std::string a) {
    return format(CfRule(CfRule::CellIs{model::CompareOp::Greater, std::move(a), {}, {}}));
  };
  EXPECT_EQ(write_x14_formula_rule(cell_is("Sheet2!A1"), "sheet2", 1, w.context), "");
  EXPECT_EQ(write_x14_formula_rule(cell_is("Sheet2:Sheet3!A1"), "Sheet1", 1, w.context), "");
  for (int i = 1; i < 26; ++i)
    (void)write_x14_formula_rule(cell_is("Sheet2!A1"), "Sheet1", 1, w.context);
  EXPECT_EQ(write_x14_formula_rule(cell_is("Sheet2!A1"), "Sheet1", 4, w.context),
            "<x14:cfRule type=\"cellIs\" priority=\"4\" operator=\"greaterThan\" "
            "id=\"{00000000-0000-4000-8003-00000000001A}\"><xm:f>Sheet2!A1</xm:f><x14:dxf>"
            "</x14:dxf></x14:cfRule>");
}

TEST(RulesWriter, PrioritiesAndValidations) {
  std::vector<CondFormat> formats(4);
  const std::uint32_t stored[] = {3, 1, 3, 2};
  for (int i = 0; i < 4; ++i) formats[i].priority = stored[i];
  EXPECT_EQ(written_cf_priorities(formats), (std::vector<std::uint32_t>{3, 1, 4, 2}));

  model::Validation v;
  v.ranges = {range(0, 0, 1, 1), range(4, 2, 4, 2)};
  v.kind = model::ValidationKind::List;
  v.op = model::CompareOp::Equal;
  v.f1 = " =A1:A3 ";
  v.in_cell_dropdown = true;
  EXPECT_EQ(write_data_validation(v),
            "<dataValidation type=\"list\" sqref=\"A1:B2 C5\"><formula1>A1:A3</formula1>"
            "</dataValidation>");
  v.kind = model::ValidationKind::Whole;
  v.op = model::CompareOp::Greater;
  v.f1 = "\"a,b\"";
  v.f2 = "";
  v.in_cell_dropdown = false;
  v.error_style = model::ErrorStyle::Warning;
  v.error_message = "<no>";
  EXPECT_EQ(write_data_validation(v),
            "<dataValidation type=\"whole\" errorStyle=\"warning\" operator=\"greaterThan\" "
            "showDropDown=\"1\" error=\"&lt;no&gt;\" sqref=\"A1:B2 C5\"><formula1>\"a,b\""
            "</formula1></dataValidation>");
}

TEST(RulesWriter, RulesRoundTrip) {
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet("Other")));
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::Style red;
  red.fill = {model::PatternType::Solid, model::Color::from_rgb(0xFF0000), {}};
  red.num_fmt = base::SharedText::from("0.0%");
  red.font.italic = true;
  CfRule::DataBar bar;
  bar.min = CfValueKind(CfValueKind::Min{});
  bar.max = CfValueKind(CfValueKind::Max{});
  bar.color = model::Color::from_rgb(0x123456);
  std::vector<CondFormat> formats = {
      format(CfRule(CfRule::CellIs{model::CompareOp::Between, "1", "10", red})),
      format(CfRule(CfRule::Expression{"Other!A1>0", red}), {range(2, 2, 3, 3)}),
      format(CfRule(bar)),
      format(CfRule(CfRule::Top10{false, true, 5, red})),
  };
  for (std::uint32_t i = 0; i < formats.size(); ++i) formats[i].priority = i + 1;
  s.cond_formats = formats;
  model::Validation v;
  v.ranges = {range(0, 3, 9, 3)};
  v.kind = model::ValidationKind::Decimal;
  v.op = model::CompareOp::LessOrEqual;
  v.f1 = "100";
  v.show_error = true;
  v.input_title = "Amount";
  s.validations = {v};
  model::Sparkline line;
  line.cell = {0, 5};
  line.source = "Other!A1:E1";
  line.color = model::Color::from_rgb(0x00FF00);
  s.sparklines = {line};

  auto written = write_workbook_package(wb, PackageKind::StandardWorkbook, "r.xlsx");
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(written->notices.empty());
  auto read = read_workbook_package(written->bytes);
  ASSERT_TRUE(read.has_value()) << read.error().text;
  const model::Sheet& back = *read->workbook.sheets[0];
  ASSERT_EQ(back.cond_formats.size(), formats.size());
  for (const CondFormat& f : formats) {
    const auto same = std::find_if(back.cond_formats.begin(), back.cond_formats.end(),
                                   [&](const CondFormat& b) { return b.priority == f.priority; });
    ASSERT_NE(same, back.cond_formats.end()) << f.priority;
    EXPECT_EQ(same->ranges, f.ranges) << f.priority;
    EXPECT_EQ(same->rule.kind(), f.rule.kind()) << f.priority;
  }
  for (const CondFormat& b : back.cond_formats)
    if (const auto* cell_is = b.rule.get_if<CfRule::CellIs>()) {
      EXPECT_EQ(cell_is->style.fill, red.fill);
      EXPECT_EQ(cell_is->style.num_fmt.view(), "0.0%");
      EXPECT_TRUE(cell_is->style.font.italic);
    } else if (const auto* b_bar = b.rule.get_if<CfRule::DataBar>()) {
      EXPECT_EQ(*b_bar, bar);
    }
  EXPECT_EQ(back.validations, s.validations);
  EXPECT_EQ(back.sparklines, s.sparklines);
  auto again = write_workbook_package(read->workbook, PackageKind::StandardWorkbook, "r.xlsx");
  ASSERT_TRUE(again.has_value());
  // Rules kept in the extension list come back after the others, so the first re-save may order
  // them differently; from then on the bytes stay.
  auto reread = read_workbook_package(again->bytes);
  ASSERT_TRUE(reread.has_value());
  auto third = write_workbook_package(reread->workbook, PackageKind::StandardWorkbook, "r.xlsx");
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(third->bytes, again->bytes);
}

}  // namespace
}  // namespace tabulorix::xlsx
