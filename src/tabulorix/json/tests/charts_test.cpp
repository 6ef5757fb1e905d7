// Charts in JSON: the defaults of absent keys and short arrays, optional numbers that differ from
// their zero, and the value forms. Error texts live in the fixture folders.

#include "tabulorix/json/charts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace model = tabulorix::model;

TEST(EngineJsonCharts, AbsentKeysTakeTheirDefaults) {
  auto c = json::read_json<model::Chart>(
      R"({"by_rows": false, "style": 1, "gridlines": false, "data_labels": false,
          "legend": "Right", "series": [{"values": "A1:A3", "secondary": false}],
          "anchor": [{"row": 0, "col": 0}, 0, 0, 1, 1], "kind": "Doughnut", "id": 2})");
  ASSERT_TRUE(c) << c.error().display();
  EXPECT_EQ(c->hole_size, 50);
  EXPECT_EQ(c->first_slice_angle, 0);
  EXPECT_FALSE(c->title || c->data_table || c->x_title || c->y_title || c->source || c->pivot);
  ASSERT_EQ(c->series.size(), 1u);
  model::Series expected;
  expected.values = "A1:A3";
  EXPECT_EQ(c->series[0], expected);

  struct Case {
    std::string_view text;
    model::ChartDataTable expected;
  };
  for (const Case& k :
       {Case{"{}", {true, true, true, true}}, Case{"[false]", {false, true, true, true}},
        Case{R"({"outline": false})", {true, true, true, false}}}) {
    auto d = json::read_json<model::ChartDataTable>(k.text);
    ASSERT_TRUE(d) << k.text;
    EXPECT_EQ(*d, k.expected) << k.text;
  }
}

TEST(EngineJsonCharts, TrendlineKindsAndInterceptZero) {
  constexpr std::string_view kRest =
      R"(, "forward": 0, "backward": 0, "display_equation": false, "display_r_squared": false)";
  auto read = [&](std::string_view extra) {
    return json::read_json<model::Trendline>("{" + std::string(extra) + std::string(kRest) + "}");
  };
  auto zero = read(R"("kind": {"Polynomial": 3}, "intercept": 0)");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->kind.get_if<model::TrendlineKind::Polynomial>()->order, 3);
  EXPECT_EQ(zero->intercept, 0.0);
  auto fitted = read(R"("kind": {"Linear": null}, "intercept": null)");
  ASSERT_TRUE(fitted);
  EXPECT_TRUE(fitted->kind.is<model::TrendlineKind::Linear>());
  EXPECT_FALSE(fitted->intercept);

  auto v = tjson::trendline_to_json_value(*zero);
  ASSERT_TRUE(v);
  EXPECT_EQ(json::print_value(*v, json::Layout::Compact),
            R"({"backward":0.0,"color":null,"dash":null,"display_equation":false,)"
            R"("display_r_squared":false,"forward":0.0,"intercept":0.0,)"
            R"("kind":{"Polynomial":3},"name":null,"width":null})");
  EXPECT_EQ(json::from_json_value<model::Trendline>(*v), *zero);
  auto unit = json::from_json_value<model::TrendlineKind>(json::Value("MovingAverage"));
  ASSERT_FALSE(unit);
  EXPECT_EQ(unit.error().display(), "invalid type: unit variant, expected newtype variant");
  EXPECT_EQ(tjson::trendline_kind_from_name("MovingAverage"), 5);
  EXPECT_EQ(tjson::chart_kind_from_name("Combo"), 25);
}

}  // namespace
