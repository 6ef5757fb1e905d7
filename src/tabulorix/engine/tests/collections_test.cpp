#include "tabulorix/engine/collections.h"

#include <gtest/gtest.h>

#include "tabulorix/engine/commands/sheet/sheet_lists.h"
#include "tabulorix/engine/tests/engine_fixture.h"

namespace tabulorix::engine {
namespace {

using namespace testing;

TEST(Collections, ToggleFields) {
  model::Style s;
  for (const char* id : {"home.bold", "home.italic", "home.strikethrough", "home.wrapText",
                         "home.shrinkToFit", "home.superscript", "home.subscript"}) {
    auto f = toggle_field(id);
    ASSERT_TRUE(f) << id;
    EXPECT_FALSE(f->get(s)) << id;
    f->set(s, true);
    EXPECT_TRUE(f->get(s)) << id;
  }
  // Subscript was set last and replaced superscript; turning superscript off writes Baseline.
  EXPECT_FALSE(toggle_field("home.superscript")->get(s));
  toggle_field("home.superscript")->set(s, false);
  EXPECT_EQ(s.font.vert, model::VertAlign::Baseline);
  EXPECT_TRUE(toggle_field("home.lockCell")->get(s));
  EXPECT_FALSE(toggle_field("home.underline"));
}

TEST(Collections, ExtractAndCollect) {
  std::map<core::CellRef, int> m{{{0, 0}, 1}, {{1, 1}, 2}, {{1, 3}, 3}, {{2, 1}, 4}, {{5, 1}, 5}};
  std::set<std::uint32_t> hidden{2};
  auto taken = extract_cell_entries_in_range(m, {{1, 1}, {4, 2}}, &hidden);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].second, 2);
  EXPECT_EQ(m.size(), 4u);
  taken = extract_cell_entries_in_range(m, {{0, 0}, {9, 9}});
  EXPECT_EQ(taken.size(), 4u);
  EXPECT_TRUE(m.empty());

  auto map = collect_ordered_map<int, char>({{3, 'a'}, {1, 'b'}, {3, 'c'}});
  EXPECT_EQ(map, (std::map<int, char>{{1, 'b'}, {3, 'c'}}));
  // Keys compare as text: "A10" before "A2".
  auto obj =
      collect_json_object({{"A2", base::json::Value::f64(1)}, {"A10", base::json::Value::f64(2)}});
  EXPECT_EQ(base::json::print_value(obj, base::json::Layout::Compact), R"({"A10":2.0,"A2":1.0})");

  EXPECT_EQ(columns_of_ranges({core::RangeRef{{0, 2}, {0, 4}}, core::RangeRef{{0, 3}, {0, 5}}}),
            (std::set<std::uint32_t>{2, 3, 4, 5}));
  EXPECT_EQ(columns_of_ranges({core::RangeRef{{0, 16380}, {0, 20000}}}).size(), 4u);
  EXPECT_TRUE(ascii_lower_set({"Foo", "FOO"}).contains("foo"));
  EXPECT_EQ(repeat_list(std::vector<int>{1, 2}, 3).size(), 3u);
}

TEST(Collections, ChartValuesRangeLookupFailureIsTheAnswer) {
  int sets = 0;
  auto set = [&](int chart, std::string range) -> std::expected<std::string, std::string> {
    ++sets;
    return std::to_string(chart) + ":" + range;
  };
  auto found = [] { return std::expected<int, std::string>(7); };
  auto missing = [] {
    return std::expected<int, std::string>(std::unexpected("no chart on this sheet"));
  };
  EXPECT_EQ(resolve_then_set_values_range(found, set, std::string("A1:B2")).value(), "7:A1:B2");
  EXPECT_EQ(resolve_then_set_values_range(missing, set, std::string("A1:B2")).error(),
            "no chart on this sheet");
  EXPECT_EQ(sets, 1);
}

TEST(SheetLists, NamesAndHiddenSheets) {
  std::vector<model::DefinedName> names = {
      {"a", 0, "Data!$A$1", std::nullopt, false},
      {"b", 1, "data!A1+Other!B2", std::nullopt, true},
      {"c", std::nullopt, "1", std::nullopt, false},
      {"d", 1, "((", std::nullopt, false},
  };
  auto copies = copy_sheet_names(names, 1, 3, "Data", "Data (2)");
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].formula, "'Data (2)'!A1+Other!B2");
  EXPECT_EQ(copies[0].scope, 3u);
  EXPECT_TRUE(copies[0].hidden);
  EXPECT_EQ(copies[1].formula, "((");
  drop_sheet_names(names, 1);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1].name, "c");

  model::Workbook wb = model::new_workbook();
  for (auto v : {model::SheetVisibility::Hidden, model::SheetVisibility::VeryHidden}) {
    wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet("S")));
    model::sheet_make_mut(wb, wb.sheets.size() - 1).visibility = v;
  }
  EXPECT_EQ(hidden_sheet_names(wb.sheets).size(), 2u);
  EXPECT_EQ(windows_to_arrange({DocWindow{{}, 1, 1, 0, false}, DocWindow{{}, 2, 2, 0, true},
                                DocWindow{{}, 3, 2, 0, false}},
                               true, std::nullopt),
            std::vector<std::uint64_t>{});
}

}  // namespace
}  // namespace tabulorix::engine
