// INDEX and the reference form of XLOOKUP.
#include "tabulorix/calc/eval/index_forms.h"

#include "tabulorix/calc/eval/tests/eval_fixture.h"

namespace tabulorix::calc::testing {
namespace {

struct Case {
  const char* formula;
  const char* expected;
};

class IndexForms : public EvalFixture {
 protected:
  void check(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(eval(c.formula), c.expected) << c.formula;
  }
};

TEST_F(IndexForms, IndexOfAReference) {
  set("B2", "10");
  set("B3", "20");
  set("B4", "30");
  check({
      {"INDEX(B2:D5,2,3)", "0!D3"},
      {"INDEX(B2:D5,0,2)", "0!C2:C5"},
      {"INDEX(B2:D5,2,0)", "0!B3:D3"},
      {"INDEX(B2:D5,,2)", "0!C2:C5"},
      {"INDEX(B2:D5,\"2\",TRUE)", "0!B3"},
      {"INDEX(B2:D5,2.9,1.1)", "0!B3"},
      {"INDEX(B2:D5,2)", "#REF!"},
      {"INDEX(B2:B5,2)", "0!B3"},
      {"INDEX(B2:D2,3)", "0!D2"},
      {"INDEX(B2:D2,0)", "0!B2:D2"},
      {"INDEX(B2,1)", "0!B2"},
      {"INDEX(B2:D2,4)", "#REF!"},
      {"INDEX(B2:D5,5,1)", "#REF!"},
      {"INDEX(B2:D5,1,4)", "#REF!"},
      {"INDEX(B2:D5,1E+300,1)", "#REF!"},
      {"INDEX(B2:D5,-1,1)", "#VALUE!"},
      {"INDEX(B2:D5,\"x\")", "#VALUE!"},
      {"INDEX(B2:D5,1/0,\"x\")", "#DIV/0!"},
      {"INDEX(B2:D5,\"x\",1,1/0)", "#DIV/0!"},
      {"INDEX((A1:B2,D1:E2),1,1,2)", "0!D1"},
      {"INDEX((A1:B2,D1:E2),2,2,0)", "0!B2"},
      {"INDEX((A1:B2,D1:E2),1,1,3)", "#REF!"},
      {"INDEX(Sheet2!B2:D5,1,1)", "1!B2"},
      {"SUM(INDEX(B2:D5,0,1))", "60"},
      {"INDEX(B2:D5,{1,2},1)", "{10,20}"},
      {"INDEX(B2:D5,{1;3},{1,2})", "{10,;30,}"},
      {"INDEX(B2:D5,{1,9},1)", "{10,#REF!}"},
  });
}

TEST_F(IndexForms, IndexOfAValue) {
  check({
      {"INDEX({1,2;3,4},2)", "{3,4}"},
      {"INDEX({1,2;3,4},0,2)", "{2;4}"},
      {"INDEX({1,2;3,4},2,2)", "4"},
      {"INDEX({1,2;3,4},0,0)", "{1,2;3,4}"},
      {"INDEX({1,2;3,4},3,1)", "#REF!"},
      {"INDEX({1,2,3},2)", "2"},
      {"INDEX({1,2,3},0)", "{1,2,3}"},
      {"INDEX({1,2,3},4)", "#REF!"},
      {"INDEX({1,2,3},1,2)", "2"},
      {"INDEX(7,1,1)", "7"},
      {"INDEX(7)", "7"},
      {"INDEX(7,2,1)", "#REF!"},
      {"INDEX(1/0,1)", "#DIV/0!"},
      {"INDEX({1,2;3,4},{1;2},{1,2})", "{1,2;3,4}"},
      {"INDEX({5,6,7},{1,1},{1,2,3})", "{5,6,#N/A}"},
      {"INDEX({5,6,7},{1,\"x\",-1},1)", "{5,#VALUE!,#VALUE!}"},
      {"INDEX({1,2;3,4},{1,2})", "{1,3}"},
      {"INDEX()", "#VALUE!"},
      {"INDEX(1,1,1,1,1)", "#VALUE!"},
  });
}

TEST_F(IndexForms, XlookupAnswersWithAReference) {
  const char* keys[] = {"x", "y", "z", "w"};
  for (int i = 0; i < 4; ++i) {
    const std::string row = std::to_string(i + 1);
    set("A" + row, keys[i]);
    set("C" + row, std::to_string(i + 1));
    set("D" + row, std::to_string(10 * (i + 1)));
    set(std::string(1, char('F' + i)) + "1", keys[i]);
    set(std::string(1, char('F' + i)) + "3", std::to_string(100 * (i + 1)));
  }
  check({
      {"XLOOKUP(\"y\",A1:A4,C1:D4)", "0!C2:D2"},
      {"SUM(XLOOKUP(\"y\",A1:A4,C1:D4))", "22"},
      {"XLOOKUP(\"z\",F1:I1,F3:I4)", "0!H3:H4"},
      {"XLOOKUP(\"y\",A1:A4,C1:D4,,0)", "0!C2:D2"},
      {"XLOOKUP(\"y\",A1:A4,C1:D4,\"none\",,)", "0!C2:D2"},
      {"XLOOKUP(\"q\",A1:A4,C1:D4)", "#N/A"},
      {"XLOOKUP(\"q\",A1:A4,C1:D4,)", "#N/A"},
      {"XLOOKUP(\"q\",A1:A4,C1:D4,\"none\")", "\"none\""},
      {"XLOOKUP(\"q\",A1:A4,C1:D4,B1)", "0!B1"},
      {"XLOOKUP(1/0,A1:A4,C1:D4)", "#DIV/0!"},
      {"XLOOKUP(\"y\",A1:A4,C1:D4,,1,1,1)", "#NAME?"},  // the ordinary road; no XLOOKUP here
      {"XLOOKUP(\"y\",A1:A4,C1:C3)", "#NAME?"},
      {"XLOOKUP(\"y\",A1,C1)", "#NAME?"},
      {"XLOOKUP({\"y\"},A1:A4,C1:D4)", "#NAME?"},
      {"XLOOKUP(\"y\",{\"x\",\"y\"},C1:D2)", "#NAME?"},
  });
  // if_not_found is evaluated only when nothing matches.
  EXPECT_EQ(eval("XLOOKUP(\"y\",A1:A4,C1:D4,NOW())"), "0!C2:D2");
  EXPECT_TRUE(host.volatile_notices.empty());
}

}  // namespace
}  // namespace tabulorix::calc::testing
