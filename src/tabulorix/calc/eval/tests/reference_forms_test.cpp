#include "tabulorix/calc/eval/reference_forms.h"

#include "aggregate_registry.h"
#include "tabulorix/model/style.h"

namespace tabulorix::calc::testing {
namespace {

class ReferenceForms : public AggregateFixture {};

TEST_F(ReferenceForms, PositionsAndSizes) {
  set("A20", "1");  // Sheet1 used down to row 20; Sheet2 holds nothing
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"ROW()", "5"},
      {"COLUMN()", "3"},
      {"ROW(,)", "5"},
      {"ROW(B2:B4)", "{2;3;4}"},
      {"COLUMN(B2:D2)", "{2,3,4}"},
      {"ROW(B2:D4)", "{2;3;4}"},
      {"COLUMN(B2:D4)", "{2,3,4}"},
      {"ROWS(ROW(A:A))", "20"},
      {"ROW(Sheet2!A:A)", "1"},
      {"COLUMN(5:5)", "1"},  // whole row trimmed to the used columns
      {"ROW((A1:A2,C5))", "{1;2}"},
      {"ROW(1/0)", "#DIV/0!"},
      {"ROW(1)", "#VALUE!"},
      {"ROWS((A1:A2,C5))", "#REF!"},
      {"ROWS(A:A)", "1048576"},
      {"COLUMNS(1:1)", "16384"},
      {"COLUMNS(B2:D9)", "3"},
      {"ROWS({1,2;3,4})", "2"},
      {"COLUMNS({1,2,3})", "3"},
      {"ROWS(5)", "1"},
      {"ROWS(1/0)", "#DIV/0!"},
      {"ROWS(LAMBDA(x,x))", "#VALUE!"},
      {"ROWS()", "#VALUE!"},
      {"AREAS((A1,B2:C3,D4))", "3"},
      {"AREAS(1)", "#VALUE!"},
      {"AREAS(#N/A)", "#N/A"},
      {"ISREF(A1)", "TRUE"},
      {"ISREF(1/0)", "FALSE"},
      {"ISREF()", "FALSE"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.formula, "C5"), c.expected) << c.formula;
}

TEST_F(ReferenceForms, Sheets) {
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"SHEET()", "3"},
      {"SHEET(\"sHEET2\")", "2"},
      {"SHEET(Sheet1!B2)", "1"},
      {"SHEET(\"nope\")", "#N/A"},
      {"SHEET(1/0)", "#N/A"},
      {"SHEET(2)", "#N/A"},
      {"SHEETS()", "3"},
      {"SHEETS(Sheet1:Sheet3!A1)", "3"},
      {"SHEETS((A1,Sheet1!B2))", "2"},
      {"SHEETS(1)", "#N/A"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.formula, "A1", 2), c.expected) << c.formula;
}

TEST_F(ReferenceForms, FormulaText) {
  set("A1", "5");
  set("B1", "=SUM(B2:B3)=>0");
  const struct {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"FORMULATEXT(B1)", "\"=SUM(B2:B3)\""},
      {"FORMULATEXT(B1:C4)", "\"=SUM(B2:B3)\""},
      {"ISFORMULA(B1)", "TRUE"},
      {"FORMULATEXT(A1)", "#N/A"},
      {"ISFORMULA(A1)", "FALSE"},
      {"ISFORMULA(Z9)", "FALSE"},
      {"FORMULATEXT(1)", "#N/A"},
      {"ISFORMULA(1)", "#N/A"},
      {"FORMULATEXT()", "#N/A"},
      {"ISFORMULA()", "#N/A"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.formula), c.expected) << c.formula;

  // A protected sheet hides the text of formulas whose style says so; ISFORMULA still sees them.
  model::Style hidden;
  hidden.protection.hidden = true;
  const std::uint32_t style = model::intern_style(host.workbook_mut().styles, hidden);
  model::set_cell_style(sheet(), 0, 1, style);
  EXPECT_EQ(run("FORMULATEXT(B1)"), "\"=SUM(B2:B3)\"");
  sheet().protection = model::SheetProtection{};
  EXPECT_EQ(run("FORMULATEXT(B1)"), "#N/A");
  EXPECT_EQ(run("ISFORMULA(B1)"), "TRUE");
}

}  // namespace
}  // namespace tabulorix::calc::testing
