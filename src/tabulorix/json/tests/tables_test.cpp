// Tables in JSON: what the short forms leave unset, the order of criterion pairs, the value forms.
// Error texts live in the fixture folders.

#include "tabulorix/json/tables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace model = tabulorix::model;

constexpr std::string_view kRange =
    R"({"start": {"row": 0, "col": 0}, "end": {"row": 3, "col": 1}})";

TEST(EngineJsonTables, ShortFormsLeaveTheTailUnset) {
  const std::string twelve = "[1, \"T\", " + std::string(kRange) +
                             R"(, true, false, [["a", {"Sum": null}, null, null]], "", true,)"
                             R"( false, false, false, true])";
  auto t = json::read_json<model::Table>(twelve);
  ASSERT_TRUE(t) << t.error().display();
  EXPECT_TRUE(t->filter.empty());
  EXPECT_FALSE(t->table_type || t->connection_id);
  ASSERT_EQ(t->columns.size(), 1u);
  EXPECT_EQ(t->columns[0].totals, model::TotalsFunction::Sum);
  EXPECT_FALSE(t->columns[0].unique_name || t->columns[0].xml);
  auto out = json::write_json(*t, json::Layout::Compact);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->ends_with(R"("filter":[],"table_type":null,"connection_id":null})")) << *out;
}

TEST(EngineJsonTables, PairsForOneColumnKeepFileOrder) {
  const std::string text = "{\"range\": " + std::string(kRange) +
                           R"(, "criteria": [[1, {"AboveAverage": true}], [0, {"Top10": [true,)"
                           R"( false, 3]}], [1, {"AboveAverage": false}]]})";
  auto f = json::read_json<model::AutoFilter>(text);
  ASSERT_TRUE(f) << f.error().display();
  ASSERT_EQ(f->criteria.size(), 3u);
  EXPECT_EQ(f->criteria[0].first, 1u);
  EXPECT_EQ(f->criteria[1].first, 0u);
  EXPECT_EQ(f->criteria[2].second,
            model::FilterCriterion(model::FilterCriterion::AboveAverage{false}));
  auto v = tjson::auto_filter_to_json_value(*f);
  ASSERT_TRUE(v);
  EXPECT_EQ(json::print_value(*v, json::Layout::Compact),
            R"({"criteria":[[1,{"AboveAverage":true}],[0,{"Top10":{"bottom":true,"count":3,)"
            R"("percent":false}}],[1,{"AboveAverage":false}]],"range":{"end":{"col":1,"row":3},)"
            R"("start":{"col":0,"row":0}}})");
}

TEST(EngineJsonTables, SlicerSelectionAbsentAndEmptyStayApart) {
  const std::string head = R"({"id": 1, "table": "T", "column": "C", "caption": "", "columns": 1,)"
                           R"( "anchor": [{"row": 0, "col": 0}, 0, 0, 10, 10])";
  auto none = json::read_json<model::Slicer>(head + "}");
  auto empty = json::read_json<model::Slicer>(head + R"(, "selected": []})");
  ASSERT_TRUE(none && empty);
  EXPECT_FALSE(none->selected);
  ASSERT_TRUE(empty->selected);
  EXPECT_TRUE(empty->selected->empty());
  auto a = tjson::slicer_to_json_value(*none);
  auto b = tjson::slicer_to_json_value(*empty);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*json::from_json_value<model::Slicer>(*a), *none);
  EXPECT_EQ(*json::from_json_value<model::Slicer>(*b), *empty);
  EXPECT_EQ(tjson::slicer_field_from_name("selected"), 5u);
}

TEST(EngineJsonTables, NameMatchers) {
  EXPECT_EQ(tjson::totals_function_from_name("StdDev"), model::TotalsFunction::StdDev);
  EXPECT_FALSE(tjson::totals_function_from_name("sum"));
  EXPECT_EQ(tjson::table_field_from_name("connection_id"), 14u);
  EXPECT_FALSE(tjson::table_field_from_name("Name"));
  EXPECT_EQ(tjson::filter_criterion_kind_from_name("Icon"), model::FilterCriterion::Kind::Icon);
  json::Reader r(" null");
  auto b = tjson::json_read_custom_condition_or_null(r);
  ASSERT_TRUE(b);
  EXPECT_FALSE(*b);
}

}  // namespace
