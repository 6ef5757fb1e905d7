#include "tabulorix/calc/eval/lambda_forms.h"

#include "eval_fixture.h"

namespace tabulorix::calc::testing {
namespace {

class LambdaForms : public EvalFixture {};

TEST_F(LambdaForms, BindAndApply) {
  set("A1", "1");
  set("B1", "2");
  set("C1", "3");
  set("A2", "10");
  set("B2", "20");
  set("C2", "30");
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"LAMBDA(x,x+1)(2)", "3"},
      {"LAMBDA(7)()", "7"},
      {"LAMBDA(x,y,x-y)(5,2)", "3"},
      {"LAMBDA(1,2)", "#VALUE!"},
      {"LAMBDA(x,x)", "<lambda>"},
      {"LAMBDA([x],ISOMITTED(x))()", "TRUE"},
      {"LAMBDA([x],ISOMITTED(x))(1)", "FALSE"},
      {"LAMBDA(x,y,ISOMITTED(y))(1,)", "TRUE"},
      {"ISOMITTED()", "FALSE"},
      {"ISOMITTED(nothing)", "FALSE"},
      {"LET(x,1,x,x+1,x)", "2"},
      {"LET(x,2,y,x*10,y+x)", "22"},
      {"LET(x,1,f,LAMBDA(v,v+x),x,100,f(1))", "2"},
      {"LET(r,A1:B2,r)", "0!A1:B2"},
      {"LET(r,A1:A3,ROWS(r))", "3"},
      {"LET(f,LAMBDA(x,x+1),f(2))", "3"},
      {"LET(f,LAMBDA(x,x+1),f(2,3))", "#VALUE!"},
      {"LET(SUM,LAMBDA(x,x*2),SUM(3))", "3"},
      {"LET(1,2,3)", "#VALUE!"},
      {"LET(x,1)", "#VALUE!"},
      {"MAP({1,2,3},{10;20},LAMBDA(a,b,a+b))", "{11,12,13;21,22,23}"},
      {"MAP({1,2},{1,2,3},LAMBDA(a,b,a+b))", "{2,4,#N/A}"},
      {"MAP(5,LAMBDA(a,a*2))", "{10}"},
      {"MAP({1,2},LAMBDA(a,{1,2}))", "#CALC!"},
      {"MAP({1,2},LAMBDA(a,{7}))", "{7,7}"},
      {"MAP({1,2},LAMBDA(a,b,a))", "#VALUE!"},
      {"MAP({1,2},3)", "#VALUE!"},
      {"MAP({1,2},{3,4},LAMBDA(a,b,a*b))", "{3,8}"},
      {"MAP(A1:C1,LAMBDA(c,c*10))", "{10,20,30}"},
      {"BYROW(A1:C2,SUM)", "{6;60}"},
      {"BYCOL(A1:C2,LAMBDA(c,SUM(c)))", "{11,22,33}"},
      {"BYCOL({1,2;3,4},LAMBDA(c,c))", "#CALC!"},
      {"BYROW({1,2},LAMBDA(a,b,a))", "#VALUE!"},
      {"BYROW(7,LAMBDA(r,r+1))", "{8}"},
      {"REDUCE(0,{1,2;3,4},LAMBDA(a,v,a+v))", "10"},
      {"REDUCE(,{1,2},LAMBDA(a,v,a+v))", "3"},
      {"REDUCE(0,{1,2},LAMBDA(a,v,{1,2}+a))", "{2,4}"},
      {"REDUCE(0,{1,2},SUM)", "3"},
      {"SCAN(0,{1,2;3,4},LAMBDA(a,v,a+v))", "{1,3;6,10}"},
      {"SCAN(0,{1,2},LAMBDA(a,v,{1,2}))", "#CALC!"},
      {"SCAN(0,{1,2},LAMBDA(a,a))", "#VALUE!"},
      {"MAKEARRAY(2,3,LAMBDA(r,c,r*c))", "{1,2,3;2,4,6}"},
      {"MAKEARRAY(1.9,\"2\",LAMBDA(r,c,c))", "{1,2}"},
      {"MAKEARRAY(0,3,LAMBDA(r,c,1))", "#VALUE!"},
      {"MAKEARRAY(4001,4000,LAMBDA(r,c,1))", "#VALUE!"},
      {"MAKEARRAY(1/0,#N/A,LAMBDA(r,c,1))", "#DIV/0!"},
      {"MAKEARRAY(1,#N/A,LAMBDA(r,c,1))", "#N/A"},
      {"MAKEARRAY(2,2,LAMBDA(r,r))", "#VALUE!"},
      {"MAKEARRAY(1,2,LAMBDA(r,c,{1,2}))", "#CALC!"},
      {"MAP(A1:A4001,A1:EWV1,LAMBDA(a,b,1))", "#NUM!"},
      {"MAP(A1:A4001,A1:EWV1,LAMBDA(a,a))", "#NUM!"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula), c.expected) << c.formula;
  EXPECT_EQ(value_literal_text(value_of("LAMBDA(x,x)")), "#CALC!");
}

TEST_F(LambdaForms, BareFunctionNames) {
  EvalContext ctx = context();
  LambdaRef synthetic = lambda_from_argument(ctx, parse("sum"), 2);
  ASSERT_TRUE(synthetic);
  EXPECT_EQ(synthetic->params, (std::vector<std::string>{"_xleta.0", "_xleta.1"}));
  EXPECT_TRUE(synthetic->captured.empty());
  const auto* call = synthetic->body.get_if<formula::CallNode>();
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name, "SUM");
  EXPECT_FALSE(lambda_from_argument(ctx, parse("NOSUCH"), 1));
  EXPECT_FALSE(lambda_from_argument(ctx, parse("1"), 1));

  // A local or a defined name of the same spelling is what the argument means.
  model::DefinedName count;
  count.name = "Count";
  count.formula = "=LAMBDA(x,-x)";
  host.workbook_mut().names.push_back(std::move(count));
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"MAP({\"ab\",\"c\"},len)", "{2,1}"},
      {"LET(LEN,LAMBDA(x,x*10),MAP({1,2},LEN))", "{10,20}"},
      {"MAP({1,2},COUNT)", "{-1,-2}"},
      {"MAP({1,2},LET)", "#VALUE!"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula), c.expected) << c.formula;
}

TEST_F(LambdaForms, LocalsAreRestoredOnEveryPath) {
  EvalContext ctx = context();
  const char* formulas[] = {"LET(x,1,y,2,x+y)", "LET(x,1,2,3,x)", "LAMBDA(x,LET(y,x,y))(1)",
                            "MAP({1,2},LAMBDA(v,LET(w,v,w)))"};
  for (const char* f : formulas) {
    Value v;
    eval_to_value(v, ctx, parse(f));
    EXPECT_TRUE(ctx.locals.empty()) << f;
    EXPECT_EQ(ctx.lambda_depth, 0u) << f;
  }
}

TEST_F(LambdaForms, InvocationLimitsGiveElementErrors) {
  // Each invocation nests two evaluation levels, so the lambda limit is met before the depth one.
  auto recurse = [](int n) {
    return "LET(f,LAMBDA(g,n,IF(n=0,\"done\",g(g,n-1))),f(f," + std::to_string(n) + "))";
  };
  EXPECT_EQ(eval(recurse(139)), "\"done\"");  // 140 nested invocations
  EXPECT_EQ(eval(recurse(140)), "#NUM!");

  EvalContext ctx = context();
  ctx.lambda_budget = 2;
  Value v;
  eval_to_value(v, ctx, parse("MAP({1,2,3},LAMBDA(x,x))"));
  EXPECT_EQ(value_literal_text(v), "{1,2,#CALC!}");
  EXPECT_FALSE(ctx.budget_exhausted);
}

Value impl_show(std::span<const FunctionArg> args, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += args[i].omitted() ? "-" : value_literal_text(args[i].value);
  }
  return Value::text(s);
}

TEST_F(LambdaForms, GroupingFunctionArgument) {
  // GROUPBY and PIVOTBY here show the arguments they received and whether a lambda was attached.
  auto show = [](Value& out, std::span<const FunctionArg> args, std::size_t n,
                 FunctionCallContext& call) {
    out = Value::text(std::string(impl_show(args, n).as_text()) +
                      (call.has_lambda() ? " +lambda" : ""));
  };
  static const functions::FunctionRegistry reg = functions::FunctionRegistry::from_catalogues(
      {{fn_spec("SUM", {0}, 1, functions::kUnboundedArgs, impl_sum)},
       {fn_spec("GROUPBY", {0}, 3, 4, show, functions::FunctionCategory::Lookup),
        fn_spec("PIVOTBY", {0}, 4, 4, show, functions::FunctionCategory::Lookup)}},
      functions::FamilyServices{});
  EvalContext ctx = context();
  ctx.registry = &reg;
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"GROUPBY(1,2,sum)", "1 2 \"SUM\""},
      {"GROUPBY(1,2,LAMBDA(x,x))", "1 2 - +lambda"},
      {"GROUPBY(1,2,3,SUM)", "1 2 3 #NAME?"},
      {"LET(sum,LAMBDA(x,x),GROUPBY(1,2,sum))", "1 2 - +lambda"},
      {"PIVOTBY(1,2,3,SUM)", "1 2 3 \"SUM\""},
      {"PIVOTBY(1,2,SUM,4)", "1 2 #NAME? 4"},
      {"GROUPBY(1,2)", "#VALUE!"},
  };
  for (const auto& c : cases) {
    Value v;
    eval_to_value(v, ctx, parse(c.formula));
    EXPECT_EQ(v.is_text() ? std::string(v.as_text()) : value_literal_text(v), c.expected)
        << c.formula;
  }
}

}  // namespace
}  // namespace tabulorix::calc::testing
