// On-demand evaluation: shaping of results, legacy array ranges, saved arrays, blocked spills and
// reads through cycles.
#include "tabulorix/calc/recalc/demand.h"

#include <gtest/gtest.h>

#include "pass_fixture.h"
#include "tabulorix/calc/recalc/pass_host.h"

namespace tabulorix::calc::testing {
namespace {

Value array_of(std::size_t rows, std::size_t cols) {
  std::vector<Value> data;
  for (std::size_t i = 0; i < rows * cols; ++i) data.push_back(Value::number(double(i + 1)));
  return Value::array(*core::array_from_values(rows, cols, std::move(data)));
}

TEST(FitToArrayRange, ShapesResultsToTheRange) {
  struct Case {
    Value value;
    std::string_view range;
    std::string_view expected;
  };
  const Case cases[] = {
      {array_of(2, 2), "A1:B3", "{1,2;3,4;#N/A,#N/A}"},
      {Value::number(7), "A1:B2", "{7,7;7,7}"},
      {array_of(1, 3), "A1:C3", "{1,2,3;1,2,3;1,2,3}"},
      {array_of(3, 1), "A1:B2", "{1,1;2,2}"},
      {array_of(2, 2), "C3", "1"},
      {Value::text("x"), "C3", "\"x\""},
      {Value::number(1), "A1:Q1000000", "#NUM!"},
      {array_of(2, 2), "A1:Q1000000", "#NUM!"},
  };
  for (const Case& c : cases) {
    auto r = core::parse_range_a1(c.range);
    ASSERT_TRUE(r) << c.range;
    const std::string got = value_literal_text(fit_to_array_range(c.value, *r));
    EXPECT_EQ(got.substr(0, 64), c.expected) << c.range;
  }
  // A range spanning the whole index space must not wrap its cell count.
  const core::RangeRef everything{{0, 0}, {0xFFFF'FFFFu, 0xFFFF'FFFFu}};
  EXPECT_EQ(value_literal_text(fit_to_array_range(array_of(2, 2), everything)), "#NUM!");
}

class DemandTest : public PassFixture {
 protected:
  FormulaCells formulas;
  std::uint64_t rng = kInitialRngState;

  void add_formula(std::string_view a1, std::string_view text) {
    set(a1, std::string("=") + std::string(text));
    const CellKey k = key(a1);
    formulas[k] = model::cell_store_get(wb.sheets[0]->cells, k.row, k.col)->formula->tree;
  }

  std::string demand(PassHost& host, std::string_view a1) {
    return value_literal_text(demand_value(host, key(a1)));
  }
};

TEST_F(DemandTest, ResultsAreShapedBeforeTheyAreStored) {
  struct Case {
    std::string_view formula;
    std::string_view value;
    std::string_view spilled;  // the second element as the pass shows it
  };
  for (const Case& c : {Case{"C5", "0", ""}, Case{"BLANKS()", "1", "0"}, Case{"GROUPBY()", "1", ""},
                        Case{"SEQUENCE(1,2)", "1", "2"}}) {
    SCOPED_TRACE(c.formula);
    wb = workbook_with_sheets({"Sheet1"});
    formulas.clear();
    add_formula("A1", c.formula);
    PassHost host(wb, formulas, rng, 0);
    host.registry = &pass_registry();
    EXPECT_EQ(demand(host, "A1"), c.value);
    EXPECT_EQ(value_literal_text(host.cell_value(0, 0, 1)), c.spilled);
    EXPECT_EQ(host.unevaluated_count(), 0u);
  }
}

TEST_F(DemandTest, SpillsThatCannotBePlacedShowSpillError) {
  struct Case {
    std::string_view name;
    void (*prepare)(model::Sheet&);
    bool blocked;
  };
  const Case cases[] = {
      {"free", [](model::Sheet&) {}, false},
      {"value", [](model::Sheet& s) { model::set_cell_value(s, 1, 0, Value::number(1)); }, true},
      {"style only", [](model::Sheet& s) { model::set_cell_style(s, 1, 0, 2); }, false},
      {"merge",
       [](model::Sheet& s) {
         s.merges.push_back({{2, 0}, {2, 3}});
       },
       true},
      {"table",
       [](model::Sheet& s) {
         model::Table t;
         t.range = {{0, 0}, {5, 1}};
         s.tables.push_back(t);
       },
       true},
      {"own earlier spill",
       [](model::Sheet& s) {
         s.spill_areas[{0, 0}] = {{0, 0}, {3, 0}};
         for (std::uint32_t r = 1; r <= 3; ++r) s.spill_values[{r, 0}] = Value::number(0);
       },
       false},
      {"other earlier spill",
       [](model::Sheet& s) {
         s.spill_areas[{1, 0}] = {{1, 0}, {2, 0}};
         s.spill_values[{2, 0}] = Value::number(0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wb = workbook_with_sheets({"Sheet1"});
    formulas.clear();
    add_formula("A1", "SEQUENCE(3)");
    c.prepare(sheet());
    PassHost host(wb, formulas, rng, 0);
    host.registry = &pass_registry();
    EXPECT_EQ(demand(host, "A1"), c.blocked ? "#SPILL!" : "1");
    EXPECT_EQ(host.pass_spills.size(), c.blocked ? 0u : 1u);
    EXPECT_EQ(spill_anchor_covering(host.spill_index, 0, 1, 0).kind,
              c.blocked ? SpillCover::Kind::None : SpillCover::Kind::One);
  }
  // Off the last row.
  wb = workbook_with_sheets({"Sheet1"});
  formulas.clear();
  add_formula("A1048576", "SEQUENCE(2)");
  PassHost host(wb, formulas, rng, 0);
  host.registry = &pass_registry();
  EXPECT_EQ(demand(host, "A1048576"), "#SPILL!");
}

TEST_F(DemandTest, SavedArraysSpillWhenTheirShapeIsSound) {
  core::Array short_data;  // claims 2 × 2 but holds 3 elements
  short_data.rows = 2;
  short_data.cols = 2;
  short_data.data = {Value::number(1), Value::number(2), Value::number(3)};
  core::Array empty_rows;
  empty_rows.cols = 1;
  struct Case {
    std::string_view name;
    Value saved;
    std::string_view value;
  };
  const Case cases[] = {
      {"column", array_of(2, 1), "1"},
      {"scalar", Value::text("py"), "\"py\""},
      {"no rows", Value::array(std::move(empty_rows)), "#SPILL!"},
      {"too many", array_of(1'000'001, 1), "#SPILL!"},
      {"short", Value::array(std::move(short_data)), "#SPILL!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassHost host(wb, formulas, rng, 0);
    CellValues saved;
    saved[key("B2")] = c.saved;
    host.attach_precomputed(std::move(saved));
    EXPECT_EQ(host.unevaluated_count(), 1u);
    EXPECT_EQ(demand(host, "B2"), c.value);
    EXPECT_EQ(host.unevaluated_count(), 0u);
    EXPECT_EQ(host.pass_spills.size(), c.saved.is_array() && c.value == "1" ? 1u : 0u);
  }
}

TEST_F(DemandTest, ReadsThroughACycle) {
  add_formula("A1", "A2+1");
  add_formula("A2", "A1+1");
  model::cell_store_get_mut(sheet().cells, 0, 0)->value = Value::number(5);
  formulas[key("A1")] = model::cell_store_get(wb.sheets[0]->cells, 0, 0)->formula->tree;
  {
    PassHost host(wb, formulas, rng, 0);
    EXPECT_EQ(demand(host, "A1"), "#CIRC!");
    EXPECT_EQ(demand(host, "A2"), "#CIRC!");
    EXPECT_EQ(keys_text(host.circular_list), "A1");
  }
  {
    // With iteration the closing read sees the stored value, and both cells are on the cycle.
    PassHost host(wb, formulas, rng, 0);
    host.iterative = true;
    EXPECT_EQ(demand(host, "A1"), "7");
    EXPECT_EQ(demand(host, "A2"), "6");
    EXPECT_TRUE(host.circular_list.empty());
    EXPECT_EQ(host.cycle_members.size(), 2u);
    EXPECT_EQ(host.tainted.size(), 2u);
    EXPECT_TRUE(host.eval_stack.empty());
  }
}

}  // namespace
}  // namespace tabulorix::calc::testing
