// The pass host's answers to the evaluator: random numbers, reads of cells, spills and extents,
// range reads and the aggregate cache.
#include "tabulorix/calc/recalc/pass_host.h"

#include <gtest/gtest.h>

#include "pass_fixture.h"
#include "tabulorix/calc/recalc/demand.h"

namespace tabulorix::calc::testing {
namespace {

TEST(PassHostRandom, FirstOutputsOfKnownSeeds) {
  struct Case {
    std::uint64_t seed;
    double first;
  };
  for (const Case& c : {Case{0x123456789ABCDEF0ULL, 0.7186738571089615},
                        Case{kInitialRngState, 0.052790873358508184}}) {
    std::uint64_t state = c.seed;
    EXPECT_EQ(next_random(state), c.first);
    EXPECT_NE(state, c.seed);
  }
  std::uint64_t zero = 0;
  EXPECT_EQ(next_random(zero), 0.0);
  EXPECT_EQ(zero, 0u);
}

class PassHostTest : public PassFixture {
 protected:
  FormulaCells formulas;
  std::uint64_t rng = kInitialRngState;

  // Registers a spill of this pass directly, as the on-demand evaluation does.
  static void add_pass_spill(PassHost& host, std::string_view anchor, std::size_t rows,
                             std::size_t cols, std::vector<Value> data) {
    const CellKey k = key(anchor);
    core::Array a;
    a.rows = rows;
    a.cols = cols;
    a.data = std::move(data);
    register_spill_area(host.spill_index, k, rows, cols);
    host.pass_spills[k] = base::make_arc<core::Array>(std::move(a));
  }

  void add_formula(std::string_view a1, std::string_view text) {
    set(a1, std::string("=") + std::string(text));
    const CellKey k = key(a1);
    formulas[k] = model::cell_store_get(wb.sheets[0]->cells, k.row, k.col)->formula->tree;
  }

  std::string values_text(const std::vector<Value>& values) {
    std::string s;
    for (const Value& v : values) s += (s.empty() ? "" : ",") + value_literal_text(v);
    return s;
  }
};

TEST_F(PassHostTest, SlotLookupFindsEveryCellFromAnyStartingPoint) {
  // Cells on two sheets with gaps between them; every other key is a miss.
  std::vector<CellKey> cells;
  for (std::uint64_t sheet : {0u, 2u})
    for (std::uint32_t row : {0u, 1u, 5u, 6u, 7u, 40u, 1'048'575u})
      for (std::uint32_t col : {0u, 3u}) cells.push_back({sheet, row, col});
  const auto expr = base::make_arc<formula::FormulaExpr>(formula::FormulaExpr::number(1));
  for (const CellKey& k : cells) formulas[k] = expr;
  std::vector<CellKey> probes = cells;
  for (const CellKey& k : cells) {
    probes.push_back({k.sheet, k.row, k.col + 1});
    probes.push_back({k.sheet + 1, k.row, k.col});
  }
  probes.push_back({0, 0, 0});
  probes.push_back({3, 0, 0});
  PassHost host(wb, formulas, rng, 0);
  ASSERT_EQ(host.slot_keys.size(), cells.size());
  auto expected = [&](const CellKey& k) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < cells.size(); ++i)
      if (cells[i] == k) return i;
    return std::nullopt;
  };
  // Each start moves the lookup's starting point; the next probe then searches away from it.
  for (const CellKey& start : cells)
    for (const CellKey& probe : probes) {
      ASSERT_EQ(host.slot_of(start), expected(start));
      ASSERT_EQ(host.slot_of(probe), expected(probe));
    }
}

TEST_F(PassHostTest, ParallelListsOutOfOrderArePutRight) {
  // Each key keeps its own tree; a repeated key keeps its first tree.
  const formula::FormulaExpr one = formula::FormulaExpr::number(1);
  const formula::FormulaExpr two = formula::FormulaExpr::number(2);
  const formula::FormulaExpr three = formula::FormulaExpr::number(3);
  PassHost host(wb, {key("B2"), key("A1"), key("B2"), key("A3")}, {&two, &one, &three, &three}, rng,
                0);
  // Row-major: A1, B2, A3.
  ASSERT_EQ(host.slot_keys, (std::vector<CellKey>{key("A1"), key("B2"), key("A3")}));
  EXPECT_EQ(host.slot_exprs, (std::vector<const formula::FormulaExpr*>{&one, &two, &three}));
  EXPECT_EQ(host.slot_values.size(), 3u);
  EXPECT_EQ(host.unevaluated_count(), 3u);
}

TEST_F(PassHostTest, ReadsOutsideTheWorkbookAreEmpty) {
  PassHost host(wb, formulas, rng, 45000.5);
  EXPECT_TRUE(host.cell_value(1, 0, 0).is_empty());
  EXPECT_FALSE(host.spill_range(1, 0, 0));
  EXPECT_FALSE(host.used_extent(1));
  EXPECT_EQ(host.range_values(1, {0, 0, 1, 2}).size(), 6u);
  EXPECT_FALSE(host.stack_base());  // depth 0
  EXPECT_EQ(host.now(), 45000.5);
}

TEST_F(PassHostTest, CellReadsPreferThisPassOverEarlierSpills) {
  // The sheet still holds B1:B3 from an earlier spill; this pass spills 1×3 at A2 with only two
  // elements.
  sheet().spill_values[{0, 1}] = Value::number(10);
  sheet().spill_values[{2, 1}] = Value::number(30);
  set("C1", "7");
  add_formula("D1", "1+1");
  PassHost host(wb, formulas, rng, 0);
  add_pass_spill(host, "A2", 1, 3, {Value::number(1), Value::number(2)});
  struct Case {
    std::string_view cell;
    std::string_view shown;
  };
  for (const Case& c : {Case{"B2", "2"}, Case{"C2", ""}, Case{"B1", "10"}, Case{"B3", "30"},
                        Case{"C1", "7"}, Case{"D1", "2"}}) {
    const CellKey k = key(c.cell);
    EXPECT_EQ(value_literal_text(host.cell_value(0, k.row, k.col)), c.shown) << c.cell;
  }
  EXPECT_EQ(host.result_count(), 1u);
}

TEST_F(PassHostTest, RangeValuesLayersStoredSpilledFormulaAndPassValues) {
  // Row 1: a style-only cell over an earlier spilled value, a constant over another, a formula.
  // Row 2: an earlier spilled value under this pass's spill from A2.
  model::Cell styled;
  styled.style = 3;
  model::set_cell(sheet(), 0, 0, styled);
  sheet().spill_values[{0, 0}] = Value::number(5);
  sheet().spill_values[{0, 1}] = Value::number(6);
  set("B1", "8");
  add_formula("C1", "4+5");
  sheet().spill_values[{1, 1}] = Value::number(99);
  PassHost host(wb, formulas, rng, 0);
  add_pass_spill(host, "A2", 1, 3, {Value::number(1), Value::number(2), Value::number(3)});
  EXPECT_EQ(values_text(host.range_values(0, {0, 0, 1, 2})), "5,8,9,,2,3");
}

TEST_F(PassHostTest, ForEachCellDeclinesWhereSpillsAre) {
  set("A1", "1");
  set("A2", "2");
  add_formula("A3", "1+2");
  sheet().spill_values[{5, 0}] = Value::number(4);
  PassHost host(wb, formulas, rng, 0);
  struct Sum : CellVisitor {
    double total = 0;
    bool visit(const Value& v) override {
      if (v.is_number()) total += v.as_number();
      return true;
    }
  };
  Sum sum;
  EXPECT_TRUE(host.for_each_cell(0, {0, 0, 3, 0}, sum));
  EXPECT_EQ(sum.total, 6);
  EXPECT_FALSE(host.for_each_cell(0, {0, 0, 5, 0}, sum));
  add_pass_spill(host, "B1", 2, 1, {Value::number(1), Value::number(2)});
  EXPECT_FALSE(host.for_each_cell(0, {1, 1, 1, 1}, sum));
}

TEST_F(PassHostTest, AggregateCacheExtendsRunningTotals) {
  for (std::uint32_t r = 0; r < 20; ++r) model::set_cell_value(sheet(), r, 0, Value::number(r + 1));
  PassHost host(wb, formulas, rng, 0);
  auto first = host.cached_aggregate(0, {0, 0, 9, 0});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->sum, 55);
  EXPECT_EQ(first->count, 10u);
  // A change to rows 1–10 would only show if they were walked again.
  model::set_cell_value(sheet(), 4, 0, Value::number(1000));
  auto second = host.cached_aggregate(0, {0, 0, 19, 0});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->sum, 210);
  EXPECT_EQ(second->count, 20u);
}

TEST_F(PassHostTest, AggregateCacheAnswersOnlyFromConstants) {
  set("A1", "1");
  set("A2", "x");
  set("A3", "2");
  set("B1", "1");
  set("B2", "#N/A");
  add_formula("C2", "1");
  PassHost host(wb, formulas, rng, 0);
  auto text_and_numbers = host.cached_aggregate(0, {0, 0, 2, 0});
  ASSERT_TRUE(text_and_numbers);
  EXPECT_EQ(text_and_numbers->sum, 3);
  EXPECT_EQ(text_and_numbers->count, 2u);
  EXPECT_FALSE(host.cached_aggregate(0, {0, 1, 2, 1}));  // an error
  EXPECT_FALSE(host.cached_aggregate(0, {0, 2, 2, 2}));  // a formula
  // Once none, a longer area is none without looking: the value put below stays unseen.
  set("B9", "4");
  EXPECT_FALSE(host.cached_aggregate(0, {0, 1, 9, 1}));
  host.iterative = true;
  EXPECT_FALSE(host.cached_aggregate(0, {0, 0, 2, 0}));
}

TEST_F(PassHostTest, SharedRangesOnlyOverConstantsAndFromTheSecondRead) {
  set("A1", "1");
  set("B1", "x");
  set("A2", "2");
  add_formula("A3", "1+2");
  sheet().spill_values[{0, 4}] = Value::number(7);
  PassHost host(wb, formulas, rng, 0);
  const CellRect constants{0, 0, 1, 2};           // A1:C2, blanks included
  EXPECT_FALSE(host.shared_range(0, constants));  // the first read is the caller's
  auto second = host.shared_range(0, constants);
  ASSERT_TRUE(second && second->is_array());
  EXPECT_EQ(values_text(second->as_array().data), "1,\"x\",,2,,");
  EXPECT_EQ(values_text(host.range_values(0, constants)), "1,\"x\",,2,,");
  auto third = host.shared_range(0, constants);
  ASSERT_TRUE(third);
  EXPECT_TRUE(ptr_eq(second->shared_array(), third->shared_array()));
  // A formula cell or an earlier spilled value inside: never shared.
  for (const CellRect& rect : {CellRect{0, 0, 2, 0}, CellRect{0, 4, 1, 4}}) {
    EXPECT_FALSE(host.shared_range(0, rect));
    EXPECT_FALSE(host.shared_range(0, rect));
    EXPECT_FALSE(host.shared_range(0, rect));
  }
  // A spill of this pass on the sheet, or iteration, stops sharing even what was shared.
  add_pass_spill(host, "H1", 2, 1, {Value::number(1), Value::number(2)});
  EXPECT_FALSE(host.shared_range(0, constants));
  PassHost iterating(wb, formulas, rng, 0);
  iterating.iterative = true;
  EXPECT_FALSE(iterating.shared_range(0, constants));
  EXPECT_FALSE(iterating.shared_range(0, constants));
}

TEST_F(PassHostTest, SpillRangeOfAPassAnchorNeedsFreeRoom) {
  struct Case {
    std::string_view formula;
    std::string_view other;  // cell filled first, or ""
    std::string_view expected;
  };
  for (const Case& c : {Case{"SEQUENCE(3)", "", "A1:A3"}, Case{"SEQUENCE(3)", "A3", ""},
                        Case{"SEQUENCE(1048577)", "", ""}}) {
    SCOPED_TRACE(c.formula);
    wb = workbook_with_sheets({"Sheet1"});
    formulas.clear();
    add_formula("A1", c.formula);
    if (!c.other.empty()) set(c.other, "1");
    PassHost host(wb, formulas, rng, 0);
    host.registry = &pass_registry();
    auto r = host.spill_range(0, 0, 0);
    EXPECT_EQ(r ? core::range_to_a1(*r) : "", c.expected);
  }
}

}  // namespace
}  // namespace tabulorix::calc::testing
