#include "tabulorix/calc/eval/subtotal_forms.h"

#include "aggregate_registry.h"

namespace tabulorix::calc::testing {
namespace {

class SubtotalForms : public AggregateFixture {
 protected:
  // A1:A10 hold 1, 2, 4, ..., 512; row 2 hidden by hand, row 3 hidden by a filter over A1:A10.
  void fill_powers() {
    for (int i = 0; i < 10; ++i) set("A" + std::to_string(i + 1), std::to_string(1 << i));
    model::Sheet& s = sheet();
    s.rows.get_or_insert(1).hidden = true;
    s.rows.get_or_insert(2).hidden = true;
    model::AutoFilter filter;
    filter.range = {{1, 0}, {9, 0}};  // header in row 2: rows 3..10 are filtered
    filter.criteria.push_back(
        model::FilterPair{0, model::FilterCriterion{model::FilterCriterion::Values{{"x"}, false}}});
    s.autofilter = filter;
  }
};

TEST_F(SubtotalForms, NestedSubtotalsCountOnce) {
  set("A1", "1");
  set("A2", "2");
  set("A3", "3");
  set("A4", "4");
  set("A5", "=SUBTOTAL(9,A1:A4)=>10");
  set("A6", "100");
  // Recognised whatever the case it was written in.
  model::Cell lower;
  model::CellFormula f;
  f.text = "aggregate(9,0,B1:B3)";
  lower.formula = base::make_arc<model::CellFormula>(std::move(f));
  lower.value = Value::number(1000);
  model::set_cell(sheet(), 6, 0, std::move(lower));

  EXPECT_EQ(run("SUBTOTAL(9,A1:A10)"), "110");
  EXPECT_EQ(run("AGGREGATE(9,0,A1:A10)"), "110");
  EXPECT_EQ(run("AGGREGATE(9,4,A1:A10)"), "1120");  // options 4 and above keep nested cells
  EXPECT_EQ(run("AGGREGATE(9,8,A1:A10)"), "1120");
}

TEST_F(SubtotalForms, HiddenAndFilteredRows) {
  fill_powers();
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"SUBTOTAL(9,A1:A10)", "1019"},    // only the filtered row 3 (4) left out
      {"SUBTOTAL(109,A1:A10)", "1017"},  // rows 2 and 3 left out
      {"SUBTOTAL(109.9,A1:A10)", "1017"},
      {"AGGREGATE(9,0,A1:A10)", "1023"},  // AGGREGATE ignores filters unless told to
      {"AGGREGATE(9,1,A1:A10)", "1017"},
      {"AGGREGATE(9,5,A1:A10)", "1017"},
      {"AGGREGATE(9,6,A1:A10)", "1023"},
      {"SUBTOTAL(9,A1:A10,{1,2},3)", "1025"},  // values given directly count in full
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.formula), c.expected) << c.formula;
}

TEST_F(SubtotalForms, ErrorsAndArguments) {
  set("A1", "1");
  set("A2", "#DIV/0!");
  set("A3", "3");
  set("A4", "7");
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"AGGREGATE(9,6,A1:A4)", "11"},
      {"AGGREGATE(9,4,A1:A4)", "#DIV/0!"},
      {"AGGREGATE(9,3,{1,#N/A,2})", "3"},
      {"AGGREGATE(9,3,#N/A)", "#N/A"},  // a single error value is added as it is
      {"SUBTOTAL(9,A1:A4)", "#DIV/0!"},
      {"AGGREGATE(14,6,A1:A4,2)", "3"},
      {"AGGREGATE(14,6,A1:A4)", "#VALUE!"},  // no k is passed on
      {"SUBTOTAL(0,A1)", "#VALUE!"},
      {"SUBTOTAL(12,A1)", "#VALUE!"},
      {"SUBTOTAL(1/0,A1)", "#DIV/0!"},
      {"SUBTOTAL(\"9\",A1)", "1"},
      {"AGGREGATE(20,0,A1)", "#VALUE!"},
      {"AGGREGATE(0,0,A1)", "#VALUE!"},
      {"AGGREGATE(20,1/0,A1)", "#DIV/0!"},  // the options are read before the number is checked
      {"AGGREGATE(9,#N/A,A1)", "#N/A"},
      {"AGGREGATE(9,-1,A1)", "1"},  // clamped to 0
      {"SUBTOTAL(9,LAMBDA(x,x))", "#VALUE!"},
      {"SUBTOTAL(9)", "#VALUE!"},
      {"AGGREGATE(9,0)", "#VALUE!"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.formula), c.expected) << c.formula;
}

TEST_F(SubtotalForms, AreasAreTrimmedToTheUsedRowsAndBounded) {
  for (int r = 1; r <= 20; ++r) set("A" + std::to_string(r), "1");
  host.cells_read = 0;
  EXPECT_EQ(run("SUBTOTAL(9,A:A)"), "20");
  EXPECT_EQ(host.cells_read, 20u);

  host.cells_read = 0;
  EXPECT_EQ(run("SUBTOTAL(9,Sheet2!A:A)"), "0");  // an empty sheet: A1 alone
  EXPECT_EQ(host.cells_read, 1u);

  // 16,000,001 cells over two arguments, refused before any cell is read.
  set("P1000000", "1");
  host.cells_read = 0;
  EXPECT_EQ(run("SUBTOTAL(9,A1:P1000000,B1)"), "#NUM!");
  EXPECT_EQ(run("SUBTOTAL(9,A1:P1000000,{1,2})"), "#NUM!");
  EXPECT_EQ(host.cells_read, 0u);
}

}  // namespace
}  // namespace tabulorix::calc::testing

namespace tabulorix::calc::testing {
namespace {

template <class... T>
std::vector<formula::FormulaExpr> nodes(T&&... n) {
  std::vector<formula::FormulaExpr> v;
  (v.push_back(std::move(n)), ...);
  return v;
}

class DeepNesting : public AggregateFixture {};

// The forms of this stream nested as deep as the evaluator allows fit under the stack guard.
TEST_F(DeepNesting, FitsTheStackGuard) {
  using formula::FormulaExpr;
  using Wrap = FormulaExpr (*)(FormulaExpr);
  const struct {
    Wrap wrap;
    const char* at_399;
  } cases[] = {
      {[](FormulaExpr e) { return FormulaExpr::call("SUM", nodes(std::move(e))); }, "7"},
      {[](FormulaExpr e) { return FormulaExpr::call("AVERAGE", nodes(std::move(e))); }, "7"},
      {[](FormulaExpr e) {
         return FormulaExpr::call("SUBTOTAL", nodes(FormulaExpr::number(9), std::move(e)));
       },
       "7"},
      {[](FormulaExpr e) {
         return FormulaExpr::call(
             "AGGREGATE", nodes(FormulaExpr::number(9), FormulaExpr::number(0), std::move(e)));
       },
       "7"},
      {[](FormulaExpr e) {
         return FormulaExpr::call(
             "AGGREGATE", nodes(FormulaExpr::number(14), FormulaExpr::number(0), std::move(e),
                                FormulaExpr::number(1)));
       },
       "7"},
      {[](FormulaExpr e) { return FormulaExpr::call("ROWS", nodes(std::move(e))); }, "1"},
      {[](FormulaExpr e) { return FormulaExpr::call("ROW", nodes(std::move(e))); }, "#VALUE!"},
      {[](FormulaExpr e) { return FormulaExpr::call("CELL", nodes(std::move(e))); }, "#VALUE!"},
  };
  for (const auto& c : cases) {
    for (int levels : {399, 400}) {
      FormulaExpr tree = FormulaExpr::number(7);
      for (int i = 0; i < levels; ++i) tree = c.wrap(std::move(tree));
      EvalContext ctx = context_on(host);
      Value v;
      eval_to_value(v, ctx, tree);
      EXPECT_EQ(value_literal_text(v), levels == 399 ? c.at_399 : "#NUM!")
          << tree.as<formula::CallNode>().name << " " << levels;
    }
  }
  EXPECT_EQ(host.stack_exhausted_notes, 0u);
}

}  // namespace
}  // namespace tabulorix::calc::testing
