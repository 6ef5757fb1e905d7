// Formula text of a package into the model's form.

#include "tabulorix/xlsx/read/formula_ooxml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulorix::xlsx {
namespace {

TEST(FormulaFromOoxml, PrefixesAndUnparsableText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"=A1+1", "A1+1"},
      {"_xlfn.XLOOKUP(A1,B:B,C:C)", "XLOOKUP(A1,B:B,C:C)"},
      {"_xlfn._xlws.SORT(A1:A3)", "SORT(A1:A3)"},
      {"_xlfn.LAMBDA(_xlpm.x,_xlpm.x+1)(2)", "LAMBDA(x,x+1)(2)"},
      {"_xlfn.LET(_xlpm.Rate,0.1,A1*_xlpm.rate)", "LET(Rate,0.1,A1*rate)"},
      {"_xlfn.LET(_XLPM.x,1,_Xlpm.x+1)", "LET(x,1,x+1)"},
      {"SUM(", "SUM("},
      {"==1", "1"},  // the parser takes one more "="
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(formula_from_ooxml(in), out) << in;
    EXPECT_EQ(cell_formula_from_ooxml(in).text, out) << in;
  }
}

TEST(FormulaFromOoxml, DummyFunctionWrapper) {
  const auto known = [](std::string_view name) { return name == "SUM" || name == "IFERROR"; };
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {R"x(IFERROR(__xludf.DUMMYFUNCTION("SUM(A1:A3)"),6))x", "SUM(A1:A3)"},
      {R"x(IFERROR(__xludf.DUMMYFUNCTION("=SUM(A1)"),6))x", "SUM(A1)"},
      {R"x(iferror(__XLUDF.dummyFunction("SUM(A2)"),6))x", "SUM(A2)"},
      {R"x(IFERROR(_xlfn.__xludf.DUMMYFUNCTION("SUM(A3)"),6))x", "SUM(A3)"},
      {R"x(IFERROR(__xludf.DUMMYFUNCTION("FILTER(A1:A3,A1:A3>0)"),6))x", std::nullopt},
      {R"x(IFERROR(__xludf.DUMMYFUNCTION("SUM("),6))x", std::nullopt},
      {R"x(IFERROR(SUM(1),6))x", std::nullopt},
      {R"x(IFERROR(__xludf.DUMMYFUNCTION("SUM(" & "A1)"),6))x", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(unwrap_dummy_function(in, known), out) << in;
  EXPECT_EQ(unwrap_dummy_function(R"x(IFERROR(__xludf.DUMMYFUNCTION("SUM(1)"),6))x", {}),
            std::nullopt);
}

TEST(FormulaFromOoxml, PythonCells) {
  ReaderNotices notices;
  const PythonData python;
  const auto outcome = [&](std::string_view text) {
    return strip_future_prefixes(python, cell_formula_from_ooxml(text), text, notices);
  };
  const auto cell = outcome(R"x(_xlfn._xlws.PY("1+1",0))x");
  EXPECT_EQ(cell.kind, PythonFormulaOutcome::Kind::PythonCell);
  ASSERT_TRUE(cell.py);
  EXPECT_EQ(cell.py->code, "1+1");
  EXPECT_EQ(outcome("SUM(1)").kind, PythonFormulaOutcome::Kind::NotPython);
  EXPECT_TRUE(notices.empty());
  // Code kept in the Python part: the formula stays, with a notice.
  EXPECT_EQ(outcome("_xlfn._xlws.PY(0,1)").kind, PythonFormulaOutcome::Kind::NotPython);
  EXPECT_EQ(notices.size(), 1u);
}

}  // namespace
}  // namespace tabulorix::xlsx
