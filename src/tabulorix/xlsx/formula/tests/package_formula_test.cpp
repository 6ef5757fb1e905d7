// Formula text between the package form and the model's form.

#include "tabulorix/xlsx/formula/package_formula.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tabulorix/model/cell_formula.h"

namespace tabulorix::xlsx {
namespace {

TEST(PackageFormula, Writing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"=SUM(A1:A3)", "SUM(A1:A3)"},
      {"=xlookup(1,A:A,B:B)", "_xlfn.XLOOKUP(1,A:A,B:B)"},
      {"=FILTER(A1:A9,B1:B9>0)", "_xlfn._xlws.FILTER(A1:A9,B1:B9>0)"},
      {"=SORT(A1:A3)", "_xlfn._xlws.SORT(A1:A3)"},
      {"=LET(x,1,x+1)", "_xlfn.LET(_xlpm.x,1,_xlpm.x+1)"},
      {"=LET(x,1,y,x+1,x*y)", "_xlfn.LET(_xlpm.x,1,_xlpm.y,_xlpm.x+1,_xlpm.x*_xlpm.y)"},
      // A LET value never sees its own name.
      {"=LET(x,x,x)", "_xlfn.LET(_xlpm.x,x,_xlpm.x)"},
      {"=LAMBDA(a,b,a+b)(1,2)", "_xlfn.LAMBDA(_xlpm.a,_xlpm.b,_xlpm.a+_xlpm.b)(1,2)"},
      {"=LET(f,LAMBDA(x,x+1),f(2))",
       "_xlfn.LET(_xlpm.f,_xlfn.LAMBDA(_xlpm.x,_xlpm.x+1),_xlpm.F(2))"},
      // Bindings do not leak out of their call.
      {"=LET(x,1,x)+x", "_xlfn.LET(_xlpm.x,1,_xlpm.x)+x"},
      {"=@A1:A10", "_xlfn.SINGLE(A1:A10)"},
      {"=@(A1+B1)", "_xlfn.SINGLE(A1+B1)"},
      {"=@(A1,B1)", "_xlfn.SINGLE((A1,B1))"},
      {"=A1#", "_xlfn.ANCHORARRAY(A1)"},
      {"=A1:.B9", "_xlfn.TRIMRANGE(A1:B9,2,2)"},
      {"=A1.:B9", "_xlfn.TRIMRANGE(A1:B9,1,1)"},
      {"=ANCHORARRAY(A1:B2)", "ANCHORARRAY(A1:B2)"},
      {"=_xludf.MYFUNC(1)", "_xludf.MYFUNC(1)"},
      {"=Table1[@Price]", "Table1[[#This Row], [Price]]"},
      {"=SUM(", "SUM("},
      {"=", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(formula_to_ooxml(in), out) << in;
    // The cell form starts from the kept tree and gives the same text, with or without rewrites.
    EXPECT_EQ(cell_formula_to_ooxml(model::formula_from_text(in)), out) << in;
  }
}

TEST(PackageFormula, Reading) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"=A1+1", "A1+1"},
      {"_xlfn.XLOOKUP(A1,B:B,C:C)", "XLOOKUP(A1,B:B,C:C)"},
      {"_xlfn._xlws.SORT(A1:A3)", "SORT(A1:A3)"},
      {"_xlfn.ANCHORARRAY(A1)", "A1#"},
      {"_xlfn.ANCHORARRAY(A1:B2)", "ANCHORARRAY(A1:B2)"},
      {"_xlfn._TRO_TRAILING(A1:B9)", "A1:.B9"},
      {"_xlfn.TRIMRANGE(A1:B9,2,2)", "TRIMRANGE(A1:B9,2,2)"},
      {"_xlfn.SINGLE(A1:A10)", "@A1:A10"},
      {"_xlfn.LAMBDA(_xlpm.a,_xlpm.a*2)(3)", "LAMBDA(a,a*2)(3)"},
      {"_xlfn.LET(_XLPM.x,1,_Xlpm.x+1)", "LET(x,1,x+1)"},
      {"_xlfn.LET(_xlpm.f,_xlfn.LAMBDA(_xlpm.x,_xlpm.x+1),_xlpm.F(2))",
       "LET(f,LAMBDA(x,x+1),F(2))"},
      {"_xludf.MYFUNC(1)", "_xludf.MYFUNC(1)"},
      {"SUM(", "SUM("},
      {"==1", "1"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(formula_from_ooxml(in), out) << in;
    EXPECT_EQ(cell_formula_from_ooxml(in).text, out) << in;
  }
}

TEST(PackageFormula, RoundTripsThroughThePackageForm) {
  for (const std::string text :
       {"LET(x,1,y,x+1,x*y)", "LAMBDA(a,a*2)(3)", "@A1:A10", "A1#", "A1:.B9",
        "FILTER(A1:A9,B1:B9>0)", "IFERROR(XLOOKUP(1,A:A,B:B),0)", "Table1[@Price]", "@(A1+B1)"})
    EXPECT_EQ(formula_from_ooxml(formula_to_ooxml(text)),
              text == "A1:.B9" ? "TRIMRANGE(A1:B9,2,2)" : text)
        << text;
}

TEST(PackageFormula, SpillOfAnErrorIsTheError) {
  using formula::FormulaExpr;
  EXPECT_EQ(formula_tree_to_ooxml(FormulaExpr::unary(formula::UnaryOp::Spill,
                                                     FormulaExpr::error(core::ErrorKind::Ref))),
            "#REF!");
}

TEST(PackageFormula, PrefixTable) {
  EXPECT_EQ(prefixed_function_name("xlookup"), "_xlfn.XLOOKUP");
  EXPECT_EQ(prefixed_function_name("Z.TEST"), "_xlfn.Z.TEST");
  EXPECT_EQ(prefixed_function_name("ACOT"), "_xlfn.ACOT");
  EXPECT_EQ(prefixed_function_name("filter"), "_xlfn._xlws.FILTER");
  EXPECT_EQ(prefixed_function_name("SUM"), std::nullopt);
  EXPECT_EQ(prefixed_function_name("_xlfn.XLOOKUP"), std::nullopt);
  EXPECT_EQ(prefixed_function_name("_xlws.FILTER"), std::nullopt);
  EXPECT_EQ(strip_parameter_prefix("_XLPM.a"), "a");
  EXPECT_EQ(strip_parameter_prefix("x"), "x");
}

TEST(PackageFormula, DummyFunctionWrappers) {
  const auto known = [](std::string_view name) { return name == "SUM" || name == "IFERROR"; };
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {R"x(IFERROR(__xludf.DUMMYFUNCTION("SUM(A1:A3)"),6))x", "SUM(A1:A3)"},
      {R"x(=IFERROR(__xludf.DUMMYFUNCTION("=SUM(A1)"),6))x", "SUM(A1)"},
      {R"x(iferror(__XLUDF.dummyFunction("SUM(A2)"),6))x", "SUM(A2)"},
      {R"x(IFERROR(_xlfn.__xludf.DUMMYFUNCTION("SUM(A3)"),6))x", "SUM(A3)"},
      // Inside a larger formula an operator result keeps its grouping.
      {R"x(1+IFERROR(__xludf.DUMMYFUNCTION("A1*2"),4))x", "1+(A1*2)"},
      {R"x(IFERROR(__xludf.DUMMYFUNCTION("FILTER(A1:A3,A1:A3>0)"),6))x", std::nullopt},
      {R"x(IFERROR(__xludf.DUMMYFUNCTION("SUM("),6))x", std::nullopt},
      {R"x(IFERROR(SUM(1),6))x", std::nullopt},
      {R"x(IFERROR(__xludf.DUMMYFUNCTION("SUM(" & "A1)"),6))x", std::nullopt},
      {"SUM(1)", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(unwrap_dummy_functions(in, known), out) << in;
  const std::string long_inner = "SUM(" + std::string(8200, '1') + ")";
  EXPECT_EQ(
      unwrap_dummy_functions("IFERROR(__xludf.DUMMYFUNCTION(\"" + long_inner + "\"),6)", known),
      std::nullopt);
}

}  // namespace
}  // namespace tabulorix::xlsx
