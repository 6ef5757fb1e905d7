#include "tabulorix/calc/eval/sum_fast_path.h"

#include "aggregate_registry.h"

namespace tabulorix::calc::testing {
namespace {

// The fixture's host, with the two optional services of the fast road under test control: a
// visitor that may refuse (the caller then reads the area) and cached aggregates by rectangle.
class AggregatingHost final : public EvalHost {
 public:
  explicit AggregatingHost(ConstantHost& inner) : inner_(inner) {}

  const model::Workbook& workbook() const override { return inner_.workbook(); }
  core::Value cell_value(std::uint64_t s, std::uint32_t r, std::uint32_t c) override {
    return inner_.cell_value(s, r, c);
  }
  double now() override { return inner_.now(); }
  double random() override { return inner_.random(); }
  void volatile_call_notice(const VolatileCall& call) override {
    inner_.volatile_call_notice(call);
  }
  std::optional<core::RangeRef> spill_range(std::uint64_t s, std::uint32_t r,
                                            std::uint32_t c) override {
    return inner_.spill_range(s, r, c);
  }
  std::vector<core::Value> range_values(std::uint64_t s, const CellRect& rect) override {
    return inner_.range_values(s, rect);
  }
  std::optional<core::RangeRef> used_extent(std::uint64_t s) override {
    return inner_.used_extent(s);
  }
  // Walks the stored cells only, as the recalculation's host does.
  bool for_each_cell(std::uint64_t s, const CellRect& rect, CellVisitor& visitor) override {
    if (!visits || s >= workbook().sheets.size()) return false;
    const model::Sheet& sheet = *workbook().sheets[s];
    for (const auto& [row, col] : stored_cells(sheet)) {
      if (row < rect.start_row || row > rect.end_row || col < rect.start_col || col > rect.end_col)
        continue;
      if (!visitor.visit(model::cell_value(sheet, row, col))) break;
    }
    return true;
  }
  std::optional<CachedAggregate> cached_aggregate(std::uint64_t, const CellRect& rect) override {
    ++cache_questions;
    for (const auto& [r, agg] : cache)
      if (r.start_row == rect.start_row && r.start_col == rect.start_col &&
          r.end_row == rect.end_row && r.end_col == rect.end_col)
        return agg;
    return std::nullopt;
  }
  std::optional<std::uintptr_t> stack_base() override { return inner_.stack_base(); }
  void note_stack_exhausted() override { inner_.note_stack_exhausted(); }

  bool visits = true;
  std::vector<std::pair<CellRect, CachedAggregate>> cache;
  int cache_questions = 0;

 private:
  static std::vector<std::pair<std::uint32_t, std::uint32_t>> stored_cells(const model::Sheet& s) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    auto used = model::sheet_used_range(s);
    if (!used) return out;
    for (std::uint32_t r = used->start.row; r <= used->end.row; ++r)
      for (std::uint32_t c = used->start.col; c <= used->end.col; ++c)
        if (model::cell_store_get(s.cells, r, c)) out.emplace_back(r, c);
    return out;
  }

  ConstantHost& inner_;
};

class SumFastPath : public AggregateFixture {
 protected:
  std::string run_on(AggregatingHost& h, std::string_view text) {
    EvalContext ctx = context_on(h);
    Value v;
    eval_to_value(v, ctx, parse(text));
    return value_literal_text(v);
  }

  // Steps charged beyond the formula's nodes: the cost of SUM(A1), whose cell read is free, is
  // the node cost of any one-reference SUM.
  std::uint64_t area_steps(AggregatingHost& h, std::string_view text) {
    auto cost = [&](std::string_view t) {
      EvalContext ctx = context_on(h);
      Value v;
      eval_to_value(v, ctx, parse(t));
      return kStepBudget - ctx.step_budget;
    };
    return cost(text) - cost("SUM(A1)");
  }
};

TEST_F(SumFastPath, VisitedAndReadAreasAgree) {
  set("A1", "1");
  set("A2", "'5");  // text in a cell never counts
  set("A3", "3");
  set("A5", "#DIV/0!");
  set("B1", "#N/A");
  set("C1", "abc");
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"SUM(A1:A3)", "4"},
      {"SUM(A1:A3,\"5\")", "9"},  // a direct text goes to the registry's SUM
      {"SUM(A1)", "1"},
      {"SUM(A2)", "0"},
      {"SUM((A1,A3),A1:A3)", "8"},
      {"SUM(A1:A10)", "#DIV/0!"},
      {"SUM(B1,A1:A10)", "#N/A"},  // the first error in argument order
      {"SUM(A1:A10,B1)", "#DIV/0!"},
      {"SUM(A1:A3,\"x\")", "#VALUE!"},
      {"SUM(A1:A3,LAMBDA(x,x))", "#CALC!"},
      {"SUM(1E308,1E308)", "#NUM!"},
      {"SUM(-0.5,0.5)", "0"},
      {"COUNT(A1:A10)", "2"},  // errors do not stop a count
      {"COUNT(A1:A3,\"x\",2,{1,2})", "5"},
      {"COUNT(C1:C9)", "0"},
      {"AVERAGE(A1:A3)", "2"},
      {"AVERAGE(A1:A3,{2,4})", "2.5"},
      {"AVERAGE(C1:C10)", "#DIV/0!"},
      {"AVERAGE(A1:A10)", "#DIV/0!"},
  };
  AggregatingHost h(host);
  for (bool visits : {true, false}) {
    h.visits = visits;
    for (const auto& c : cases)
      EXPECT_EQ(run_on(h, c.formula), c.expected) << c.formula << (visits ? "" : " (read)");
  }
}

TEST_F(SumFastPath, WholeColumnsCostTheirUsedRowsAndBuildNoArray) {
  for (int r = 1; r <= 10; ++r) set("A" + std::to_string(r), std::to_string(r));
  AggregatingHost h(host);
  host.range_cells_read = 0;
  EXPECT_EQ(run_on(h, "SUM(A:A)"), "55");
  EXPECT_EQ(host.range_cells_read, 0u);

  const struct {
    const char* formula;
    std::uint64_t steps;
  } cases[] = {
      {"SUM(A:A)", 10},
      {"SUM(1:1)", 16'384},              // not more than 16,384 cells: not large
      {"SUM(1:2)", 2},                   // whole rows trimmed to column A
      {"COUNT(A1:A20000)", 20'000},      // not large: charged in full
      {"SUM(A1048000:B1048576)", 1154},  // touches the last row but small
      {"SUM(Sheet2!A:A)", 1},            // nothing used: the first cell
  };
  for (const auto& c : cases) EXPECT_EQ(area_steps(h, c.formula), c.steps) << c.formula;

  // An exhausted budget ends the call.
  EvalContext ctx = context_on(h);
  ctx.step_budget = 5;
  Value v;
  eval_to_value(v, ctx, parse("SUM(A:A)"));
  EXPECT_EQ(value_literal_text(v), "#CALC!");
  EXPECT_TRUE(ctx.budget_exhausted);
}

TEST_F(SumFastPath, CachedAggregatesOnlyWhileTheSumIsZero) {
  set("A1", "1");
  set("A3", "3");
  set("B1", "1");
  AggregatingHost h(host);
  h.cache.push_back({CellRect{0, 1, 4, 1}, CachedAggregate{95, 7}});  // B1:B5
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"SUM(B1:B5,A1:A3)", "99"},
      {"SUM(A1:A3,B1:B5)", "5"},    // the sum is no longer zero: the cells are visited
      {"COUNT(A1:A3,B1:B5)", "9"},  // counts take the cache at any time
      {"AVERAGE(B1:B5,A1:A3)", "11"},
  };
  for (const auto& c : cases) EXPECT_EQ(run_on(h, c.formula), c.expected) << c.formula;
}

}  // namespace
}  // namespace tabulorix::calc::testing
