#include "tabulorix/xlsx/read/package_checks.h"

#include <gtest/gtest.h>

namespace tabulorix::xlsx {
namespace {

XlsxElement parse(std::string_view text) {
  auto t = xlsx_parse_xml(text);
  EXPECT_TRUE(t);
  return t ? std::move(*t) : XlsxElement{};
}

TEST(PackageChecks, LineChartMarkers) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"<lineChart/>", true},
      {R"(<lineChart><grouping val="stacked"/><ser/></lineChart>)", false},
      {R"(<lineChart><marker val="0"/></lineChart>)", false},
      {R"(<lineChart><ser><marker><symbol val="none"/></marker></ser></lineChart>)", false},
      {R"(<lineChart><ser><marker><symbol val="none"/></marker></ser><ser/></lineChart>)", true},
      {R"(<lineChart><marker val="1"/><ser><marker><symbol val="circle"/></marker></ser></lineChart>)",
       true},
      {R"(<line3DChart><marker val="false"/><ser/></line3DChart>)", false},
  };
  for (const auto& [xml, shows] : cases)
    EXPECT_EQ(line_chart_shows_markers(parse(xml)), shows) << xml;
}

TEST(PackageChecks, ChartAxisAndDistinctCount) {
  const XlsxElement axis = parse(R"(<valAx><axPos val="l"/></valAx>)");
  EXPECT_EQ(match_chart_axis({{"valAx"}, {}, nullptr}, axis), &axis);
  EXPECT_EQ(match_chart_axis({{"catAx"}, {}, nullptr}, axis), nullptr);
  EXPECT_EQ(match_chart_axis({{"valAx"}, {"b", "t"}, nullptr}, axis), nullptr);
  EXPECT_EQ(match_chart_axis({{"valAx"}, {"l"}, [](const XlsxElement&) { return false; }}, axis),
            nullptr);
  EXPECT_EQ(match_chart_axis({{"valAx"}, {"l"}, nullptr}, parse("<valAx/>")), nullptr);

  EXPECT_TRUE(is_distinct_count_ext(parse(
      R"(<ext uri="{80B1AD42-0C9F-45FF-B109-D57FB0F4F0B4}"><x:summary func="distinctCount"/></ext>)")));
  EXPECT_FALSE(is_distinct_count_ext(
      parse(R"(<ext uri="{80B1AD42-0C9F-45FF-B109-D57FB0F4F0B4}"><summary func="sum"/></ext>)")));
  EXPECT_FALSE(
      is_distinct_count_ext(parse(R"(<ext uri="{x}"><summary func="distinctCount"/></ext>)")));
}

}  // namespace
}  // namespace tabulorix::xlsx
