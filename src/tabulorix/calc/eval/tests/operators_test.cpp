#include "tabulorix/calc/eval/operators.h"

#include "eval_fixture.h"

namespace tabulorix::calc::testing {
namespace {

class Operators : public EvalFixture {};

TEST_F(Operators, ValueOperatorsAndBroadcasting) {
  set("A1", "7");
  set("A2", "abc");
  set("A3", "2024-01-31");
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"{1,2,3}+{10;20}", "{11,12,13;21,22,23}"},
      {"{1,2}+{1,2,3}", "{2,4,#N/A}"},
      {"{1,2}*5", "{5,10}"},
      {"5*{1,2}", "{5,10}"},
      {"{1;2}&\"x\"", "{\"1x\";\"2x\"}"},
      {"0^0", "#NUM!"},
      {"0^-1", "#DIV/0!"},
      {"(-8)^(1/3)", "#NUM!"},
      {"1/0", "#DIV/0!"},
      {"#N/A+#DIV/0!", "#N/A"},
      {"1+#DIV/0!", "#DIV/0!"},
      {"-TRUE", "-1"},
      {"+\"abc\"", "\"abc\""},
      {"-\"abc\"", "#VALUE!"},
      {"50%", "0.5"},
      {"-0", "0"},
      {"0*-1", "0"},
      {"-1E-300*1E-300", "0"},
      {"1E308*10", "#NUM!"},
      {"-1E308-1E308", "#NUM!"},
      {"-(1E308*10)", "#NUM!"},
      {"1+\"2\"*3-1", "6"},
      {"A2+1", "#VALUE!"},
      {"A3+1", "45323"},
      {"\"2024-01-31\"+1", "45323"},
      {"\"a\"&TRUE", "\"aTRUE\""},
      {"\"abc\"=\"ABC\"", "TRUE"},
      {"A4=0", "TRUE"},
      {"2<\"1\"", "TRUE"},
      {"1+2*3-4/2", "5"},
      {"A1:A2&\"!\"", "{\"7!\";\"abc!\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula), c.expected) << c.formula;
}

TEST_F(Operators, DateTextsFollowTheWorkbookDateSystem) {
  host.workbook_mut().date_system = model::DateSystem::D1904;
  EXPECT_EQ(eval("\"1904-01-02\"+1"), "2");
}

TEST_F(Operators, ResultSizeAndTextLimits) {
  Value tall = Value::array(core::Array{4000, 1, std::vector<Value>(4000, Value::number(1))});
  Value wide = Value::array(core::Array{1, 4001, std::vector<Value>(4001, Value::number(1))});
  EXPECT_EQ(value_literal_text(binary_op_over_arrays(formula::BinaryOp::Add, tall, wide, 0)),
            "#NUM!");
  Value fits = Value::array(core::Array{1, 4000, std::vector<Value>(4000, Value::number(1))});
  EXPECT_TRUE(binary_op_over_arrays(formula::BinaryOp::Add, tall, fits, 0).is_array());

  set("A1", std::string(65534, 'x'));
  set("B1", std::string(65534, 'y'));
  set("C1", std::string(65535, 'z'));
  Value joined = value_of("A1&B1");
  ASSERT_TRUE(joined.is_text());
  EXPECT_EQ(joined.as_text().size(), 131068u);
  EXPECT_EQ(eval("A1&C1"), "#VALUE!");
}

TEST_F(Operators, ReferenceOperators) {
  set("A5", "5");
  set("B1", "2");
  set("A1", "1", 1);
  const struct {
    const char* formula;
    const char* at;
    const char* expected;
  } cases[] = {
      {"A1:C3 B2:D4", "A1", "0!B2:C3"},
      {"A1:B2 C3:D4", "A1", "#NULL!"},
      {"(A1:B2,C3)", "A1", "0!A1:B2,0!C3"},
      {"B2:C3:A1", "A1", "0!A1:C3"},
      {"(A1,Sheet2!B1):C1", "A1", "#VALUE!"},
      {"Sheet3:Sheet1!A1", "A1", "0!A1,1!A1,2!A1"},
      {"Nope!A1", "A1", "#REF!"},
      {"@A1:A10", "A5", "5"},
      {"@A1:A10", "A20", "#VALUE!"},
      {"@A1:C1", "B9", "2"},
      {"@{7,8}", "A1", "7"},
      {"A1#", "A1", "#REF!"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula, c.at), c.expected) << c.formula;
  EXPECT_EQ(value_literal_text(value_of("(A1:B2,C3)")), "#VALUE!");
  EXPECT_EQ(value_literal_text(value_of("Sheet1:Sheet3!A1")), "#VALUE!");
}

TEST_F(Operators, SpilledRangeOfAnAnchor) {
  sheet().spill_areas[core::CellRef{1, 1}] = core::RangeRef{{1, 1}, {3, 2}};
  EXPECT_EQ(eval("B2#"), "0!B2:C4");
  EXPECT_EQ(eval("B3#"), "#REF!");
}

TEST_F(Operators, UnionAndIntersectionChargeTheBudget) {
  EvalContext ctx = context();
  ctx.step_budget = 4;  // 3 nodes, then 2 areas
  EvalResult r;
  eval_expr(r, ctx, parse("(A1,B1)"));
  EXPECT_EQ(value_literal_text(r.value()), "#CALC!");
  EXPECT_TRUE(ctx.budget_exhausted);
}

TEST_F(Operators, LongLeftChainsNeedNoDepth) {
  std::string text = "1";
  for (int i = 2; i <= 1000; ++i) text += "+" + std::to_string(i);
  EXPECT_EQ(eval(text), "500500");
}

TEST_F(Operators, TrimOperators) {
  set("B3", "1");
  set("C4", "2");
  EXPECT_EQ(eval("A1.:.D10"), "0!B3:C4");
  EXPECT_EQ(eval("A1.:D10"), "0!B3:D10");
  EXPECT_EQ(eval("A1:.D10"), "0!A1:C4");
  EXPECT_EQ(eval("E1.:.F2"), "#CALC!");
}

TEST(OperatorHelpers, IfOverArraysAndSingleValue) {
  auto row = [](std::vector<Value> v) { return Value::array(core::array_row(std::move(v))); };
  Value cond = row({Value::boolean(true), Value::boolean(false), Value::text("x")});
  EXPECT_EQ(value_literal_text(if_over_arrays(cond, Value::number(1), row({Value::number(7)}))),
            "{1,7,#VALUE!}");
  EXPECT_EQ(value_literal_text(*single_value(row({Value::number(3)}))), "3");
  EXPECT_FALSE(single_value(row({Value::number(3), Value::number(4)})));
  EXPECT_EQ(value_literal_text(text_over_arrays(row({Value::number(1), Value::number(2.5)}),
                                                Value::text("0.0"), 0)),
            "{\"1.0\",\"2.5\"}");
}

}  // namespace
}  // namespace tabulorix::calc::testing
