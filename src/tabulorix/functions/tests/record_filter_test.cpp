#include "tabulorix/functions/database/record_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tabulorix::functions {
namespace {

using core::Value;

// A context whose computed criteria answer from a table and whose step budget runs out after a
// given number of computed-criterion evaluations.
class ScriptedContext final : public FunctionCallContext {
 public:
  std::uint8_t date_system() const override { return 0; }
  double now() override { return 0; }
  double random() override { return 0; }
  std::uint8_t eval_criteria_cell(std::uint32_t row, std::uint32_t col, const core::Array&,
                                  std::uint64_t record) override {
    calls.push_back({row, col, record});
    if (budget_left == 0 || --budget_left == 0) exhausted = true;
    return computed_answer;
  }
  bool budget_exhausted() const override { return exhausted; }
  bool has_lambda() const override { return false; }
  std::optional<Value> apply_attached_lambda(const Value&) override { return std::nullopt; }

  struct Call {
    std::uint32_t row, col;
    std::uint64_t record;
  };
  std::vector<Call> calls;
  std::uint64_t budget_left = 1'000;
  std::uint8_t computed_answer = 1;
  bool exhausted = false;
};

// Header row: Name, Qty; records: (a, 1), (b, 2), (c, empty).
core::Array database() {
  return *core::array_from_values(
      4, 2,
      {Value::text("Name"), Value::text("Qty"), Value::text("a"), Value::number(1),
       Value::text("b"), Value::number(2), Value::text("c"), Value()});
}

DatabaseCriterion field(std::uint64_t column, std::string_view text) {
  return DatabaseCriterion{column, column, parse_criteria_text(text)};
}
DatabaseCriterion computed(std::uint64_t criteria_column) {
  return DatabaseCriterion{std::nullopt, criteria_column, {}};
}

std::vector<bool> admitted(bool match_all, ScriptedContext& ctx,
                           const std::vector<CriteriaRow>& rows, std::uint64_t records = 3) {
  const core::Array db = database();
  std::vector<bool> out;
  for (std::uint64_t r = 1; r <= records; ++r)
    out.push_back(record_meets_criteria(match_all, ctx, rows, db, r));
  return out;
}

TEST(RecordFilter, RowsJoinByOrCriteriaByAnd) {
  using V = std::vector<bool>;
  const struct {
    std::vector<CriteriaRow> rows;
    V want;
  } cases[] = {
      {{}, V{false, false, false}},
      {{{1, {}}}, V{true, true, true}},
      {{{1, {field(0, "a")}}, {2, {field(1, ">1")}}}, V{true, true, false}},
      {{{1, {field(0, "a"), field(1, ">1")}}}, V{false, false, false}},
      {{{1, {field(0, "<>a"), field(1, ">1")}}}, V{false, true, false}},
      {{{1, {field(1, "=")}}}, V{false, false, true}},
      {{{1, {field(1, "<>")}}}, V{true, true, false}},
      // A field beyond the database reads as Empty.
      {{{1, {field(7, "=")}}}, V{true, true, true}},
      {{{1, {field(0, "zzz")}}, {2, {}}}, V{true, true, true}},
  };
  for (const auto& c : cases) {
    ScriptedContext ctx;
    EXPECT_EQ(admitted(false, ctx, c.rows), c.want);
  }
  ScriptedContext ctx;
  const core::Array db = database();
  const std::vector<CriteriaRow> rows{{1, {field(1, "=")}}};
  EXPECT_TRUE(record_meets_criteria(false, ctx, rows, db, 4));  // record beyond the rows
}

TEST(RecordFilter, MatchAllAdmitsEvenWithoutBudget) {
  ScriptedContext ctx;
  ctx.exhausted = true;
  const std::vector<CriteriaRow> rows{{1, {field(0, "zzz")}}};
  EXPECT_EQ(admitted(true, ctx, rows), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(admitted(true, ctx, {}), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(admitted(false, ctx, {{1, {}}}), (std::vector<bool>{false, false, false}));
}

TEST(RecordFilter, ComputedCriteriaAskTheContextWithTheirPosition) {
  ScriptedContext ctx;
  const std::vector<CriteriaRow> rows{{1, {field(0, "a"), computed(3)}}, {2, {computed(5)}}};
  EXPECT_EQ(admitted(false, ctx, rows), (std::vector<bool>{true, true, true}));
  // Record 1 meets row 1, so row 2 is never evaluated for it; records 2 and 3 reach row 2 only.
  ASSERT_EQ(ctx.calls.size(), 3u);
  EXPECT_EQ(ctx.calls[0].row, 1u);
  EXPECT_EQ(ctx.calls[0].col, 3u);
  EXPECT_EQ(ctx.calls[0].record, 1u);
  EXPECT_EQ(ctx.calls[1].row, 2u);
  EXPECT_EQ(ctx.calls[1].col, 5u);
  EXPECT_EQ(ctx.calls[2].record, 3u);

  ScriptedContext refusing;
  refusing.computed_answer = 2;  // no formula criterion there
  EXPECT_EQ(admitted(false, refusing, rows), (std::vector<bool>{false, false, false}));
}

TEST(RecordFilter, BudgetSpentInRowOneRejectsThisAndEveryLaterRecord) {
  ScriptedContext ctx;
  ctx.budget_left = 1;  // the first computed criterion spends the rest
  const std::vector<CriteriaRow> rows{{1, {computed(2), field(0, "a")}}, {2, {}}};
  EXPECT_EQ(admitted(false, ctx, rows), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(ctx.calls.size(), 1u);
}

}  // namespace
}  // namespace tabulorix::functions
