#include "tabulorix/model/rewrite.h"

#include <gtest/gtest.h>

#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet_access.h"

namespace {

using namespace tabulorix::model;
using tabulorix::core::CellRef;
using tabulorix::core::RangeRef;
using tabulorix::core::Value;
using tabulorix::formula::FormulaExpr;

FormulaExpr identity(FormulaExpr tree, const RewriteContext&) { return tree; }

FormulaExpr rename_sheet1_to_data(FormulaExpr tree, const RewriteContext&) {
  return tabulorix::formula::rename_sheet_references(std::move(tree), "Sheet1", "Data");
}

// Prefixes every name with "New_", the way a name rename would change it.
FormulaExpr prefix_names(FormulaExpr tree, const RewriteContext&) {
  return tabulorix::formula::rewrite_formula_tree(std::move(tree), [](FormulaExpr node) {
    if (auto* n = node.get_if<tabulorix::formula::NameNode>()) n->name = "New_" + n->name;
    return node;
  });
}

Workbook workbook_with_sheets(std::initializer_list<const char*> names) {
  Workbook wb = new_workbook();
  wb.sheets.clear();
  for (const char* n : names) wb.sheets.push_back(base::make_arc<Sheet>(new_sheet(n)));
  return wb;
}

void put_formula(Sheet& s, std::uint32_t row, std::uint32_t col, std::string_view text,
                 std::uint32_t style = 0) {
  set_cell(s, row, col, Cell{Value::number(1), share_formula(formula_from_text(text)), style, {}});
}

std::string formula_at(const Sheet& s, std::uint32_t row, std::uint32_t col) {
  const Cell* c = cell_store_get(s.cells, row, col);
  return c && c->formula ? c->formula->text : std::string("<none>");
}

TEST(Rewrite, FormulaTextKeepsUntouchedTextsAndOneEquals) {
  struct Case {
    const char* text;
    bool rename;  // rename Sheet1 to Data; otherwise the rule changes nothing
    FormulaParseForm form;
    const char* expected;
    bool changed;
  };
  const Case cases[] = {
      {"=Sheet1!$A$1", false, FormulaParseForm::Union, "=Sheet1!$A$1", false},
      {"=a1+1", false, FormulaParseForm::Plain, "=a1+1", false},
      {"= other!a1 +  2", true, FormulaParseForm::Plain, "= other!a1 +  2", false},
      {"Sheet1!$A$1", true, FormulaParseForm::Union, "Data!$A$1", true},
      {"==Sheet1!A1", true, FormulaParseForm::Union, "=Data!A1", true},
      {"= Sheet1!A1 +  2", true, FormulaParseForm::Plain, "=Data!A1+2", true},
      {"Sheet1!A1,Sheet1!B2", true, FormulaParseForm::Union, "Data!A1,Data!B2", true},
      {"Sheet1!A1,Sheet1!B2", true, FormulaParseForm::Plain, "Sheet1!A1,Sheet1!B2", false},
      {"=SUM(Sheet1!A1", true, FormulaParseForm::Plain, "=SUM(Sheet1!A1", false},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    const RewriteContext ctx{0, "Sheet1"};
    const bool changed = c.rename ? rewrite_formula_text(text, ctx, rename_sheet1_to_data, c.form)
                                  : rewrite_formula_text(text, ctx, identity, c.form);
    EXPECT_EQ(changed, c.changed) << c.text;
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(Rewrite, WorkbookCopiesOnlyWhatChanges) {
  Workbook wb = workbook_with_sheets({"Sheet1", "Report", "Quiet"});
  wb.names.push_back({"Start", {}, "=Sheet1!$A$1", {}, false});
  wb.names.push_back({"Local", 1, "=Report!$B$2", {}, false});
  {
    Sheet& r = sheet_make_mut(wb, 1);
    put_formula(r, 1, 1, "Sheet1!A1*2", 3);
    put_formula(r, 2, 2, "A1");
    put_formula(r, 500, 0, "1+2");  // another band, untouched
    Validation lower;
    lower.f1 = "=a1+1";
    Validation cross;
    cross.f1 = "=Sheet1!$A$1:$A$5";
    r.validations = {lower, cross};
    CondFormat broken;
    broken.rule = CfRule{CfRule::Expression{"=SUM(", {}}};
    CondFormat cell_is;
    cell_is.rule = CfRule{CfRule::CellIs{CompareOp::Between, "Sheet1!A1", "=Sheet1!A2", {}}};
    CondFormat icons;
    icons.rule = CfRule{CfRule::IconSet{
        "3Arrows",
        {CfValueKind{CfValueKind::Min{}}, CfValueKind{CfValueKind::Formula{"Sheet1!C1"}}},
        false,
        true}};
    r.cond_formats = {broken, cell_is, icons};
    Sparkline sp;
    sp.source = "Sheet1!A1:D1";
    r.sparklines.push_back(sp);
    PivotTable pt;
    pt.source = "=Sheet1!$A$1:$C$9";
    r.pivots.push_back(pt);
    FormControl fc;
    fc.link = "Sheet1!B2";
    r.controls.push_back(fc);
    put_formula(sheet_make_mut(wb, 2), 0, 0, "A1+1");
  }
  const Workbook before = wb;
  rewrite_formulas_in_workbook(wb, rename_sheet1_to_data);

  EXPECT_EQ(wb.names[0].formula, "=Data!$A$1");
  EXPECT_EQ(wb.names[1].formula, "=Report!$B$2");
  EXPECT_EQ(before.names[0].formula, "=Sheet1!$A$1");
  // A rewrite that leaves every name alone keeps the list shared.
  const Workbook renamed = wb;
  rewrite_formulas_in_workbook(wb, rename_sheet1_to_data);
  EXPECT_TRUE(ptr_eq(wb.names, renamed.names));
  EXPECT_TRUE(ptr_eq(wb.sheets[0], before.sheets[0]));
  EXPECT_TRUE(ptr_eq(wb.sheets[2], before.sheets[2]));
  ASSERT_FALSE(ptr_eq(wb.sheets[1], before.sheets[1]));

  const Sheet& r = *wb.sheets[1];
  EXPECT_EQ(r.id, before.sheets[1]->id);
  EXPECT_EQ(formula_at(r, 1, 1), "Data!A1*2");
  const Cell* moved = cell_store_get(r.cells, 1, 1);
  EXPECT_EQ(moved->style, 3u);
  EXPECT_EQ(moved->value.as_number(), 1);
  EXPECT_TRUE(ptr_eq(cell_store_get(r.cells, 2, 2)->formula,
                     cell_store_get(before.sheets[1]->cells, 2, 2)->formula));
  EXPECT_TRUE(ptr_eq(r.cells.bands.back().band, before.sheets[1]->cells.bands.back().band));
  EXPECT_EQ(r.validations[0].f1, "=a1+1");
  EXPECT_EQ(r.validations[1].f1, "=Data!$A$1:$A$5");
  EXPECT_EQ(r.cond_formats[0].rule.get_if<CfRule::Expression>()->formula, "=SUM(");
  const auto* cell_is = r.cond_formats[1].rule.get_if<CfRule::CellIs>();
  EXPECT_EQ(cell_is->a, "Data!A1");
  EXPECT_EQ(cell_is->b, "=Data!A2");
  const auto& thresholds = r.cond_formats[2].rule.get_if<CfRule::IconSet>()->thresholds;
  EXPECT_EQ(thresholds[1].get_if<CfValueKind::Formula>()->formula, "Data!C1");
  EXPECT_EQ(r.sparklines[0].source, "Data!A1:D1");
  EXPECT_EQ(r.pivots[0].source, "=Data!$A$1:$C$9");
  EXPECT_EQ(r.controls[0].link, "Data!B2");
  EXPECT_EQ(formula_at(*before.sheets[1], 1, 1), "Sheet1!A1*2");  // the old version is intact
}

TEST(Rewrite, CellFormulaKeepsArrayAndDynamic) {
  Workbook wb = workbook_with_sheets({"Sheet1", "S"});
  CellFormula f = formula_from_text("Sheet1!A1:A3");
  f.dynamic = true;
  f.array = RangeRef{{0, 0}, {2, 0}};
  set_cell(sheet_make_mut(wb, 1), 0, 0, Cell{Value(), share_formula(std::move(f)), 0, {}});
  rewrite_formulas_in_workbook(wb, rename_sheet1_to_data);
  const Cell* c = cell_store_get(wb.sheets[1]->cells, 0, 0);
  EXPECT_EQ(c->formula->text, "Data!A1:A3");
  EXPECT_TRUE(c->formula->dynamic);
  EXPECT_EQ(c->formula->array, (RangeRef{{0, 0}, {2, 0}}));
  ASSERT_TRUE(c->formula->tree);
}

TEST(Rewrite, SeriesNamesAndPivotSourcesThatAreNotFormulas) {
  struct Case {
    const char* series_name;
    const char* defined;  // a defined name, or null
    std::optional<std::uint32_t> scope;
    const char* expected;
  };
  const Case cases[] = {
      {"Total", nullptr, {}, "Total"},
      {"Total", "TOTAL", {}, "New_Total"},   // workbook-wide
      {" Total ", "total", 0, "New_Total"},  // scoped to the chart's sheet
      {"Total", "Total", 1, "Total"},        // scoped to another sheet
      {"Revenue", "Total", {}, "Revenue"},
      {"=Revenue", nullptr, {}, "=New_Revenue"},
      {"Sheet1!Total", nullptr, {}, "New_Sheet1!Total"},
  };
  for (const auto& c : cases) {
    Workbook wb = workbook_with_sheets({"Sheet1", "Other"});
    if (c.defined) wb.names.push_back({c.defined, c.scope, "=1", {}, false});
    Sheet& s = sheet_make_mut(wb, 0);
    Chart chart;
    Series series;
    series.values = "1";
    series.name = c.series_name;
    chart.series.push_back(series);
    s.charts.push_back(chart);
    rewrite_formulas_in_workbook(wb, prefix_names);
    EXPECT_EQ(wb.sheets[0]->charts[0].series[0].name, c.expected) << c.series_name;
  }

  // A pivot source naming a table (any case, "=" and spaces around) is left alone.
  Workbook wb = workbook_with_sheets({"Sheet1", "P"});
  Table table;
  table.name = "salestable";
  sheet_make_mut(wb, 0).tables.push_back(table);
  PivotTable by_table, by_name;
  by_table.source = " = SalesTable";
  by_name.source = "=MyRange";
  sheet_make_mut(wb, 1).pivots = {by_table, by_name};
  rewrite_formulas_in_workbook(wb, prefix_names);
  EXPECT_EQ(wb.sheets[1]->pivots[0].source, " = SalesTable");
  EXPECT_EQ(wb.sheets[1]->pivots[1].source, "=New_MyRange");
}

TEST(Rewrite, ChartSourceTurnedIntoRefErrorIsRemoved) {
  Workbook wb = workbook_with_sheets({"Sheet1", "Gone"});
  Chart fresh;
  fresh.source = "Gone!A1:B5";
  Series s;
  s.values = "Gone!$B$1:$B$5";
  fresh.series.push_back(s);
  Chart stale;
  stale.source = "SUM(Gone!A1,#REF!)";
  Chart elsewhere;
  elsewhere.source = "Sheet1!A1:B5";
  sheet_make_mut(wb, 0).charts = {fresh, stale, elsewhere};
  const std::vector<std::string> names = {"Sheet1", "Gone"};
  rewrite_formulas_in_workbook(wb, [&](FormulaExpr tree, const RewriteContext&) {
    return tabulorix::formula::remove_sheet_references(std::move(tree), "Gone", names);
  });
  const auto& charts = wb.sheets[0]->charts;
  EXPECT_FALSE(charts[0].source.has_value());
  EXPECT_EQ(charts[0].series[0].values, "#REF!");
  EXPECT_EQ(charts[1].source, "SUM(#REF!,#REF!)");
  EXPECT_EQ(charts[2].source, "Sheet1!A1:B5");
}

TEST(Rewrite, LambdaNamesTakeTheDefinitionsCase) {
  const DefinedName lambda{"myFunc", {}, "=LAMBDA(x,x*2)", {}, false};
  const DefinedName user{"Twice", {}, "MYFUNC(1)+1", {}, false};

  Workbook wb = workbook_with_sheets({"S", "T"});
  wb.names = {lambda, user};
  put_formula(sheet_make_mut(wb, 0), 0, 0, "MYFUNC(3)");
  put_formula(sheet_make_mut(wb, 1), 0, 0, "SUM(3)");
  const Workbook before = wb;
  rewrite_loaded_formulas(wb);
  EXPECT_EQ(formula_at(*wb.sheets[0], 0, 0), "myFunc(3)");
  EXPECT_TRUE(ptr_eq(wb.sheets[1], before.sheets[1]));
  EXPECT_EQ(wb.names[1].formula, "myFunc(1)+1");
  EXPECT_EQ(wb.names[0].formula, "=LAMBDA(x,x*2)");

  // Without LAMBDA definitions nothing is touched.
  Workbook plain = workbook_with_sheets({"S"});
  plain.names = {user};
  put_formula(sheet_make_mut(plain, 0), 0, 0, "MYFUNC(3)");
  const Workbook plain_before = plain;
  rewrite_loaded_formulas(plain);
  EXPECT_TRUE(ptr_eq(plain.sheets[0], plain_before.sheets[0]));
  EXPECT_EQ(plain.names[0].formula, "MYFUNC(1)+1");

  auto typed = tabulorix::formula::parse_formula("myfunc(2)+MYFUNC(3)");
  ASSERT_TRUE(typed);
  EXPECT_EQ(
      tabulorix::formula::formula_to_text(rewrite_tree_with_names({lambda}, std::move(*typed))),
      "myFunc(2)+myFunc(3)");
}

TEST(Rewrite, LambdaDefinitions) {
  struct Case {
    const char* formula;
    bool lambda;
  };
  const Case cases[] = {
      {"=LAMBDA(x, x+1)", true}, {"= lambda(x,1)", true}, {"==\tLambda(x,1)", true},
      {"=LAMBDA (x,1)", false},  {"=LAMBDA", false},      {"=SUM(LAMBDA(x,1))", false},
  };
  std::vector<DefinedName> names;
  for (const auto& c : cases) {
    DefinedName n{c.formula, {}, c.formula, {}, false};
    EXPECT_EQ(is_lambda_definition(n), c.lambda) << c.formula;
    names.push_back(n);
  }
  EXPECT_EQ(lambda_definition_names(names),
            (std::vector<std::string>{"=LAMBDA(x, x+1)", "= lambda(x,1)", "==\tLambda(x,1)"}));
}

}  // namespace

// Each case: a formula on Sheet1 (or on Sheet2 for the cross-sheet ones) after one edit of Sheet1.
TEST(Rewrite, WorkbookRefsFollowStructuralEdits) {
  using namespace tabulorix::formula;
  const RefEdit del_4_7 = DeleteLines{3, 4, Axis::Rows};
  const RefEdit ins_2_at_5 = InsertLines{4, 2, Axis::Rows};
  const RefEdit ins_cells = InsertCells{4, 1, 5, 2, InsertDirection::Down};
  const RefEdit move = MoveBlock{1, 1, 2, 2, 4, 4};
  const RefEdit move_away = MoveBlockToSheet{"Sheet2", 1, 1, 2, 2, 4, 4};
  struct Case {
    const RefEdit* edit;
    const char* formula;
    const char* expected;
    bool on_sheet2 = false;
  };
  const Case cases[] = {
      {&del_4_7, "A5:A10", "A4:A6"},
      {&del_4_7, "A2:A5", "A2:A3"},
      {&del_4_7, "A6", "#REF!"},
      {&del_4_7, "A20", "A16"},
      {&del_4_7, "SUM(5:6)", "SUM(#REF!)"},
      {&del_4_7, "SUM(B:B)", "SUM(B:B)"},
      {&ins_2_at_5, "A5", "A7"},
      {&ins_2_at_5, "A4", "A4"},
      {&ins_2_at_5, "A2:A5", "A2:A7"},
      {&ins_2_at_5, "A2:A4", "A2:A4"},
      {&ins_2_at_5, "A1048576", "#REF!"},
      {&ins_2_at_5, "SUM(A1048000:A1048576)", "SUM(A1048002:A1048576)"},
      {&ins_cells, "B10", "B12"},
      {&ins_cells, "SUM(A1:D10)", "SUM(A1:D10)"},
      {&ins_cells, "SUM(B1:C10)", "SUM(B1:C12)"},
      {&move, "B2", "E5"},
      {&move, "SUM(B2:C3)", "SUM(E5:F6)"},
      {&move, "SUM(B2:D4)", "SUM(B2:D4)"},
      {&move_away, "SUM(B2:C3)", "SUM(Sheet2!E5:F6)"},
      {&del_4_7, "'sheet1'!A20", "sheet1!A16", true},
      {&del_4_7, "A20", "A20", true},
  };
  for (const Case& c : cases) {
    Workbook wb = workbook_with_sheets({"Sheet1", "Sheet2"});
    const std::size_t host = c.on_sheet2 ? 1 : 0;
    put_formula(sheet_make_mut(wb, host), 0, 7, c.formula);
    ASSERT_TRUE(rewrite_workbook_refs(wb, "Sheet1", std::span(c.edit, 1)));
    EXPECT_EQ(formula_at(*wb.sheets[host], 0, 7), c.expected) << c.formula;
  }
}

TEST(Rewrite, WorkbookRefsNamesRulesAndUntouchedTexts) {
  using namespace tabulorix::formula;
  Workbook wb = workbook_with_sheets({"Sheet1", "Sheet2"});
  wb.names.push_back({"Book", {}, "=A5", {}, false});
  wb.names.push_back({"Local", 0, "=A5", {}, false});
  wb.names.push_back({"Spaced", 0, "=sum( A1 ,  Z1)", {}, false});
  {
    Sheet& s = sheet_make_mut(wb, 0);
    Validation v;
    v.ranges = {{{0, 0}, {9, 0}}};
    v.f1 = "=a1 >  0";
    Validation moved = v;
    moved.f1 = "=A10>0";
    s.validations = {v, moved};
  }
  const RefEdit edit = InsertLines{4, 2, Axis::Rows};
  const Workbook before = wb;
  ASSERT_TRUE(rewrite_workbook_refs(wb, "Sheet1", std::span(&edit, 1)));
  EXPECT_EQ(wb.names[0].formula, "=A5");
  EXPECT_EQ(wb.names[1].formula, "=A7");
  EXPECT_EQ(wb.names[2].formula, "=sum( A1 ,  Z1)");
  EXPECT_EQ(wb.sheets[0]->validations[0].f1, "=a1 >  0");
  EXPECT_EQ(wb.sheets[0]->validations[1].f1, "=A12>0");
  EXPECT_TRUE(ptr_eq(wb.sheets[1], before.sheets[1]));

  const Workbook again = wb;
  ASSERT_TRUE(rewrite_workbook_refs(wb, "Sheet1", {}));
  EXPECT_TRUE(ptr_eq(wb.sheets[0], again.sheets[0]));
}

TEST(Rewrite, WorkbookRefsArrayRanges) {
  using namespace tabulorix::formula;
  struct Case {
    RefEdit edit;
    std::optional<RangeRef> expected;
  };
  const RangeRef a10_b12{{9, 0}, {11, 1}};
  const Case cases[] = {
      {InsertLines{0, 1, Axis::Rows}, RangeRef{{10, 0}, {12, 1}}},
      {DeleteLines{11, 1, Axis::Rows}, RangeRef{{9, 0}, {10, 1}}},
      {DeleteLines{9, 3, Axis::Rows}, std::nullopt},
      {MoveBlock{9, 0, 11, 1, 0, 5}, a10_b12},
  };
  for (const Case& c : cases) {
    Workbook wb = workbook_with_sheets({"Sheet1"});
    CellFormula f = formula_from_text("SUM(C1:C3)");
    f.array = a10_b12;
    set_cell(sheet_make_mut(wb, 0), 9, 0, Cell{Value::number(1), share_formula(f), 0, {}});
    ASSERT_TRUE(rewrite_workbook_refs(wb, "sheet1", std::span(&c.edit, 1)));
    const Cell* cell = cell_store_get(wb.sheets[0]->cells, 9, 0);
    ASSERT_TRUE(cell && cell->formula);
    EXPECT_EQ(cell->formula->array, c.expected);
  }
}

TEST(Rewrite, PythonCodeLengthMessage) {
  PyCode fits{"x = 1", false, {}, false};
  EXPECT_TRUE(check_python_code_length(fits, "Sheet1", 0, 0));
  PyCode long_code{std::string(9000, 'x'), false, {}, false};
  auto failed = check_python_code_length(long_code, "Q1 Data", 9, 27);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message,
            "The edit would make the Python code in 'Q1 Data'!AB10 longer than the workbook "
            "format's 8192-character formula limit, so nothing was changed. Shorten the code "
            "first.");
}

TEST(Rewrite, TransformRangeKeepsWholeLines) {
  using namespace tabulorix::formula;
  const RangeRef rows_5_6{{4, 0}, {5, 16383}};
  EXPECT_EQ(transform_range(rows_5_6, InsertLines{0, 2, Axis::Rows}),
            (RangeRef{{6, 0}, {7, 16383}}));
  EXPECT_EQ(transform_range(rows_5_6, DeleteLines{4, 2, Axis::Rows}), std::nullopt);
  EXPECT_EQ(transform_range(RangeRef{{0, 1}, {1048575, 1}}, InsertLines{0, 1, Axis::Columns}),
            (RangeRef{{0, 2}, {1048575, 2}}));
  EXPECT_EQ(transform_range(RangeRef{{3, 3}, {3, 3}}, MoveBlock{0, 0, 5, 5, 10, 10}),
            (RangeRef{{13, 13}, {13, 13}}));
}
