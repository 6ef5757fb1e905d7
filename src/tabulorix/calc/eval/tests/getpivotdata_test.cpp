// GETPIVOTDATA over a pivot table's value cells, and the refresh of a stale report.
#include "tabulorix/calc/eval/getpivotdata.h"

#include "tabulorix/calc/eval/tests/eval_fixture.h"

namespace tabulorix::calc::testing {
namespace {

using model::PivotDataCell;
using model::PivotItemRef;

PivotItemRef item(const char* field, Value value, std::string label = {}) {
  if (label.empty()) label = value_literal_text(value);
  if (value.is_text()) label = std::string(value.as_text());
  return {field, std::move(label), std::move(value)};
}

PivotDataCell data_cell(std::vector<PivotItemRef> items, std::uint32_t row, std::uint32_t col) {
  return {"Sum of Sales", "Sales", std::move(items), row, col};
}

model::PivotField axis_field(const char* name) {
  model::PivotField f;
  f.source_col = name;
  return f;
}

// The stand-in refresh service: a fixed report, or a failure for pivot tables named "Broken".
int g_refresh_calls = 0;
std::expected<PivotDataCells, std::string> refresh_stub(const model::Workbook&, std::uint64_t,
                                                        const model::PivotTable& pivot) {
  ++g_refresh_calls;
  if (pivot.name == "Broken") return std::unexpected("The PivotTable has no report.");
  return PivotDataCells{data_cell({}, 1, 1)};
}

class GetPivotData : public EvalFixture {
 protected:
  void SetUp() override {
    EvalFixture::SetUp();
    model::PivotTable pt;
    pt.id = 7;
    pt.rows = {axis_field("Region")};
    pt.columns = {axis_field("Year")};
    pt.filters = {{"Country", std::vector<std::string>{"NL"}},
                  {"Channel", std::vector<std::string>{"Web", "Shop"}}};
    pt.last_range = core::RangeRef{{1, 3}, {5, 6}};  // D2:G6
    pt.data_index = model::PivotDataIndex({
        data_cell({item("Region", Value::text("East")), item("Year", Value::text("2023"))}, 2, 1),
        data_cell({item("Region", Value::text("East")), item("Year", Value::number(2023), "2023")},
                  2, 2),
        data_cell({item("Region", Value::text("East")), item("Year", Value::number(2024))}, 3, 1),
        data_cell({item("Region", Value::text("East"))}, 2, 3),
        data_cell({item("Region", Value::boolean(true))}, 3, 3),
        data_cell({item("Region", Value::text("Far"))}, 9, 0),
        data_cell({}, 4, 3),
    });
    sheet(0).pivots.push_back(std::move(pt));
    set("F4", "11");
    set("E4", "12");
    set("E5", "13");
    set("G4", "30");
    set("G5", "7");
    set("G6", "100");
  }

  void add_stale_pivot(const char* name, std::uint32_t id) {
    model::PivotTable pt;
    pt.id = id;
    pt.name = name;
    pt.last_range = core::RangeRef{{0, 0}, {1, 1}};  // A1:B2
    sheet(1).pivots.push_back(std::move(pt));
    set("B2", "42", 1);
  }
};

TEST_F(GetPivotData, FindsTheValueCell) {
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"GETPIVOTDATA(\"Sum of Sales\",E3)", "100"},
      {"GETPIVOTDATA(\" sales \",D2:Z100)", "100"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"Year\",2024,\"region\",\"EAST\")", "13"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"Region\",\"East\")", "30"},
      // All-text items take the indexed entry; a typed number prefers the entry holding a number.
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"Region\",\"East\",\"Year\",\"2023\")", "12"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"Region\",\"East\",\"Year\",2023)", "11"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"Region\",\"East\",\"Year\",\"2024\")", "13"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"Region\",TRUE)", "7"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"Region\",\"TRUE\")", "#REF!"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"country\",\"nl\")", "100"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"Country\",\"DE\")", "#REF!"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"Channel\",\"Web\")", "#REF!"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"Colour\",\"Red\")", "#REF!"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"Region\",\"East\",\"REGION\",\"East\")", "#REF!"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"Region\",\"Far\")", "#REF!"},  // beyond the report
      {"GETPIVOTDATA(\"Profit\",D2)", "#REF!"},
      {"GETPIVOTDATA(\"Sum of Sales\",A1)", "#REF!"},
      {"GETPIVOTDATA(\"Sum of Sales\",Sheet2!E3)", "#REF!"},
      {"GETPIVOTDATA(1/0,D2)", "#REF!"},
      {"GETPIVOTDATA(\"Sum of Sales\",1/0)", "#DIV/0!"},
      {"GETPIVOTDATA(\"Sum of Sales\",5)", "#REF!"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,1/0,\"East\")", "#DIV/0!"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"Region\",1/0)", "#DIV/0!"},
      {"GETPIVOTDATA(\"Sum of Sales\")", "#VALUE!"},
      {"GETPIVOTDATA(\"Sum of Sales\",D2,\"Region\")", "#REF!"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula), c.expected) << c.formula;

  std::vector<formula::FormulaExpr> args;
  for (int i = 0; i < 256; ++i) args.push_back(formula::FormulaExpr::text("Sales"));
  EXPECT_EQ(value_literal_text(
                value_of_tree(formula::FormulaExpr::call("GETPIVOTDATA", std::move(args)))),
            "#REF!");
}

TEST_F(GetPivotData, StaleReportIsRefreshedOnceAndHandedBack) {
  add_stale_pivot("Fresh", 9);
  add_stale_pivot("Broken", 10);
  sheet(1).pivots.back().last_range = core::RangeRef{{5, 0}, {6, 1}};  // A6:B7
  const auto formula = parse("GETPIVOTDATA(\"Sales\",Sheet2!A1)");
  const auto broken = parse("GETPIVOTDATA(\"Sales\",Sheet2!A6)");
  if (!pivot_refresh_service()) {
    EXPECT_EQ(value_literal_text(value_of_tree(formula)), "#REF!");  // no service yet
  }
  install_pivot_refresh_service(&refresh_stub);
  ASSERT_EQ(pivot_refresh_service(), &refresh_stub);

  PivotReportMemo memo;
  g_refresh_calls = 0;
  for (int i = 0; i < 2; ++i) {
    EvalContext ctx = context();
    ctx.pivot_reports = &memo;
    Value v;
    eval_to_value(v, ctx, formula);
    EXPECT_EQ(value_literal_text(v), "42");
    eval_to_value(v, ctx, broken);
    EXPECT_EQ(value_literal_text(v), "#REF!");
  }
  EXPECT_EQ(g_refresh_calls, 2);  // once per table for the whole evaluation
  EXPECT_FALSE(host.workbook().sheets[1]->pivots[0].data_index.is_set());  // never written

  const auto refreshed = memo.refreshed();
  ASSERT_EQ(refreshed.size(), 1u);
  EXPECT_EQ(refreshed[0].pivot_id, 9u);
  model::Workbook working = host.workbook();
  store_refreshed_pivot_reports(working, memo);
  ASSERT_TRUE(working.sheets[1]->pivots[0].data_index.is_set());
  EXPECT_FALSE(working.sheets[1]->pivots[1].data_index.is_set());
  EXPECT_FALSE(host.workbook().sheets[1]->pivots[0].data_index.is_set());

  host.workbook_mut() = std::move(working);
  g_refresh_calls = 0;
  EXPECT_EQ(value_literal_text(value_of_tree(formula)), "42");
  EXPECT_EQ(g_refresh_calls, 0);
}

}  // namespace
}  // namespace tabulorix::calc::testing
