#include "vexil/xls/formula.h"

#include <gtest/gtest.h>

#include <limits>

#include "vexil/xls/formula_text.h"
#include "vexil/xls/tests/biff_builder.h"

namespace vexil::xls {
namespace {

using namespace testing;

XlsFormulaContext context() {
  XlsFormulaContext c;
  c.sheet_names = {"Sheet1", "My Sheet", "Sheet3", "2019", "R1C1", "TRUE"};
  c.defined_names = {"Total", "Skipped", ""};
  c.skipped_names = {false, true};
  XlsSupBook self;
  self.is_self = true;
  XlsSupBook addin;
  addin.is_add_in = true;
  addin.extern_names = {"_xlfn.iferror", "MyFunc"};
  XlsSupBook external;
  external.extern_names = {"Far"};
  c.supbooks = {self, addin, external};
  c.xti = {{0, 0, 0}, {0, 1, 1}, {0, 0, 2}, {0, 0xFFFE, 0xFFFE}, {1, 0, 0}, {2, 0, 0},
           {0, 3, 3}, {0, 4, 4}, {0, 5, 5}, {9, 0, 0},           {0, 0, 1}};
  return c;
}

// Text of the decoded formula, or "!" and the reason.
std::string decode(const Buf& tokens, const Buf& extra = {}, std::uint32_t row = 0,
                   std::uint32_t col = 0, XlsFormulaMode mode = XlsFormulaMode::Cell) {
  const XlsFormulaContext c = context();
  auto e = xls_decode_formula(tokens, extra, row, col, mode, c);
  if (!e) return "!" + std::string(e.error());
  return xls_formula_text(*e);
}

Buf ref(std::uint16_t row, std::uint16_t col_word, std::uint8_t token = 0x24) {
  Buf b{token};
  add16(b, row);
  add16(b, col_word);
  return b;
}
Buf area(std::uint16_t r1, std::uint16_t r2, std::uint16_t c1, std::uint16_t c2,
         std::uint8_t token = 0x25) {
  Buf b{token};
  add16(b, r1);
  add16(b, r2);
  add16(b, c1);
  add16(b, c2);
  return b;
}
Buf ref3d(std::uint16_t ixti, std::uint16_t row, std::uint16_t col) {
  Buf b{0x3A};
  add16(b, ixti);
  add16(b, row);
  add16(b, col);
  return b;
}
Buf area3d(std::uint16_t ixti, std::uint16_t r1, std::uint16_t r2, std::uint16_t c1,
           std::uint16_t c2) {
  Buf b{0x3B};
  add16(b, ixti);
  add16(b, r1);
  add16(b, r2);
  add16(b, c1);
  add16(b, c2);
  return b;
}
Buf integer(std::uint16_t v) { return {0x1E, std::uint8_t(v), std::uint8_t(v >> 8)}; }
Buf num(double v) {
  Buf b{0x1F};
  addf64(b, v);
  return b;
}
Buf func(std::uint16_t n) { return {0x21, std::uint8_t(n), std::uint8_t(n >> 8)}; }
Buf funcvar(std::uint8_t argc, std::uint16_t n) {
  return {0x22, argc, std::uint8_t(n), std::uint8_t(n >> 8)};
}
Buf namex(std::uint16_t ixti, std::uint32_t index) {
  Buf b{0x39};
  add16(b, ixti);
  add32(b, index);
  return b;
}
constexpr std::uint16_t kRel = 0xC000;  // row and column relative

TEST(XlsFormulaDecoder, TokensAndTheirText) {
  struct Case {
    Buf tokens;
    Buf extra;
    std::string text;
  };
  const Case cases[] = {
      {cat({ref(0, 0), ref(0, 1 | kRel, 0x44), Buf{0x03}}), {}, "$A$1+B1"},
      {cat({ref(2, 3, 0x64)}), {}, "$D$3"},
      {cat({ref(0, 0 | kRel), ref(0, 1 | kRel), Buf{0x10, 0x15}}), {}, "(A1,B1)"},
      {cat({area(0, 1, 0, 1), area(0, 1, 2, 3), Buf{0x0F}}), {}, "$A$1:$B$2 $C$1:$D$2"},
      {cat({area(0, 65535, 0, 0), area(4, 9, 0, 255), area(0, 65535, 0, 255), Buf{0x10, 0x10}}),
       {},
       "$A:$A,$5:$10,$A:$IV"},
      {cat({integer(1), Buf{0x16}, integer(2), funcvar(3, 1)}), {}, "IF(1,,2)"},
      {cat({func(19)}), {}, "PI()"},
      {cat({area(0, 4, 0, 0), Buf{0x19, 0x10, 0, 0}}), {}, "SUM($A$1:$A$5)"},
      {cat({integer(1), Buf{0x19, 0x04, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Buf{0x13}}), {}, "-1"},
      {cat({Buf{0x29, 2, 0}, ref(0, 0)}), {}, "$A$1"},
      {cat({Buf{0x26, 0, 0, 0, 0, 5, 0}, ref(0, 0)}), Buf{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "$A$1"},
      {cat({Buf{0x17, 3, 0, 'a', '"', 'b'}}), {}, "\"a\"\"b\""},
      {cat({Buf{0x1C, 0x2B}, Buf{0x1D, 1}, Buf{0x2A, 0, 0, 0, 0}}),
       {},
       "!malformed formula (unused operands)"},
      {cat({Buf{0x1C, 0x2B}}), {}, "#GETTING_DATA"},
      {cat({Buf{0x1C, 0x2C}}), {}, "!unknown error constant"},
      {cat({integer(65535)}), {}, "65535"},
      {cat({num(std::numeric_limits<double>::infinity())}), {}, "!invalid number constant"},
      {Buf{0x20, 0, 0, 0, 0, 0, 0, 0}, Buf{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 1, 0, 0, 'a'},
       "{;\"a\"}"},
      {Buf{0x20, 0, 0, 0, 0, 0, 0, 0},
       cat({Buf{2, 0, 0, 1}, result_number(1), Buf{0}, Buf(8, 0), Buf{1}, result_number(3)}),
       "{1,,3}"},
      {Buf{0x20, 0, 0, 0, 0, 0, 0, 0}, Buf{255, 0, 1}, "!array constant too large"},
      {Buf{0x20, 0, 0, 0, 0, 0, 0, 0}, Buf{0, 0, 0, 0x07}, "!unknown array constant value"},
      {Buf{0x1A}, {}, "!unknown formula token"},
      {Buf{0x2E}, {}, "!unknown formula token"},
      {Buf{0x3E}, {}, "!unknown formula token"},
      {Buf{0x01, 0, 0, 0, 0}, {}, "!nested shared or array formula reference"},
      {Buf{0x02, 0, 0, 0, 0}, {}, "!what-if data tables"},
      {Buf{0x18, 0}, {}, "!natural-language formulas"},
      {Buf{}, {}, "!malformed formula (operand missing)"},
      {cat({integer(1), integer(2)}), {}, "!malformed formula (unused operands)"},
      {Buf{0x03}, {}, "!malformed formula (operand missing)"},
      {cat({func(4)}), {}, "!unknown function argument count"},
      {cat({func(202)}), {}, "!unknown function"},
      {cat({func(27)}), {}, "!malformed formula (argument missing)"},
      {cat({integer(1), funcvar(1, 0x8001)}), {}, "!macro sheet commands"},
      {Buf{0x24, 0, 0}, {}, "!truncated formula"},
      {Buf{0x17, 5, 0, 'a'}, {}, "!truncated formula"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.tokens, c.extra), c.text) << c.text;
}

TEST(XlsFormulaDecoder, SheetsNamesAndExternalCalls) {
  struct Case {
    Buf tokens;
    std::string text;
  };
  const Case cases[] = {
      {ref3d(0, 0, 0), "Sheet1!$A$1"},
      {ref3d(1, 0, kRel), "'My Sheet'!A1"},
      {area3d(2, 0, 1, 0, 1), "Sheet1:Sheet3!$A$1:$B$2"},
      {ref3d(10, 0, kRel), "'Sheet1:My Sheet'!A1"},
      {ref3d(6, 0, kRel), "'2019'!A1"},
      {ref3d(7, 0, kRel), "'R1C1'!A1"},
      {ref3d(8, 0, kRel), "'TRUE'!A1"},
      {ref3d(3, 0, 0), "#REF!"},
      {ref3d(5, 0, 0), "!references to other workbooks (external links)"},
      {ref3d(9, 0, 0), "!reference to a missing workbook link"},
      {ref3d(99, 0, 0), "!reference to a missing sheet link"},
      {Buf{0x23, 1, 0, 0, 0}, "Total"},
      {Buf{0x23, 2, 0, 0, 0}, "!defined names that were skipped"},
      {Buf{0x23, 3, 0, 0, 0}, "!reference to a missing defined name"},
      {Buf{0x23, 0, 0, 0, 0}, "!reference to a missing defined name"},
      {cat({namex(4, 1), ref(0, 0), funcvar(2, 255)}), "IFERROR($A$1)"},
      {cat({namex(4, 2), funcvar(1, 255)}), "MYFUNC()"},
      {cat({ref(0, 0), funcvar(1, 255)}), "!function call through an expression"},
      {cat({funcvar(0, 255)}), "!malformed function call"},
      {namex(5, 1), "!names in other workbooks (external links)"},
      {namex(4, 0), "!invalid name index"},
      {namex(4, 3), "!reference to a missing name"},
      {namex(99, 1), "!reference to a missing name link"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.tokens), c.text) << c.text;
  // Names decode in mode Name even when flagged as skipped.
  EXPECT_EQ(decode(Buf{0x23, 2, 0, 0, 0}, {}, 0, 0, XlsFormulaMode::Name), "Skipped");
}

TEST(XlsFormulaDecoder, RelativeReferencesWrapAroundTheGrid) {
  EXPECT_EQ(decode(ref(0xFFFF, kRel, 0x2C), {}, 0, 0), "A65536");
  EXPECT_EQ(decode(ref(1, kRel, 0x2C), {}, 65535, 0), "A1");
  EXPECT_EQ(decode(ref(0, 255 | kRel, 0x2C), {}, 0, 1), "A1");
  EXPECT_EQ(decode(area(0, 1, kRel, 1 | kRel, 0x2D), {}, 4, 2), "C5:D6");
  // 3-D references move from the base only for names.
  EXPECT_EQ(decode(ref3d(0, 1, kRel), {}, 4, 2), "Sheet1!A2");
  EXPECT_EQ(decode(ref3d(0, 1, kRel), {}, 0, 0, XlsFormulaMode::Name), "Sheet1!A2");
}

TEST(XlsFormulaDecoder, LimitsOnLengthAndDepth) {
  Buf exact = integer(7);
  while (exact.size() + 4 <= 16384) add_bytes(exact, Buf{0x19, 0x40, 0, 0});  // spacing
  while (exact.size() < 16384) exact.push_back(0x15);
  EXPECT_EQ(decode(exact), "(7)");
  exact.push_back(0x15);
  EXPECT_EQ(decode(exact), "!formula too long");

  Buf nested = integer(1);
  for (int i = 0; i < 255; ++i) nested.push_back(0x15);
  EXPECT_EQ(decode(nested).size(), 1 + 2 * 255u);
  nested.push_back(0x15);
  EXPECT_EQ(decode(nested), "!formula nested too deeply");
}

TEST(XlsFormulaDecoder, FunctionTableIsComplete) {
  int count = 0;
  for (std::uint16_t n = 0; n < 400; ++n)
    if (xls_lookup_function(n)) ++count;
  EXPECT_EQ(count, 372);
  EXPECT_EQ(xls_lookup_function(379)->name, "RTD");
  EXPECT_EQ(xls_lookup_function(19)->argc, 0);
  EXPECT_FALSE(xls_lookup_function(255));
}

TEST(XlsFormulaDecoder, FailedNameFlags) {
  const XlsFormulaContext c = context();
  const Buf good = integer(1), bad{0x1A}, none;
  const XlsNameFormula names[] = {{good, {}}, {bad, {}}, {none, {}}};
  EXPECT_EQ(xls_failed_name_flags(names, c), (std::vector<bool>{false, true, false}));
}

TEST(XlsFormulaText, Numbers) {
  struct Case {
    double x;
    const char* text;
  };
  const Case cases[] = {{0.1 + 0.2, "0.3"},
                        {1.0 / 3, "0.333333333333333"},
                        {2.0 / 3, "0.666666666666667"},
                        {1e-9, "0.000000001"},
                        {1.5e-7, "0.00000015"},
                        {1e15, "1E+15"},
                        {5e-10, "5E-10"},
                        {-0.0, "0"},
                        {100, "100"},
                        {-2.5, "-2.5"},
                        {1234.5678, "1234.5678"},
                        {1e100, "1E+100"},
                        {-1.5e300, "-1.5E+300"},
                        {123456789012345, "123456789012345"},
                        {999999999999999.9, "1E+15"},
                        {std::numeric_limits<double>::quiet_NaN(), "0"}};
  for (const Case& c : cases) {
    std::string out;
    xls_number_text(out, c.x);
    EXPECT_EQ(out, c.text);
  }
  EXPECT_EQ(xls_trim_number_text("-0.000"), "0");
  EXPECT_EQ(xls_trim_number_text("1200"), "1200");
  EXPECT_EQ(xls_trim_number_text("12.50"), "12.5");
}

TEST(XlsFormulaText, NamesSplitAtTheLastBangOutsideBrackets) {
  XlsFormulaContext c = context();
  c.supbooks[1].extern_names = {"My Sheet!Total", "Sales[Q1!x]", "A!B!C"};
  const char* expected[] = {"'My Sheet'!Total", "Sales[Q1!x]", "'A!B'!C"};
  for (std::uint32_t i = 0; i < 3; ++i) {
    auto e = xls_decode_formula(namex(4, i + 1), {}, 0, 0, XlsFormulaMode::Cell, c);
    ASSERT_TRUE(e);
    EXPECT_EQ(xls_formula_text(*e), expected[i]);
  }
}

}  // namespace
}  // namespace vexil::xls
