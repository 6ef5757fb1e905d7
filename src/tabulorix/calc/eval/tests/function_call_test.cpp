#include "tabulorix/calc/eval/function_call.h"

#include "eval_fixture.h"
#include "tabulorix/calc/eval/form_steps.h"

namespace tabulorix::calc::testing {
namespace {

class FunctionCall : public EvalFixture {};

TEST_F(FunctionCall, OrdinaryRoad) {
  set("A1", "1");
  set("A2", "2");
  set("A3", "x");
  set("C1", "10");
  set("C2", "20");
  set("C3", "30");
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"SUM(A1:A3,\"4\",TRUE)", "8"},
      {"SUM(\"abc\")", "#VALUE!"},
      {"_xlfn.SUM(1,2)", "3"},
      {"SUM()", "#VALUE!"},
      {"LEN({\"ab\";\"c\"})", "{2;1}"},
      {"LEN(\"abc\")", "3"},
      {"NOSUCH(1)", "#NAME?"},
      {"PROBE(A1:A2,(A1,C1:C2),,@A9,A9)", "\"2x1r 1x3r o e r\""},
      {"SUMIF(A1:A3,1,C1)", "\"3x1r 1 3x1r\""},
      {"SUMIF(A1:B2,1,C1048575)", "\"2x2r 1 2x2r\""},
      {"SUMIF(A1:A3,1,C1048576)", "\"3x1r 1 r\""},
      {"SUMIF({1,2},1,C1)", "\"1x2 1 1x2r\""},
      {"CHOOSE({1,2},10,20)", "{10,20}"},
      {"TEXT(1234.5,\"#,##0.0\")", "\"1,234.5\""},
      {"TEXT(1)", "#VALUE!"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula), c.expected) << c.formula;
}

TEST_F(FunctionCall, ArgumentCellsAreChargedAndCountsCapped) {
  EvalContext ctx = context();
  Value v;
  eval_to_value(v, ctx, parse("SUM({1,2,3},4)"));
  EXPECT_EQ(value_literal_text(v), "10");
  EXPECT_EQ(kStepBudget - ctx.step_budget, 6u /*nodes*/ + 3u + 1u);

  std::vector<formula::FormulaExpr> args;
  for (int i = 0; i < 256; ++i) args.push_back(formula::FormulaExpr::number(1));
  EXPECT_EQ(value_literal_text(value_of_tree(formula::FormulaExpr::call("SUM", std::move(args)))),
            "#VALUE!");
}

TEST_F(FunctionCall, NamesHoldingLambdasAreCallable) {
  auto lambda = base::make_arc<LambdaValue>(
      LambdaValue{{"x"}, {}, std::move(*formula::parse_formula("x+1"))});
  EvalContext ctx = context();
  ctx.locals.push_back(LocalBinding{"f", lambda});
  ctx.locals.push_back(LocalBinding{"SUM", lambda});
  ctx.locals.push_back(LocalBinding{"bad", Value::error(core::ErrorKind::Div0)});
  auto run = [&](std::string_view text) {
    Value v;
    eval_to_value(v, ctx, parse(text));
    return value_literal_text(v);
  };
  EXPECT_EQ(run("F(2)"), "3");
  EXPECT_EQ(run("F(2,3)"), "#VALUE!");
  EXPECT_EQ(run("SUM(3)"), "3");  // the registry wins over a local of the same name
  EXPECT_EQ(run("BAD(1)"), "#DIV/0!");
  EXPECT_EQ(run("GROUPBY(1,2,f)"), "6");

  // The attached lambda is applied to one value; its result must be a single value.
  auto lambda_of = [](std::vector<std::string> params, std::string_view body) {
    return base::make_arc<LambdaValue>(
        LambdaValue{std::move(params), {}, std::move(*formula::parse_formula(body))});
  };
  ctx.locals.push_back(LocalBinding{"two", lambda_of({"x", "y"}, "x")});
  ctx.locals.push_back(LocalBinding{"wide", lambda_of({"x"}, "{1,2}")});
  ctx.locals.push_back(LocalBinding{"one", lambda_of({"x"}, "{5}")});
  EXPECT_EQ(run("GROUPBY(1,2,two)"), "#VALUE!");
  EXPECT_EQ(run("GROUPBY(1,2,wide)"), "#CALC!");
  EXPECT_EQ(run("GROUPBY(1,2,one)"), "5");
  EXPECT_EQ(run("GROUPBY(1,2,3)"), "\"no lambda\"");
}

TEST_F(FunctionCall, VolatileCallsNotifyTheHost) {
  EXPECT_EQ(eval("NOW()"), "#NAME?");  // not in the test catalogue, but the notice comes first
  EXPECT_EQ(host.volatile_notices, std::vector<std::string>{"NOW"});
}

TEST_F(FunctionCall, CriteriaCellsOfDatabaseFunctions) {
  // The criterion in E2 is written against the first record (A2); record 3 reads A4.
  set("A2", "1");
  set("A4", "30");
  set("E2", "=A2>10");
  set("F2", "5");
  set("G2", "=DPROBE(A1:A4,1,$G$2)");
  set("H2", "=Qty>10");
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"DPROBE(A1:A4,1,E2)", "1"},  {"DPROBE(A1:A4,1,E2,0)", "0"},  // record 1: A2 is 1
      {"DPROBE(A1:A4,1,F2)", "2"},   // a constant is no computed criterion
      {"DPROBE(A1:A4,1,{1})", "2"},  // no criteria area
      {"DPROBE(A1:A4,1,H2)", "1"},   // field names are bound
      {"DPROBE(A1:A4,1,G2)", "0"},   // re-entering the same criteria cell
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula), c.expected) << c.formula;
}

TEST_F(FunctionCall, SharedStepsOfSpecialForms) {
  set("A1", "x");
  const struct {
    const char* args;
    const char* expected;
  } number_cases[] = {
      {"F(1,,2)", "9"},       {"F(1,\" 12 \")", "12"}, {"F(1,\"12abc\")", "#VALUE!"},
      {"F(1,TRUE)", "1"},     {"F(1,{4,5})", "4"},     {"F(1,1/0)", "#DIV/0!"},
      {"F(1,A1)", "#VALUE!"}, {"F(1)", "9"},
  };
  for (const auto& c : number_cases) {
    formula::FormulaExpr call = parse(c.args);
    const auto& args = call.as<formula::CallNode>().args;
    EvalContext ctx = context();
    auto n = eval_number_argument(ctx, args, 1, 9);
    EXPECT_EQ(
        n ? value_literal_text(Value::number(*n)) : value_literal_text(Value::error(n.error())),
        c.expected)
        << c.args;
  }

  const struct {
    const char* args;
    bool only_na;
    const char* expected;
  } fallback_cases[] = {
      {"F({1,#DIV/0!,3},0)", false, "{1,0,3}"},
      {"F({1,#DIV/0!},0)", true, "{1,#DIV/0!}"},
      {"F(#DIV/0!,0)", true, "#DIV/0!"},
      {"F(1/0,A1:A2)", false, "0!A1:A2"},
      {"F(5,1/0)", false, "5"},
      {"F({1,#N/A,3},{7,8})", false, "{1,7,3}"},
  };
  for (const auto& c : fallback_cases) {
    formula::FormulaExpr call = parse(c.args);
    const auto& args = call.as<formula::CallNode>().args;
    EvalContext ctx = context();
    EvalResult first;
    eval_expr(first, ctx, *args[0]);
    EvalResult out;
    iferror_value(out, ctx, std::move(first), args, c.only_na);
    std::string shown =
        out.is_reference()
            ? "0!" + core::range_to_a1({{out.areas()[0].start_row, 0}, {out.areas()[0].end_row, 0}})
            : value_literal_text(out.value());
    EXPECT_EQ(shown, c.expected) << c.args;
  }

  EXPECT_FALSE(text_equals_caseless(std::nullopt, "a"));
  EXPECT_TRUE(text_equals_caseless("ΑΒΓΔ", "αβγδ"));
  EXPECT_TRUE(text_equals_caseless("ПРИВЕТ", "привет"));
}

TEST(SpecialFormTable, LookupIsExact) {
  EXPECT_NE(find_special_form("TEXT"), nullptr);
  EXPECT_EQ(find_special_form("text"), nullptr);
  EXPECT_TRUE(is_evaluator_special_name("GETPIVOTDATA"));
  EXPECT_FALSE(is_evaluator_special_name("SUM"));
}

}  // namespace
}  // namespace tabulorix::calc::testing
