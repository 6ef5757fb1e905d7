#include "tabulorix/calc/recalc/dependency_analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabulorix/calc/recalc/tests/graph_fixture.h"
#include "tabulorix/formula/parser.h"

namespace tabulorix::calc {
namespace {

using testing::ranges_text;

// The registry as these cases need it, whatever families have landed.
bool test_registry(std::string_view name) {
  return name == "SUM" || name == "SUMIF" || name == "AVERAGEIF" || name == "INFO";
}

model::Workbook three_sheets() {
  model::Workbook wb = testing::workbook_with_sheets({"Sheet1", "Mid", "Sheet3"});
  model::PivotTable pivot;
  pivot.last_range = core::RangeRef{{0, 0}, {4, 2}};  // A1:C5
  model::PivotTable stale;                           // never written: no report to read
  model::sheet_make_mut(wb, 1).pivots = {std::move(stale), std::move(pivot)};
  return wb;
}

FormulaDeps analyze(const model::Workbook& wb, std::string_view text, std::uint64_t sheet = 0) {
  auto tree = formula::parse_formula(text);
  EXPECT_TRUE(tree) << text;
  if (!tree) return {};
  return analyze_formula_dependencies(wb, sheet, *tree, test_registry);
}

TEST(DependencyAnalysisTest, RangesAndVolatility) {
  struct Case {
    std::string_view formula;
    std::string_view ranges;
    bool is_volatile;
  };
  const Case cases[] = {
      {"=SUM(A1:B3)+C4", "A1:B3,C4", false},
      // Range operators add the bounding rectangle, passed outward through nesting.
      {"=A1:B2:C3", "A1:B2,C3,A1:C3", false},
      {"=A1:INDEX(B1:B10,3)", "A1,B1:B10,A1:B10", false},
      {"=A1:(B2:INDEX(C1:C9,1))", "A1,B2,C1:C9,B1:C9,A1:C9", false},
      // SUMIF's sum range takes the criteria range's shape; the rule runs before the arguments.
      {"=SUMIF(A1:A10,X1,B1)", "B1:B10,A1:A10,X1,B1", false},
      {"=AVERAGEIF(A1:C2,1,Z1048575)", "Z1048575:AB1048576,A1:C2,Z1048575", false},
      {"=SUMIF(A1:A10,X1,\"k\")", "A1:A10,X1", false},
      {"=SUMIF(A1:A10,X1,IF(Y1,B1,C1))", "A1:A10,X1,Y1,B1,C1", true},
      {"=SUMIF(A1:A10,X1)", "A1:A10,X1", false},
      // Sheets by name, case-insensitively; unknown sheets add nothing and are not volatile.
      {"=Sheet2!A1", "", false},
      {"=mid!A1+Sheet1!B2", "1!A1,B2", false},
      {"=SUM(Sheet1:Sheet3!A1)", "A1,1!A1,2!A1", false},
      {"=SUM(Sheet3:Sheet1!A1)", "A1,1!A1,2!A1", false},
      {"=SUM(Sheet1:Nope!A1)", "", false},
      {"=SUM(A:A)+SUM(2:3)", "A:A,2:3", false},
      {"={1,2;3,4}+A1#", "A1", false},
      {"=NOW()", "", true},
      {"=RAND()*A1", "A1", true},
      {"=TODAY()+A1", "A1", true},
      {"=INDIRECT(X1)", "X1", true},
      {"=OFFSET(A1,1,1)", "A1", true},
      {"=CELL(X1,A1)", "X1,A1", true},
      {"=INFO(X1)", "X1", true},
      {"=MyName*2", "", true},
      {"=Table1[Col]", "", true},
      {"=LET(x,A1,x+1)", "A1", true},
      {"=FOO(A1)", "A1", true},
      {"=IF(A1,B1,C1)", "A1,B1,C1", false},
      {"=LAMBDA(x,x+A1)(B1)", "A1,B1", true},
      // GETPIVOTDATA reads the report of the first written pivot table its reference points into.
      {"=GETPIVOTDATA(X1,Mid!A3)", "1!A1:C5,X1,1!A3", false},
      {"=GETPIVOTDATA(X1,Mid!Z30)", "X1,1!Z30", true},
      {"=GETPIVOTDATA(X1,Nope!A3)", "X1", true},
      {"=GETPIVOTDATA(X1,Sheet1:Mid!A3)", "X1,A3,1!A3", true},
      {"=GETPIVOTDATA(X1)", "X1", true},
  };
  const model::Workbook wb = three_sheets();
  for (const Case& c : cases) {
    const FormulaDeps d = analyze(wb, c.formula);
    EXPECT_EQ(ranges_text(d.ranges), c.ranges) << c.formula;
    EXPECT_EQ(d.is_volatile, c.is_volatile) << c.formula;
  }
}

TEST(DependencyAnalysisTest, OwnSheetIsTheFormulasSheet) {
  const model::Workbook wb = three_sheets();
  EXPECT_EQ(ranges_text(analyze(wb, "=A1+Sheet1!B1", 2).ranges), "2!A1,B1");
  // Mid's pivot report is found from another sheet too.
  EXPECT_EQ(ranges_text(analyze(wb, "=GETPIVOTDATA(1,A3)", 1).ranges), "1!A1:C5,1!A3");
}

TEST(DependencyAnalysisTest, HugeTreeIsCutShortAndVolatile) {
  // A left-leaning chain of 600,000 additions: 1,200,001 nodes, beyond the visit budget.
  formula::FormulaExpr tree = formula::FormulaExpr::ref({}, formula::RefShape::cell({0, 0}));
  for (std::uint32_t i = 1; i <= 600'000; ++i)
    tree = formula::FormulaExpr::binary(
        formula::BinaryOp::Add, std::move(tree),
        formula::FormulaExpr::ref({}, formula::RefShape::cell({i, 0})));
  const FormulaDeps d = analyze_formula_dependencies(three_sheets(), 0, tree, test_registry);
  EXPECT_TRUE(d.is_volatile);
  EXPECT_FALSE(d.ranges.empty());
  EXPECT_LT(d.ranges.size(), 600'001u);
}

// More pending frames than the walk keeps in place: the deeper ones live on the heap, and the
// order of arguments (and of the groups that close between them) must not change.
TEST(DependencyAnalysisTest, WideAndDeeplyNestedFormulasKeepTheirOrder) {
  const model::Workbook wb = three_sheets();
  std::string text = "=SUM(";
  std::string want;
  for (int r = 1; r <= 80; ++r) {
    const std::string row = std::to_string(r);
    text += (r > 1 ? "," : "") + std::string(r % 10 == 0 ? "A" + row + ":B" + row + ":C" + row
                                                         : "A" + row);
    want += (r > 1 ? "," : "") +
            std::string(r % 10 == 0 ? "A" + row + ":B" + row + ",C" + row + ",A" + row + ":C" + row
                                    : "A" + row);
  }
  text += ")";
  EXPECT_EQ(ranges_text(analyze(wb, text).ranges), want);
  // Left-nested: every level leaves its right operand pending while the left side is walked.
  std::string nested = "A1";
  std::string nested_want = "A1";
  for (int i = 1; i <= 50; ++i) {
    nested = "(" + nested + ")+B" + std::to_string(i);
    nested_want += ",B" + std::to_string(i);
  }
  EXPECT_EQ(ranges_text(analyze(wb, "=" + nested).ranges), nested_want);
}

TEST(DependencyAnalysisTest, FormulaWithoutUsableTree) {
  const model::Workbook wb = three_sheets();
  EXPECT_FALSE(formula_dependencies(model::formula_from_text("=1+"), wb, 0, test_registry));
  // A formula kept only as text is parsed for the occasion.
  model::CellFormula saved;
  saved.text = "B2*2";
  auto d = formula_dependencies(saved, wb, 0, test_registry);
  ASSERT_TRUE(d);
  EXPECT_EQ(ranges_text(d->ranges), "B2");
}

TEST(DependencyAnalysisTest, KnownFunctionNames) {
  EXPECT_TRUE(evaluator_function_names("GETPIVOTDATA"));
  EXPECT_FALSE(evaluator_function_names("let"));  // exact upper case only
  EXPECT_TRUE(is_known_function_name("let"));
  EXPECT_TRUE(is_known_function_name("TrimRange"));
  EXPECT_FALSE(is_known_function_name("foo"));
  EXPECT_FALSE(is_known_function_name(""));
}

}  // namespace
}  // namespace tabulorix::calc
