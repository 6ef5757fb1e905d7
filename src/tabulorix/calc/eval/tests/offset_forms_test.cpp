// OFFSET, INDIRECT and TRIMRANGE: the references they build and the errors they give.
#include "tabulorix/calc/eval/offset_forms.h"

#include "tabulorix/calc/eval/tests/eval_fixture.h"

namespace tabulorix::calc::testing {
namespace {

struct Case {
  const char* formula;
  const char* expected;
  const char* at = "A1";
};

class OffsetForms : public EvalFixture {
 protected:
  void check(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(eval(c.formula, c.at), c.expected) << c.formula;
  }
};

TEST_F(OffsetForms, OffsetMovesAndResizes) {
  set("A2", "5");
  set("A3", "7");
  check({
      {"OFFSET(C3,1,1)", "0!D4"},
      {"OFFSET(C3,-1,0,2,1)", "0!C2:C3"},
      {"OFFSET(C3,0,0,-2,1)", "0!C2:C3"},
      {"OFFSET(C3,0,0,1,-3)", "0!A3:C3"},
      {"OFFSET(A1:B2,1,1)", "0!B2:C3"},
      {"OFFSET(A1,,1)", "0!B1"},
      {"OFFSET(A1,\"2\",TRUE,2.9)", "0!B3:B4"},
      {"OFFSET(Sheet2!A1,1,0)", "1!A2"},
      {"SUM(OFFSET(A1,1,0,2,1))", "12"},
      {"OFFSET(A1,-1,0)", "#REF!"},
      {"OFFSET(A1,0,0,0,1)", "#REF!"},
      {"OFFSET(A1,0,0,1,0.5)", "#REF!"},
      {"OFFSET(XFD1,0,1)", "#REF!"},
      {"OFFSET(A1048576,0,0,2)", "#REF!"},
      {"OFFSET(A1,1E+300,0)", "#REF!"},
      {"OFFSET(A1,-1E+300,0,1E+300)", "#REF!"},
      {"OFFSET(1,0,0)", "#VALUE!"},
      {"OFFSET(1/0,0,0)", "#DIV/0!"},
      {"OFFSET((A1,B1),0,0)", "#VALUE!"},
      {"OFFSET(A1,\"x\",1/0)", "#VALUE!"},
      {"OFFSET(A1,0,1/0,\"x\")", "#DIV/0!"},
      {"OFFSET(A1,0)", "#VALUE!"},
      {"OFFSET(A1,0,0,1,1,1)", "#VALUE!"},
  });
}

TEST_F(OffsetForms, VolatileNoticeComesBeforeTheCountCheck) {
  eval("OFFSET(A1,0)");
  eval("INDIRECT()");
  eval("INDIRECT(\"A1\",1,2)");
  EXPECT_EQ(host.volatile_notices, (std::vector<std::string>{"OFFSET", "INDIRECT", "INDIRECT"}));
}

TEST_F(OffsetForms, IndirectReadsA1AndR1C1Text) {
  auto& names = host.workbook_mut().names;
  names.push_back({"Data", std::nullopt, "=Sheet1!$B$2:$B$3", {}, false});
  names.push_back({"Five", std::nullopt, "=5", {}, false});
  names.push_back({"Loop", std::nullopt, "=INDIRECT(\"Loop\")", {}, false});
  set("B2", "4");
  set("B3", "6");
  check({
      {"INDIRECT(\"B2\")", "0!B2"},
      {"INDIRECT(\"b2:c3\")", "0!B2:C3"},
      {"INDIRECT(\"Sheet2!B2\",TRUE)", "1!B2"},
      {"INDIRECT(\"B2\",)", "0!B2"},
      {"INDIRECT(\"B2\",\"maybe\")", "0!B2"},
      {"INDIRECT(\"R2C3\",FALSE)", "0!C2"},
      {"INDIRECT(\"R[1]C[1]\",FALSE)", "0!C3", "B2"},
      {"INDIRECT(\"rc[-1]\",0)", "0!A2", "B2"},
      {"INDIRECT(\"R1C1:R2C2\",FALSE)", "0!A1:B2"},
      {"INDIRECT(\"Sheet3!R1C1\",FALSE)", "2!A1"},
      {"INDIRECT(\"Data\")", "0!B2:B3"},
      {"INDIRECT(\"Data\",FALSE)", "0!B2:B3"},
      {"SUM(INDIRECT(\"Data\"))", "10"},
      {"INDIRECT(\"A1\",FALSE)", "#REF!"},
      {"INDIRECT(\"R0C1\",FALSE)", "#REF!"},
      {"INDIRECT(\"R[-1]C\",FALSE)", "#REF!"},
      {"INDIRECT(\"R1C1:R1C16385\",FALSE)", "#REF!"},
      {"INDIRECT(\"Five\")", "#REF!"},
      {"INDIRECT(\"Loop\")", "#REF!"},  // the depth guard's #NUM!, then no reference
      {"INDIRECT(\"Nowhere\")", "#REF!"},
      {"INDIRECT(\"Nosuch!A1\")", "#REF!"},
      {"INDIRECT(\"1+2\")", "#REF!"},
      {"INDIRECT(\"SUM(A1)\")", "#REF!"},
      {"INDIRECT(\"(A1)\")", "#REF!"},
      {"INDIRECT(\"\")", "#REF!"},
      {"INDIRECT(1/0)", "#DIV/0!"},
  });
}

TEST_F(OffsetForms, SplitReferenceText) {
  const struct {
    const char* text;
    std::uint32_t row, col;
    const char* expected;  // "none" for no conversion
  } cases[] = {
      {"R1C1:R2C2", 0, 0, "$A$1:$B$2"}, {"Sheet2!R[1]C", 1, 1, "Sheet2!B3"},
      {"a!b!R1C1", 0, 0, "a!b!$A$1"},   {"A1", 0, 0, "none"},
      {"R1C1:A1", 0, 0, "none"},        {"R1C1:", 0, 0, "none"},
      {"R0C1", 0, 0, "#REF!"},          {"R0C1:A1", 0, 0, "#REF!"},
      {"R1C1:R[-1]C", 0, 0, "#REF!"},
  };
  for (const auto& c : cases) {
    auto got = split_reference_text(c.text, c.row, c.col);
    std::string shown = !got   ? "none"
                        : *got ? **got
                               : std::string(core::error_literal(got->error()));
    EXPECT_EQ(shown, c.expected) << c.text;
  }
}

TEST_F(OffsetForms, TrimRange) {
  set("B3", "1");
  set("C4", "x");
  check({
      {"TRIMRANGE(A1:D10)", "0!B3:C4"},
      {"TRIMRANGE(A1:D10,1,0)", "0!A3:D10"},
      {"TRIMRANGE(A1:D10,2,2)", "0!A1:C4"},
      {"TRIMRANGE(A1:D10,,\"2\")", "0!A3:C4"},
      {"TRIMRANGE(A1:D10,TRUE)", "0!B3:C10"},
      {"TRIMRANGE(A1:D10,{1,3})", "0!B3:C10"},
      {"TRIMRANGE(A1:D10,3.9,0)", "0!A3:D4"},
      {"TRIMRANGE(E1:F5)", "#CALC!"},
      {"TRIMRANGE(5)", "5"},
      {"TRIMRANGE(1/0)", "#DIV/0!"},
      {"TRIMRANGE((A1,B1))", "#VALUE!"},
      {"TRIMRANGE(A1,4)", "#VALUE!"},
      {"TRIMRANGE(A1,-1)", "#VALUE!"},
      {"TRIMRANGE(A1,\"x\")", "#VALUE!"},
      {"TRIMRANGE(A1,1/0,\"x\")", "#DIV/0!"},
      {"TRIMRANGE(A1,\"x\",1/0)", "#VALUE!"},
  });
}

TEST_F(OffsetForms, TrimRangeReadsOnlyWhatItNeeds) {
  set("C2", "1");
  set("C4", "2");
  EXPECT_EQ(eval("TRIMRANGE(C:C)"), "0!C2:C4");
  EXPECT_LE(host.range_cells_read, 4u);  // the used rows, not the whole column
  host.range_cells_read = 0;
  EXPECT_EQ(eval("TRIMRANGE(A1:D10,0,0)"), "0!A1:D10");
  EXPECT_EQ(host.range_cells_read, 0u);
}

}  // namespace
}  // namespace tabulorix::calc::testing
