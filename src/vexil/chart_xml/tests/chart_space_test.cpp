#include "vexil/chart_xml/chart_space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vexil/chart_xml/axes.h"
#include "vexil/chart_xml/chartex_space.h"
#include "vexil/chart_xml/series.h"
#include "vexil/chart_xml/tests/test_xml.h"

namespace vexil::chart_xml {
namespace {

using testing::parse;

std::optional<ParsedChart> read(std::string_view plot_area, std::string_view chart_extra = "",
                                std::string_view root_extra = "") {
  const std::string text = "<c:chartSpace>" + std::string(root_extra) + "<c:chart>" +
                           std::string(chart_extra) + "<c:plotArea>" + std::string(plot_area) +
                           "</c:plotArea></c:chart></c:chartSpace>";
  return read_chart_space(parse(text));
}

TEST(ChartCache, PointsByIndex) {
  CachePointBudget budget;
  const auto sparse =
      parse(R"(<cat><strRef><f>S!A1</f><strCache><ptCount val="3"/><pt idx="0"><v>a</v></pt>)"
            R"(<pt idx="2"><v>c</v></pt></strCache></strRef></cat>)");
  EXPECT_EQ(read_chart_cache(&sparse, budget), (std::vector<std::string>{"a", "", "c"}));
  EXPECT_EQ(read_series_formula(&sparse), "S!A1");
  const auto odd = parse(
      R"(<val><numLit><pt idx="2"><v>c</v></pt><pt idx="x"><v>z</v></pt><pt idx="2.9"><v>d</v></pt>)"
      R"(<pt idx="100000"><v>far</v></pt></numLit></val>)");
  EXPECT_EQ(read_chart_cache(&odd, budget), (std::vector<std::string>{"z", "", "d"}));
  const auto huge = parse(R"(<val><numCache><ptCount val="10000000"/></numCache></val>)");
  EXPECT_EQ(read_chart_cache(&huge, budget).size(), 100'000u);
  // str before num whatever the document order.
  const auto both = parse(R"(<cat><numRef><numCache><pt idx="0"><v>1</v></pt></numCache></numRef>)"
                          R"(<x><strCache><pt idx="0"><v>s</v></pt></strCache></x></cat>)");
  EXPECT_EQ(read_chart_cache(&both, budget), (std::vector<std::string>{"s"}));
  budget.remaining = 0;
  EXPECT_TRUE(read_chart_cache(&sparse, budget).empty());
  // Text and CDATA join into one formula (found by fuzzing: the joined text must outlive its view).
  const auto pieces = parse("<v><numRef><f> S!A1<![CDATA[:A2]]> </f></numRef></v>");
  EXPECT_EQ(read_series_formula(&pieces), "S!A1:A2");
  const auto spaces = parse("<v><numRef><f>   </f></numRef></v>");
  EXPECT_FALSE(read_series_formula(&spaces));
  const auto long_f = parse("<v><numRef><f>" + std::string(8193, 'A') + "</f></numRef></v>");
  EXPECT_FALSE(read_series_formula(&long_f));
}

TEST(ChartCache, NumbersAndXValues) {
  const std::vector<std::string> texts = {"1e400", " 7 ", "x"};
  const auto numbers = cache_to_numbers(texts);
  EXPECT_EQ(numbers, (std::vector<std::optional<double>>{std::nullopt, 7.0, std::nullopt}));
  const auto xs = cache_to_x_values(texts);
  EXPECT_TRUE(xs[0] && std::isinf(*xs[0]));
  EXPECT_EQ(xs[1], 7.0);
}

TEST(ChartSpace, RejectsWithoutPlotArea) {
  EXPECT_FALSE(read_chart_space(parse("<chartSpace/>")));
  EXPECT_FALSE(read_chart_space(parse("<chartSpace><chart/></chartSpace>")));
  const auto empty = read("");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->kind, ParsedChartKind::ColumnClustered);
  EXPECT_TRUE(empty->series.empty());
  EXPECT_FALSE(empty->title);
  EXPECT_FALSE(empty->legend_position);
}

TEST(ChartSpace, TitlesAndLegend) {
  const std::string one =
      R"(<c:barChart><c:ser><c:tx><c:v>Sales</c:v></c:tx></c:ser></c:barChart>)";
  EXPECT_EQ(read(one, R"(<c:autoTitleDeleted val="0"/>)")->title, "Sales");
  EXPECT_FALSE(read(one)->title);
  EXPECT_FALSE(read(one + one, R"(<c:autoTitleDeleted val="0"/>)")->title);
  EXPECT_EQ(read("", "<c:title/>")->title, "Chart Title");
  EXPECT_FALSE(read("", R"(<c:title/><c:autoTitleDeleted val="1"/>)")->title);
  const auto rich =
      read("", R"(<c:title><c:tx><c:rich><a:p><a:r><a:rPr sz="1800"/><a:t>A</a:t></a:r></a:p>)"
               R"(<a:p><a:r><a:t>B</a:t></a:r></a:p></c:rich></c:tx></c:title>)");
  EXPECT_EQ(rich->title, "A\nB");
  EXPECT_EQ(rich->title_font_size, 18.0);
  EXPECT_EQ(read("", "<c:legend/>")->legend_position, "r");
  EXPECT_EQ(read("", R"(<c:legend><c:legendPos val="tr"/></c:legend>)")->legend_position, "tr");
  const auto entries = read(
      "",
      R"(<c:legend><c:legendEntry><c:idx val="1"/><c:delete val="1"/></c:legendEntry>)"
      R"(<c:legendEntry><c:idx val="2"/><c:txPr><a:p><a:pPr><a:defRPr b="1"/></a:pPr></a:p></c:txPr></c:legendEntry>)"
      R"(<c:legendEntry><c:txPr><a:defRPr b="1"/></c:txPr></c:legendEntry></c:legend>)");
  ASSERT_EQ(entries->legend_entries.size(), 1u);
  EXPECT_EQ(entries->legend_entries[0].idx, 2u);
  EXPECT_EQ(entries->legend_entries[0].bold, 1);
}

TEST(ChartSpace, StyleAndGroupSettings) {
  const struct {
    std::string_view root;
    std::uint32_t style;
  } styles[] = {{R"(<c:style val="0"/>)", 0},
                {R"(<c:style val="-1"/>)", 2},
                {R"(<c:style val=" 3"/>)", 2},
                {"", 2}};
  for (const auto& s : styles) EXPECT_EQ(read("", "", s.root)->style, s.style) << s.root;

  const auto gap = [](std::string_view v) {
    return read("<c:barChart><c:gapWidth val=\"" + std::string(v) + "\"/></c:barChart>")->gap_width;
  };
  EXPECT_EQ(gap("500"), 5.0);
  EXPECT_EQ(gap("600"), 5.0);
  EXPECT_EQ(gap("-20"), 0.0);
  EXPECT_EQ(read(R"(<c:lineChart><c:gapWidth val="300"/></c:lineChart><c:barChart/>)")->gap_width,
            1.5);
  const auto pie = read(
      R"(<c:doughnutChart><c:holeSize val="95"/><c:firstSliceAng val="450"/><c:varyColors/></c:doughnutChart>)");
  EXPECT_EQ(pie->doughnut_hole_size, 0.9);
  EXPECT_EQ(pie->first_slice_angle, 90);
  EXPECT_TRUE(pie->vary_colors);
  EXPECT_EQ(pie->kind, ParsedChartKind::Doughnut);
  EXPECT_FALSE(read(R"(<c:pieChart><c:varyColors val="on"/></c:pieChart>)")->vary_colors);

  EXPECT_TRUE(read("", "", "<c:date1904/>")->date1904);
  EXPECT_FALSE(read("", "", R"(<c:date1904 val="0"/>)")->date1904);
  const auto table = read(R"(<c:dTable><c:showKeys/></c:dTable>)");
  EXPECT_EQ(table->data_table, (ParsedDataTable{true, false, false, false}));
}

TEST(ChartSpace, KindsOfGroups) {
  const struct {
    std::string_view plot;
    ParsedChartKind kind;
  } cases[] = {
      {R"(<c:barChart><c:barDir val="col"/><c:grouping val="percentStacked"/></c:barChart>)",
       ParsedChartKind::ColumnPercentStacked},
      {R"(<c:barChart><c:barDir val="bar"/><c:grouping val="standard"/></c:barChart>)",
       ParsedChartKind::BarClustered},
      {R"(<c:lineChart><c:marker val="1"/><c:ser/><c:ser><c:marker><c:symbol val="none"/></c:marker></c:ser></c:lineChart>)",
       ParsedChartKind::Line},
      {R"(<c:lineChart><c:marker val="1"/><c:ser/></c:lineChart>)", ParsedChartKind::LineMarkers},
      {R"(<c:lineChart><c:grouping val="stacked"/><c:marker val="1"/></c:lineChart>)",
       ParsedChartKind::LineStacked},
      {R"(<c:radarChart><c:radarStyle val="filled"/></c:radarChart>)",
       ParsedChartKind::RadarFilled},
      {R"(<c:barChart/><c:lineChart/>)", ParsedChartKind::Mixed},
      {R"(<c:sankeyChart><c:ser/></c:sankeyChart>)", ParsedChartKind::ColumnClustered},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.plot)->kind, c.kind) << c.plot;
}

TEST(ChartSpace, SecondaryAxesOfCombinations) {
  const std::string axes =
      R"(<c:catAx><c:axId val="1"/><c:axPos val="b"/></c:catAx>)"
      R"(<c:valAx><c:axId val="2"/><c:axPos val="l"/><c:majorGridlines/><c:scaling><c:logBase val="1.5"/><c:max val="9"/></c:scaling></c:valAx>)"
      R"(<c:catAx><c:axId val="3"/><c:delete val="1"/></c:catAx>)"
      R"(<c:valAx><c:axId val="4"/><c:axPos val="r"/><c:crosses val="max"/><c:numFmt formatCode="0%" sourceLinked="0"/></c:valAx>)";
  const auto chart = read(
      R"(<c:barChart><c:ser><c:val><c:numLit><c:pt idx="0"><c:v>1</c:v></c:pt></c:numLit></c:val></c:ser><c:axId val="1"/><c:axId val="2"/></c:barChart>)"
      R"(<c:lineChart><c:ser/><c:axId val="3"/><c:axId val="4"/></c:lineChart>)" +
      axes);
  ASSERT_EQ(chart->series.size(), 2u);
  EXPECT_EQ(chart->kind, ParsedChartKind::Mixed);
  EXPECT_FALSE(chart->series[0].secondary);
  EXPECT_TRUE(chart->series[1].secondary);
  EXPECT_EQ(chart->series[1].kind, static_cast<std::uint8_t>(ParsedChartKind::Line));
  EXPECT_EQ(chart->value_axis.max, 9.0);
  EXPECT_FALSE(chart->value_axis.log_base);
  EXPECT_TRUE(chart->value_axis.major_gridlines);
  EXPECT_EQ(chart->secondary_axis.number_format, "0%");
  EXPECT_EQ(chart->series[0].values, (std::vector<std::optional<double>>{1.0}));

  // Two bar groups of one kind: every series takes the chart's kind, none is secondary.
  const auto same = read(R"(<c:barChart><c:ser/><c:axId val="1"/><c:axId val="2"/></c:barChart>)"
                         R"(<c:barChart><c:ser/><c:axId val="3"/><c:axId val="4"/></c:barChart>)" +
                         axes);
  EXPECT_EQ(same->kind, ParsedChartKind::ColumnClustered);
  EXPECT_FALSE(same->series[1].secondary);
  EXPECT_EQ(same->series[1].kind, kSeriesKindOfChart);
}

TEST(ChartSpace, SeriesDecorations) {
  const auto chart = read(
      R"(<c:scatterChart><c:ser><c:spPr><a:ln w="25400"><a:noFill/></a:ln></c:spPr>)"
      R"(<c:marker><c:symbol val="circle"/></c:marker>)"
      R"(<c:dPt><c:idx val="1"/><c:spPr><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></c:spPr></c:dPt><c:dPt><c:idx val="2"/></c:dPt>)"
      R"(<c:dLbls><c:numFmt formatCode="0.0" sourceLinked="true"/><c:showVal val="1"/></c:dLbls>)"
      R"(<c:trendline><c:trendlineType val="movingAvg"/><c:period val="1"/><c:order val="3"/><c:forward val="2e12"/><c:backward val=" 5"/><c:intercept val="5"/></c:trendline>)"
      R"(<c:trendline><c:trendlineType val="cubic"/></c:trendline>)"
      R"(<c:errBars><c:errDir val="x"/></c:errBars>)"
      R"(<c:xVal><c:numLit><c:ptCount val="2"/><c:pt idx="0"><c:v>1e400</c:v></c:pt></c:numLit></c:xVal>)"
      R"(<c:smooth val="1"/></c:ser></c:scatterChart>)");
  ASSERT_EQ(chart->series.size(), 1u);
  const ParsedSeries& s = chart->series[0];
  EXPECT_EQ(s.line->width_pt, 2.0);
  EXPECT_EQ(s.marker_symbol, "circle");
  ASSERT_EQ(s.point_fills.size(), 1u);
  EXPECT_EQ(s.point_fills[0].idx, 1u);
  EXPECT_EQ(s.label_number_format, "0.0");
  EXPECT_EQ(s.show_values, kValuesShown);
  ASSERT_EQ(s.trendlines.size(), 1u);
  EXPECT_EQ(s.trendlines[0].period, 2u);
  EXPECT_FALSE(s.trendlines[0].order);
  EXPECT_FALSE(s.trendlines[0].forward);
  EXPECT_FALSE(s.trendlines[0].backward);
  EXPECT_EQ(s.trendlines[0].intercept, 5.0);
  EXPECT_FALSE(s.error_bars);
  EXPECT_TRUE(s.smooth);
  ASSERT_EQ(s.x_values.size(), 2u);
  EXPECT_TRUE(std::isinf(*s.x_values[0]));
  EXPECT_EQ(chart->categories.size(), 2u);

  const auto bar = read(
      R"(<c:barChart><c:ser><c:errBars><c:errDir val="x"/><c:noEndCap/></c:errBars></c:ser></c:barChart>)");
  ASSERT_TRUE(bar->series[0].error_bars);
  EXPECT_TRUE(bar->series[0].error_bars->end_cap);
}

TEST(ChartSpace, CategoryNumberFormats) {
  const auto with_axis = [](std::string_view linked) {
    return read(
               std::string(
                   R"(<c:lineChart><c:ser><c:cat><c:numRef><c:numCache><c:formatCode>d-mmm</c:formatCode>)"
                   R"(<c:pt idx="0"><c:v>1</c:v></c:pt></c:numCache></c:numRef></c:cat></c:ser>)"
                   R"(<c:axId val="7"/></c:lineChart><c:catAx><c:axId val="7"/><c:numFmt formatCode="yyyy")") +
               std::string(linked) + "/></c:catAx>")
        ->category_number_format;
  };
  EXPECT_EQ(with_axis(""), "yyyy");
  EXPECT_EQ(with_axis(R"( sourceLinked="true")"), "d-mmm");
  const auto text_cats = read(
      R"(<c:barChart><c:ser><c:cat><c:strRef><c:strCache><c:pt idx="0"><c:v>a</c:v></c:pt></c:strCache></c:strRef></c:cat></c:ser></c:barChart>)");
  EXPECT_FALSE(text_cats->category_number_format);
}

TEST(ChartSpace, BudgetSpentLeavesReferences) {
  std::string plot = "<c:barChart>";
  for (int i = 0; i < 11; ++i)
    plot +=
        R"(<c:ser><c:tx><c:strRef><c:f>S!A1</c:f></c:strRef></c:tx><c:val><c:numRef><c:f>S!B1:B9</c:f>)"
        R"(<c:numCache><c:ptCount val="100000"/></c:numCache></c:numRef></c:val></c:ser>)";
  const auto chart = read(plot + "</c:barChart>");
  ASSERT_EQ(chart->series.size(), 11u);
  EXPECT_EQ(chart->series[9].values.size(), 100'000u);
  EXPECT_TRUE(chart->series[10].values.empty());
  EXPECT_EQ(chart->series[10].values_ref, "S!B1:B9");
}

}  // namespace
}  // namespace vexil::chart_xml

namespace vexil::chart_xml {
namespace {

std::optional<ParsedChart> chartex(std::string_view series, std::string_view data,
                                   std::string_view chart_extra = "") {
  const std::string text = "<cx:chartSpace><cx:chartData>" + std::string(data) +
                           "</cx:chartData><cx:chart>" + std::string(chart_extra) +
                           "<cx:plotArea><cx:plotAreaRegion>" + std::string(series) +
                           "</cx:plotAreaRegion></cx:plotArea></cx:chart></cx:chartSpace>";
  return read_chartex_space(testing::parse(text));
}

constexpr std::string_view kData =
    R"(<cx:data id="0"><cx:strDim type="cat"><cx:lvl><cx:pt idx="0">a</cx:pt><cx:pt idx="3">d</cx:pt></cx:lvl>)"
    R"(<cx:lvl><cx:pt idx="2.7">x</cx:pt></cx:lvl><cx:lvl/></cx:strDim><cx:numDim type="size"><cx:lvl><cx:pt idx="0">9</cx:pt></cx:lvl></cx:numDim>)"
    R"(<cx:numDim type="val"><cx:lvl formatCode="0.0"><cx:pt idx="0">1</cx:pt><cx:pt idx="-5">2</cx:pt></cx:lvl></cx:numDim></cx:data>)";

TEST(ChartexSpace, KindsSeriesAndData) {
  const auto histogram = chartex(
      R"(<cx:series layoutId="clusteredColumn"><cx:tx><cx:txData><cx:v>S</cx:v></cx:txData></cx:tx>)"
      R"(<cx:layoutPr><cx:binning><cx:binCount val="0"/><cx:binSize val="2.5"/></cx:binning></cx:layoutPr></cx:series>)",
      kData, "<cx:legend/><cx:title/>");
  ASSERT_TRUE(histogram);
  EXPECT_EQ(histogram->kind, ParsedChartKind::Histogram);
  EXPECT_EQ(histogram->title, "Chart Title");
  EXPECT_EQ(histogram->legend_position, "t");
  ASSERT_EQ(histogram->series.size(), 1u);
  EXPECT_EQ(histogram->series[0].name, "S");
  EXPECT_EQ(histogram->series[0].values, (std::vector<std::optional<double>>{2.0}));
  EXPECT_EQ(histogram->series[0].label_number_format, "0.0");
  EXPECT_EQ(histogram->categories, (std::vector<std::string>{"a", "", "", "d"}));
  ASSERT_EQ(histogram->category_levels.size(), 2u);
  EXPECT_EQ(histogram->category_levels[0], (std::vector<std::string>{"", "", "x"}));
  EXPECT_FALSE(histogram->bin_count);
  EXPECT_EQ(histogram->bin_size, 2.5);
  EXPECT_TRUE(histogram->value_axis.major_gridlines);

  const auto pareto = chartex(
      R"(<cx:series layoutId="clusteredColumn"/><cx:series layoutId="paretoLine" hidden="1"/>)",
      kData);
  EXPECT_EQ(pareto->kind, ParsedChartKind::Pareto);
  EXPECT_EQ(pareto->series.size(), 1u);

  EXPECT_FALSE(chartex(R"(<cx:series layoutId="sankey"/>)", kData));
  EXPECT_FALSE(chartex(R"(<cx:series/>)", kData));
  EXPECT_FALSE(chartex(R"(<cx:series layoutId="funnel" hidden="1"/>)", kData));
  EXPECT_FALSE(chartex(R"(<cx:series layoutId="funnel"><cx:dataId val="7"/></cx:series>)", kData));
  EXPECT_TRUE(chartex(R"(<cx:series layoutId="funnel"/>)", "<cx:data/>"));  // no id reads as "0"
  const auto quartiles = chartex(
      R"(<cx:series layoutId="boxWhisker"><cx:layoutPr><cx:statistics quartileMethod="inclusive"/></cx:layoutPr></cx:series>)"
      R"(<cx:series layoutId="boxWhisker"><cx:layoutPr><cx:statistics quartileMethod="exclusive"/></cx:layoutPr></cx:series>)",
      kData);
  EXPECT_FALSE(quartiles->quartile_inclusive);
}

}  // namespace
}  // namespace vexil::chart_xml
