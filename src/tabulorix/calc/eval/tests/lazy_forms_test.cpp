#include "tabulorix/calc/eval/lazy_forms.h"

#include "eval_fixture.h"

namespace tabulorix::calc::testing {
namespace {

class LazyForms : public EvalFixture {};

TEST_F(LazyForms, ChooseTheirArgument) {
  set("A1", "");
  set("A2", "#N/A");
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"IF(TRUE)", "TRUE"},
      {"IF(FALSE,1)", "FALSE"},
      {"IF(TRUE,,2)", "0"},
      {"IF(FALSE,1,)", "0"},
      {"IF(\"true\",1,2)", "1"},
      {"IF(\"yes\",1,2)", "#VALUE!"},
      {"IF(1/0,1,2)", "#DIV/0!"},
      {"IF(A1,1,2)", "2"},
      {"IF({TRUE,FALSE},1,2)", "{1,2}"},
      {"IF({TRUE,FALSE},{1,2,3})", "{1,FALSE,#N/A}"},
      {"IFS(FALSE,1,TRUE,2)", "2"},
      {"IFS(FALSE,1)", "#N/A"},
      {"IFS(1/0,1,TRUE,2)", "#DIV/0!"},
      {"IFS({FALSE,TRUE},1,{TRUE,FALSE},2)", "2"},
      {"IFS(TRUE)", "#VALUE!"},
      {"SWITCH(2,1,10,2,20)", "20"},
      {"SWITCH(3,1,10,2,20,99)", "99"},
      {"SWITCH(3,1,10)", "#N/A"},
      {"SWITCH(A1,0,5)", "5"},
      {"SWITCH(1,1/0,5,1,6)", "6"},
      {"SWITCH(1,TRUE,5,\"1\",6,1,7)", "7"},
      {"SWITCH(\"b\",\"A\",1,\"B\",2)", "2"},
      {"SWITCH({2,1},1,10,2,20)", "20"},
      {"SWITCH(1/0,1,10,20)", "#DIV/0!"},
      {"SWITCH(1,1)", "#VALUE!"},
      {"CHOOSE(2.9,10,20,30)", "20"},
      {"CHOOSE(\"1\",10,20)", "10"},
      {"CHOOSE(0,10)", "#VALUE!"},
      {"CHOOSE(3,10,20)", "#VALUE!"},
      {"CHOOSE(#REF!,10)", "#REF!"},
      {"CHOOSE({1,2},10,20)", "{10,20}"},
      {"IFERROR(1/0,5)", "5"},
      {"IFERROR(5,1/0)", "5"},
      {"IFNA(1/0,5)", "#DIV/0!"},
      {"IFNA(A2,5)", "5"},
      {"IFERROR({1,#N/A,3},{7,8})", "{1,7,3}"},
      {"IFNA({1,#DIV/0!},0)", "{1,#DIV/0!}"},
      {"IFERROR(1)", "#VALUE!"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula), c.expected) << c.formula;
}

TEST_F(LazyForms, ChosenReferencesStayReferences) {
  set("A2", "#N/A");
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"IF(TRUE,A1:A5,B1)", "0!A1:A5"},
      {"IF(FALSE,A1:A5,Sheet2!B1)", "1!B1"},
      {"IF(TRUE,A1,B1):C3", "0!A1:C3"},
      {"ROWS(IF(TRUE,A1:A5,B1))", "5"},
      {"IFS(FALSE,A1,TRUE,B2:C3)", "0!B2:C3"},
      {"SWITCH(1,1,A1:B2)", "0!A1:B2"},
      {"SWITCH(9,1,A1,C1:C9)", "0!C1:C9"},
      {"CHOOSE(2,A1,B2:C3)", "0!B2:C3"},
      {"IFERROR(1/0,A1:A2)", "0!A1:A2"},
      {"IFNA(A2,B1:B2)", "0!B1:B2"},
      {"IFERROR(A1:A2,0)", "{;0}"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.formula), c.expected) << c.formula;
}

TEST_F(LazyForms, BranchesNotTakenAreNotEvaluated) {
  const char* formulas[] = {
      "IF(TRUE,1,NOW())",      "IF(FALSE,NOW(),1)",     "IFS(TRUE,1,NOW(),2)",
      "SWITCH(1,1,2,NOW(),3)", "SWITCH(1,2,NOW(),1,3)", "CHOOSE(1,2,NOW())",
      "IFERROR(1,NOW())",      "IFNA(1/0,NOW())",       "IFERROR({1,2},NOW())",
  };
  for (const char* f : formulas) {
    host.volatile_notices.clear();
    eval(f);
    EXPECT_TRUE(host.volatile_notices.empty()) << f;
  }
  eval("IF(FALSE,1,NOW())");
  EXPECT_EQ(host.volatile_notices.size(), 1u);
}

template <class... T>
std::vector<formula::FormulaExpr> vec(T&&... nodes) {
  std::vector<formula::FormulaExpr> v;
  (v.push_back(std::move(nodes)), ...);
  return v;
}

// Forms nested as deep as the evaluator allows must fit under the stack guard in every build.
TEST_F(LazyForms, DeepNestingFitsTheStackGuard) {
  using formula::FormulaExpr;
  using Wrap = FormulaExpr (*)(FormulaExpr);
  const Wrap wraps[] = {
      [](FormulaExpr e) { return FormulaExpr::call("IF", vec(FormulaExpr::boolean(true), e)); },
      [](FormulaExpr e) { return FormulaExpr::call("IFS", vec(FormulaExpr::boolean(true), e)); },
      [](FormulaExpr e) { return FormulaExpr::call("CHOOSE", vec(FormulaExpr::number(1), e)); },
      [](FormulaExpr e) { return FormulaExpr::call("IFNA", vec(e, FormulaExpr::number(0))); },
      [](FormulaExpr e) {
        return FormulaExpr::call("SWITCH", vec(FormulaExpr::number(1), FormulaExpr::number(1), e));
      },
      [](FormulaExpr e) {
        return FormulaExpr::call("LET", vec(FormulaExpr::name("x"), FormulaExpr::number(1), e));
      },
  };
  for (Wrap wrap : wraps) {
    for (int levels : {399, 400}) {
      FormulaExpr tree = FormulaExpr::number(7);
      for (int i = 0; i < levels; ++i) tree = wrap(std::move(tree));
      EXPECT_EQ(value_literal_text(value_of_tree(tree)), levels == 399 ? "7" : "#NUM!")
          << tree.as<formula::CallNode>().name << " " << levels;
    }
  }
  EXPECT_EQ(host.stack_exhausted_notes, 0u);
}

TEST_F(LazyForms, ArrayIndexWithoutRegistryChoose) {
  static const functions::FunctionRegistry empty =
      functions::FunctionRegistry::from_catalogues({}, functions::FamilyServices{});
  EvalContext ctx = context();
  ctx.registry = &empty;
  Value v;
  eval_to_value(v, ctx, parse("CHOOSE({1,2},10,20)"));
  EXPECT_EQ(value_literal_text(v), "#NAME?");
  eval_to_value(v, ctx, parse("CHOOSE(2,10,20)"));
  EXPECT_EQ(value_literal_text(v), "20");
}

}  // namespace
}  // namespace tabulorix::calc::testing
