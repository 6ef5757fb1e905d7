// PivotTables in JSON: the defaults of a new PivotTable, the set-once data index (a holder of its
// own for every table read), the value forms and the report computation's two helpers. Error
// texts live in the fixture folders.

#include "tabulorix/json/pivots.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace json = base::json;
namespace tjson = tabulorix::json;
namespace model = tabulorix::model;

TEST(EngineJsonPivots, EmptyFormsAreANewPivotTableWithAHolderOfItsOwn) {
  auto a = json::read_json<std::vector<model::PivotTable>>(R"([{}, [], {"data_index": []},
                                                               {"data_index": null}])");
  ASSERT_TRUE(a) << a.error().display();
  for (const auto& p : *a) {
    EXPECT_EQ(p, model::PivotTable{});
    EXPECT_FALSE(p.data_index.is_set());
  }
  // Filling one table's index (as a lookup does) leaves the others unset.
  EXPECT_FALSE((*a)[0].data_index.shares_holder((*a)[1].data_index));
  EXPECT_FALSE((*a)[2].data_index.shares_holder((*a)[3].data_index));
  ASSERT_TRUE((*a)[0].data_index.set({model::PivotDataCell{"S", "S", {}, 0, 0}}));
  auto b = json::read_json<model::PivotTable>("{}");
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->data_index.is_set());
  EXPECT_FALSE((*a)[1].data_index.is_set());

  auto v = tjson::pivot_table_to_json_value(*b);
  ASSERT_TRUE(v);
  const json::Object& obj = *v->as_object();
  EXPECT_EQ(obj.size(), 21u);
  for (const char* key : {"last_range", "data_index", "values_position"})
    EXPECT_TRUE(obj.find(key)->is_null()) << key;
  auto back = json::from_json_value<model::PivotTable>(*v);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *b);

  auto two = json::read_json<model::PivotTable>(R"([7, "PT"])");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->id, 7u);
  EXPECT_EQ(two->name, "PT");
  EXPECT_EQ(two->style, "PivotStyleLight16");
}

TEST(EngineJsonPivots, DataIndexAndDefinitionRecords) {
  auto p = json::read_json<model::PivotTable>(
      R"({"data_index": [["Sum", "Sales", [["R", "E", {"t": "Number", "v": 1}]], 1, 2]]})");
  ASSERT_TRUE(p) << p.error().display();
  ASSERT_TRUE(p->data_index.is_set());
  ASSERT_EQ(p->data_index.cells()->size(), 1u);
  EXPECT_EQ((*p->data_index.cells())[0].col, 2u);
  auto again = json::read_json<model::PivotTable>(*json::write_json(*p));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *p);

  auto field = json::read_json<model::PivotField>("{}");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->sort, model::PivotSort::Asc);
  auto filter = json::read_json<model::PivotFilter>(R"({"selected": []})");
  ASSERT_TRUE(filter && filter->selected);
  EXPECT_TRUE(filter->selected->empty());
  EXPECT_EQ(json::print_value(*tjson::pivot_calc_field_to_json_value({"Tax", "=Sales*0.1"}),
                              json::Layout::Compact),
            R"({"formula":"=Sales*0.1","name":"Tax"})");
  auto f = tjson::pivot_func_from_name("sum");
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error().display(),
            "unknown variant `sum`, expected one of `Sum`, `Count`, `Average`, `Max`, `Min`, "
            "`Product`, `CountNumbers`, `DistinctCount`, `StdDev`, `StdDevP`, `Var`, `VarP`");
  EXPECT_EQ(tjson::pivot_table_field_from_name("values_position"), 20);
}

TEST(EngineJsonPivots, ReportHelpers) {
  const std::uint32_t keys[] = {5, 9, 5, 7, 9};
  auto pos = tjson::running_total_positions(keys, 10);
  EXPECT_EQ(pos.size(), 3u);
  EXPECT_EQ(pos.at(5), 10u);
  EXPECT_EQ(pos.at(9), 11u);
  EXPECT_EQ(pos.at(7), 13u);

  base::FlatSet<std::pair<std::uint64_t, std::uint64_t>> cells = {
      {0, 1}, {3, 2}, {std::uint64_t{1} << 32, 0}};
  auto narrow = tjson::show_details_cells(cells);
  EXPECT_TRUE(cells.empty());
  EXPECT_EQ(narrow.size(), 2u);
  EXPECT_TRUE(narrow.contains({3, 2}));
}

}  // namespace
