#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vexil/xlsx/tests/xlsb_writer.h"
#include "vexil/xlsx/xlsb/formula/decoder.h"
#include "vexil/xlsx/xlsb/formula/functions.h"
#include "vexil/xlsx/xlsb/formula/references.h"
#include "vexil/xlsx/xlsb/number_text.h"

namespace vexil::xlsx {
namespace {

using testing::Bytes;

// Token builders.
Bytes ref(std::uint32_t row, std::uint32_t col, bool row_rel = true, bool col_rel = true) {
  return Bytes().u8(0x24).u32(row).u16(col | (col_rel ? 0x4000 : 0) | (row_rel ? 0x8000 : 0));
}
Bytes area(std::uint32_t r1, std::uint32_t r2, std::uint16_t c1, std::uint16_t c2) {
  return Bytes().u8(0x25).u32(r1).u32(r2).u16(c1 | 0xC000).u16(c2 | 0xC000);
}
Bytes op(std::uint8_t id) { return Bytes().u8(id); }
Bytes num(double v) { return Bytes().u8(0x1F).f64(v); }
Bytes str(std::string_view s) {
  const std::u16string w = Bytes::widen(s);
  return Bytes().u8(0x17).u16(static_cast<std::uint32_t>(w.size())).units(w);
}
Bytes funcvar(std::uint8_t argc, std::uint16_t number) {
  return Bytes().u8(0x22).u8(argc).u16(number);
}
Bytes func(std::uint16_t number) { return Bytes().u8(0x21).u16(number); }
Bytes space(std::uint8_t type, std::uint8_t count) {
  return Bytes().u8(0x19).u8(0x40).u8(type).u8(count);
}
Bytes name(std::uint32_t index) { return Bytes().u8(0x23).u32(index); }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.raw(p);
  return out;
}

XlsbFormulaContext base_context() {
  XlsbFormulaContext c;
  c.sheets = {std::string("Sheet1"), std::string("It's"), std::nullopt, std::string("My Sheet")};
  c.supporting_links = {{XlsbSupportingLink::Kind::Self, 0},
                        {XlsbSupportingLink::Kind::External, 0},
                        {XlsbSupportingLink::Kind::Addin, 0}};
  c.sheet_links = {{0, 0, 0}, {0, -1, -1}, {0, 1, 1}, {0, 0, 3}, {1, 0, 0},
                   {1, 0, 1}, {0, 2, 2},   {2, 0, 0}, {0, 0, 9}};
  XlsbExternalBook book;
  book.readable = true;
  book.sheet_names = {"2024", "Data_1.x"};
  book.names = {{false, 0, "Rate"}, {true, 1, "Local"}};
  c.external_books.push_back(book);
  c.names = {{"Rate", std::nullopt, true, false},
             {"Tax", 1, true, false},
             {"Pending", std::nullopt, false, false},
             {"_xlpm.x", std::nullopt, false, false},
             {"_xlfn.FUTURE", std::nullopt, false, true}};
  c.tables[7] = XlsbTableInfo{std::string("Sales"), {"Region", "Qty#", "Amount"}};
  c.tables[8] = XlsbTableInfo{std::nullopt, {}};
  return c;
}

std::string decode(const Bytes& tokens, const Bytes& extra = {}, XlsbFormulaOrigin origin = {},
                   std::vector<std::uint32_t>* used = nullptr) {
  static const XlsbFormulaContext context = base_context();
  std::vector<std::uint32_t> mine;
  auto r = xlsb_decode_formula(tokens.b, extra.b, context, origin, used ? *used : mine);
  if (!r) return "!" + std::string(r.error());
  return xlsb_expr_to_text(*r);
}

TEST(XlsbFormula, OperatorsAndParentheses) {
  struct Case {
    Bytes tokens;
    std::string text;
  };
  const Case cases[] = {
      {cat({ref(0, 0), ref(0, 1), op(0x10), funcvar(1, 4)}), "SUM((A1,B1))"},
      {cat({ref(0, 0), ref(0, 1), op(0x10)}), "A1,B1"},
      {cat({ref(0, 0), ref(0, 1), op(0x03), op(0x13)}), "-(A1+B1)"},
      {cat({ref(0, 0), ref(0, 1), ref(0, 2), op(0x03), op(0x04)}), "A1-(B1+C1)"},
      {cat({ref(0, 0), ref(0, 1), op(0x04), ref(0, 2), op(0x03)}), "A1-B1+C1"},
      {cat({ref(0, 0), ref(0, 1), op(0x03), ref(0, 2), op(0x05)}), "(A1+B1)*C1"},
      {cat({ref(0, 0), ref(0, 1), op(0x03), op(0x15), ref(0, 2), op(0x05)}), "(A1+B1)*C1"},
      {cat({ref(0, 0), op(0x13), num(2), op(0x07)}), "-A1^2"},
      {cat({ref(0, 0), op(0x14)}), "A1%"},
      {cat({str("a"), str("b"), str("c"), op(0x08), op(0x08)}), "\"a\"&\"b\"&\"c\""},
      {cat({str("a\"b")}), "\"a\"\"b\""},
      {cat({ref(0, 0), space(4, 1), funcvar(1, 4)}), "SUM(A1 )"},
      {cat({space(6, 2), ref(0, 0)}), "A1"},
      {cat({ref(0, 0), ref(0, 1), space(0, 1), op(0x03)}), "A1 +B1"},
      {cat({ref(0, 0), space(0, 1), ref(0, 1), op(0x03)}), "A1+ B1"},
      {cat({ref(0, 0), space(1, 1), op(0x14)}), "A1\n%"},
      {cat({ref(0, 1), ref(0, 0), space(2, 1), space(4, 1), op(0x15), op(0x03)}), "B1+ (A1 )"},
      {cat({ref(0, 0), Bytes().u8(0x19).u8(0x10).u16(0)}), "SUM(A1)"},
      {cat({ref(0, 0), Bytes().u8(0x19).u8(0x04).u16(2).u16(0).u16(0).u16(0)}), "A1"},
      {cat({num(1), Bytes().u8(0x16), num(2), funcvar(3, 4)}), "SUM(1,,2)"},
      {cat({num(2.5), func(27) /* ROUND/2 needs two */}), "!malformed formula (argument missing)"},
      {cat({num(2.5), num(0), func(27)}), "ROUND(2.5,0)"},
      {cat({Bytes().u8(0x1E).u16(0xFFFF)}), "65535"},
      {cat({Bytes().u8(0x1D).u8(1), Bytes().u8(0x1C).u8(0x2A), op(0x0B)}), "TRUE=#N/A"},
      {Bytes(), "!malformed formula (operand missing)"},
      {cat({num(1), num(2)}), "!malformed formula (unused operands)"},
      {op(0x03), "!malformed formula (operand missing)"},
      {func(4), "!unknown function argument count"},
      {func(255), "!unknown function"},
      {func(485), "!unknown function"},
      {funcvar(0, 0x8001), "!macro sheet commands"},
      {Bytes().u8(0x01).u32(0), "!the shared or array formula form"},
      {Bytes().u8(0x02).u32(0), "!what-if data tables"},
      {Bytes().u8(0x1A), "!unknown formula token"},
      {Bytes().u8(0x1F).u32(0), "!truncated formula"},
      {space(7, 1), "!unknown spacing in a formula"},
      {Bytes().u8(0x1C).u8(0x2C), "!unknown error constant"},
      {num(std::numeric_limits<double>::infinity()), "!invalid number constant"},
      {Bytes().u8(0x17).u16(1).u16(0xDC00), "!invalid text constant"},
      {Bytes().u8(0x18).u8(0x1A).raw(std::vector<std::uint8_t>(12, 0)), "!unknown formula token"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.tokens), c.text);
}

TEST(XlsbFormula, LimitsOfOneFormula) {
  Bytes minus255 = num(1), minus256 = num(1);
  for (int i = 0; i < 255; ++i) minus255.raw(op(0x13));
  for (int i = 0; i < 256; ++i) minus256.raw(op(0x13));
  EXPECT_EQ(decode(minus255), std::string(255, '-') + "1");
  EXPECT_EQ(decode(minus256), "!formula nested too deeply");

  EXPECT_EQ(decode(str(std::string(255, 'x'))), "\"" + std::string(255, 'x') + "\"");
  EXPECT_EQ(decode(Bytes().u8(0x17).u16(256).units(std::u16string(256, u'x'))),
            "!text constant too long");

  // Exactly 16,384 token bytes: a number, 4,093 volatile attributes and three memory tokens.
  Bytes longest = Bytes().u8(0x1E).u16(1);
  for (int i = 0; i < 4093; ++i) longest.raw(Bytes().u8(0x19).u8(0x01).u16(0));
  for (int i = 0; i < 3; ++i) longest.raw(Bytes().u8(0x29).u16(0));
  ASSERT_EQ(longest.size(), 16'384u);
  EXPECT_EQ(decode(longest), "1");
  Bytes too_long = longest;
  too_long.u8(0);
  EXPECT_EQ(decode(too_long), "!formula too long");

  auto array = [](std::uint32_t rows, std::uint32_t cols) {
    Bytes extra = Bytes().u32(rows).u32(cols);
    for (std::uint64_t i = 0; i < std::uint64_t{rows} * cols; ++i) extra.u8(0x02).u8(1);
    return extra;
  };
  const Bytes arr = Bytes().u8(0x40).raw(std::vector<std::uint8_t>(14, 0));
  EXPECT_EQ(decode(arr, array(256, 256)).substr(0, 11), "{TRUE,TRUE,");
  Bytes two_extra = array(256, 256);
  two_extra.raw(array(1, 1));
  EXPECT_EQ(decode(cat({arr, arr, op(0x03)}), two_extra), "!array constants too large");
  EXPECT_EQ(decode(arr, Bytes().u32(0).u32(5)), "!empty array constant");
  EXPECT_EQ(decode(arr, Bytes().u32(0x10000).u32(0x10000)), "!array constants too large");
  const Bytes mixed = Bytes()
                          .u32(2)
                          .u32(2)
                          .u8(0x00)
                          .f64(1)
                          .u8(0x01)
                          .u16(1)
                          .u16('x')
                          .u8(0x02)
                          .u8(1)
                          .u8(0x04)
                          .u8(0x2A)
                          .raw({0, 0, 0});
  EXPECT_EQ(decode(arr, mixed), "{1,\"x\";TRUE,#N/A}");
  EXPECT_EQ(decode(arr, Bytes().u32(1).u32(1).u8(0x03)), "!unknown array constant value");
  EXPECT_EQ(decode(arr, Bytes().u32(1).u32(1).u8(0x00).u32(0)), "!truncated formula");
}

TEST(XlsbFormula, CallsByName) {
  // Name 5 is the future function; name 1 (Rate) stands in for a named function.
  const Bytes py_name = Bytes().u8(0x23).u32(1);
  EXPECT_EQ(decode(cat({name(5), num(1), funcvar(2, 255)})), "_xlfn.FUTURE(1)");
  EXPECT_EQ(decode(cat({num(1), num(2), funcvar(2, 255)})), "!function call through an expression");
  EXPECT_EQ(decode(funcvar(0, 255)), "!malformed function call");
  EXPECT_EQ(decode(cat({space(0, 1), name(5), num(1), funcvar(2, 255)})), "_xlfn.FUTURE( 1)");
  EXPECT_EQ(xlsb_future_function_name("_xlfn.NETWORKDAYS.INTL"), "NETWORKDAYS.INTL");
  EXPECT_EQ(xlsb_future_function_name("_XLFN.workday.intl"), "workday.intl");
  EXPECT_EQ(xlsb_future_function_name("_xlfn.XLOOKUP"), "_xlfn.XLOOKUP");
  EXPECT_EQ(xlsb_future_function_name("_xlfn."), "_xlfn.");
  (void)py_name;
}

TEST(XlsbFormula, PythonCallsKeepTheirCode) {
  XlsbFormulaContext c = base_context();
  c.names.push_back({"_xlfn._xlws.PY", std::nullopt, false, true});
  const std::uint32_t py = static_cast<std::uint32_t>(c.names.size());
  std::vector<std::uint32_t> used;
  auto text =
      xlsb_decode_formula(cat({name(py), str("x=1"), num(0), funcvar(3, 255)}).b, {}, c, {}, used);
  ASSERT_TRUE(text);
  EXPECT_EQ(xlsb_expr_to_text(*text), "_xlfn._xlws.PY(\"x=1\",0)");
  auto refd =
      xlsb_decode_formula(cat({name(py), ref(0, 0), num(0), funcvar(3, 255)}).b, {}, c, {}, used);
  ASSERT_FALSE(refd);
  EXPECT_EQ(refd.error(), "Python code stored outside the cell");
}

TEST(XlsbFormula, FunctionTable) {
  EXPECT_EQ(xlsb_builtin_function_count(), 477u);
  for (std::uint16_t n : {202, 203, 217, 218, 249, 250, 255, 333, 485})
    EXPECT_FALSE(xlsb_builtin_function(n)) << n;
  const auto sum = xlsb_builtin_function(4);
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->name, "SUM");
  EXPECT_EQ(sum->fixed_args, 255);
  EXPECT_EQ(xlsb_builtin_function(27)->fixed_args, 2);
  EXPECT_EQ(xlsb_builtin_function(484)->name, "AVERAGEIFS");
  EXPECT_EQ(xlsb_builtin_function(0)->name, "COUNT");
  EXPECT_EQ(decode(cat({num(1), num(2), num(3), funcvar(3, 4)})), "SUM(1,2,3)");
}

Bytes ref3d(std::uint16_t link, std::uint32_t row, std::uint16_t col) {
  return Bytes().u8(0x3A).u16(link).u32(row).u16(col);
}
Bytes list(std::uint16_t flags, std::uint32_t table, std::uint16_t c1, std::uint16_t c2,
           std::uint16_t link = 0) {
  return Bytes().u8(0x18).u8(0x19).u16(link).u16(flags).u32(table).u16(c1).u16(c2);
}

TEST(XlsbFormula, References) {
  const XlsbFormulaOrigin shared{1, 10, 3};
  const XlsbFormulaOrigin named{2, 0, 0};
  struct Case {
    Bytes tokens;
    XlsbFormulaOrigin origin;
    std::string text;
  };
  const Case cases[] = {
      {ref(1'048'575, 0x3FFF, false, false), {}, "$XFD$1048576"},
      {ref(1'048'576, 0), {}, "!reference outside the grid"},
      {Bytes().u8(0x2C).u32(0xFFFFFFFF).u16(0xC001), shared, "E10"},
      {Bytes().u8(0x2C).u32(0).u16(0xC000), {}, "!relative references in a cell formula"},
      {Bytes().u8(0x2C).u32(0xFFFFFFFF).u16(0xC001), named, "B1048576"},
      {area(0, 1'048'575, 2, 3), {}, "C:D"},
      {area(4, 9, 0, 16'383), {}, "5:10"},
      {area(0, 1'048'575, 0, 16'383), {}, "A:XFD"},
      {area(3, 1, 2, 0), {}, "C4:A2"},
      {Bytes().u8(0x25).u32(0).u32(4).u16(0).u16(0), {}, "$A$1:$A$5"},
      {ref3d(0, 0, 0), {}, "Sheet1!$A$1"},
      {ref3d(1, 0, 0), {}, "#REF!"},
      {ref3d(2, 4, 0xC001), {}, "'It''s'!B5"},
      {ref3d(3, 0, 0xC000), {}, "'Sheet1:My Sheet'!A1"},
      {ref3d(4, 0, 0xC000), {}, "'[1]2024'!A1"},
      {ref3d(5, 0, 0xC000), {}, "'[1]2024:Data_1.x'!A1"},
      {ref3d(6, 0, 0xC000), {}, "!references to sheets with no cells"},
      {ref3d(7, 0, 0xC000), {}, "!references through add-in or same-sheet links"},
      {ref3d(8, 0, 0xC000), {}, "!reference to a missing sheet"},
      {ref3d(9, 0, 0xC000), {}, "!reference to a missing sheet link"},
      {Bytes().u8(0x3C).u16(2).u32(0).u16(0), {}, "'It''s'!#REF!"},
      {name(1), {}, "Rate"},
      {name(3), {}, "!defined names whose formula could not be read"},
      {name(3), named, "Pending"},
      {name(4), {}, "_xlpm.x"},
      {name(0), {}, "!reference to a missing defined name"},
      {Bytes().u8(0x39).u16(0).u32(2), {}, "'It''s'!Tax"},
      {Bytes().u8(0x39).u16(0).u32(1), {}, "!names in other workbooks or on other sheets"},
      {Bytes().u8(0x39).u16(4).u32(1), {}, "'[1]2024'!Rate"},
      {Bytes().u8(0x39).u16(4).u32(3), {}, "!reference to a missing name in another workbook"},
      {list(0x04 | 1, 7, 2, 2), {}, "Sales[[#All],[Amount]]"},
      {list(0x18 | 2, 7, 0, 2), {}, "Sales[[#Headers],[#Data],[Region]:[Amount]]"},
      {list(0x40 | 0x80 | 1, 7, 2, 2), {}, "Sales[ [#This Row],[Amount] ]"},
      {list(0x10 | 0x100 | 1, 7, 1, 1), {}, "Sales[[#Data], [Qty'#]]"},
      {list(1, 7, 2, 2), {}, "Sales[Amount]"},
      {list(0x04, 7, 0, 0), {}, "Sales[#All]"},
      {list(0, 7, 0, 0), {}, "Sales[]"},
      {list(0x0C, 7, 0, 0), {}, "!unknown structured reference rows"},
      {list(3, 7, 0, 0), {}, "!invalid structured reference columns"},
      {list(2, 7, 2, 1), {}, "!invalid structured reference columns"},
      {list(1, 7, 3, 3), {}, "!structured reference to a missing table column"},
      {list(0x1000, 7, 0, 0),
       {},
       "!structured references to deleted tables or to tables in other workbooks"},
      {list(1, 8, 0, 0), {}, "!structured references to tables the reader could not read"},
      {list(1, 9, 0, 0), {}, "!structured references to tables the reader could not read"},
      {list(1, 7, 0, 0, 4), {}, "!references to other workbooks (external links)"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.tokens, {}, c.origin), c.text);

  std::vector<std::uint32_t> used;
  decode(cat({name(1), name(3), op(0x03), name(1), op(0x03)}), {}, named, &used);
  EXPECT_EQ(used, (std::vector<std::uint32_t>{0, 2, 0}));
}

TEST(XlsbText, ExpressionNumbers) {
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {-2.5, "-2.5"},
      {123.456, "123.456"},
      {65535, "65535"},
      {1e20, "100000000000000000000"},
      {1e21, "1E+21"},
      {0.00001, "0.00001"},
      {1.5e-19, "1.5E-19"},
      {1e-25, "1E-25"},
      {-2.25e30, "-2.25E+30"},
      {1.2345678901234567e19, "12345678901234600000"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {-std::numeric_limits<double>::max(), "-1.7976931348623157E+308"},
      {-0.0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(xlsb_expr_number_text(x), text) << x;
}

TEST(XlsbText, FilterNumbersAndIntegers) {
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.10000000000000001"},
      {0.001, "1E-3"},
      {1e16, "1E+16"},
      {0.5, "0.5"},
      {1500, "1500"},
      {-2.25, "-2.25"},
      {0.01, "0.01"},
      {1e15, "1000000000000000"},
      {0, "0"},
      {1.5e-7, "1.4999999999999999E-7"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(xlsb_filter_number_text(x), text) << x;
  EXPECT_EQ(xlsb_decimal_text(0), "0");
  EXPECT_EQ(xlsb_decimal_text(18446744073709551615ULL), "18446744073709551615");
}

TEST(XlsbText, PrintingNodes) {
  XlsbRefTarget rows;
  rows.kind = XlsbRefTarget::Kind::Rows;
  rows.row1 = 0;
  rows.row2 = 4;
  XlsbRefTarget cols;
  cols.kind = XlsbRefTarget::Kind::Columns;
  cols.col2 = 2;
  cols.col1_abs = cols.col2_abs = true;
  XlsbRefTarget cell;
  XlsbSheetPrefix range{XlsbSheetPrefix::Kind::SheetRange, 0, "Jan", std::string("Mar 2")};
  XlsbSheetPrefix range2{XlsbSheetPrefix::Kind::SheetRange, 0, "Jan", std::string("Mar")};
  XlsbSheetPrefix ext{XlsbSheetPrefix::Kind::External, 1, "Data_1.x", std::nullopt};
  XlsbRefTarget referr;
  referr.kind = XlsbRefTarget::Kind::RefError;
  XlsbSheetPrefix sheet{XlsbSheetPrefix::Kind::Sheet, 0, "Sheet1", std::nullopt};
  const std::pair<XlsbExpr, const char*> cases[] = {
      {XlsbExpr::ref_of({}, rows), "1:5"},
      {XlsbExpr::ref_of({}, cols), "$A:$C"},
      {XlsbExpr::ref_of(range, cell), "'Jan:Mar 2'!A1"},
      {XlsbExpr::ref_of(range2, cell), "Jan:Mar!A1"},
      {XlsbExpr::ref_of(ext, cell), "[1]Data_1.x!A1"},
      {XlsbExpr::ref_of(sheet, referr), "Sheet1!#REF!"},
      {XlsbExpr::named(XlsbExpr::Kind::Name, "My Sheet!Total"), "'My Sheet'!Total"},
      {XlsbExpr::named(XlsbExpr::Kind::Name, "Total"), "Total"},
      {XlsbExpr::named(XlsbExpr::Kind::Name, "[a!b]x"), "[a!b]x"},
      {XlsbExpr::call("My Sheet!F", {}), "'My Sheet'!F()"},
  };
  for (const auto& [node, text] : cases) EXPECT_EQ(xlsb_expr_to_text(node), text);
  EXPECT_EQ(xlsb_external_sheet_text(2, "Price list", std::nullopt), "'[2]Price list'");
  EXPECT_EQ(xlsb_external_sheet_text(2,
                                     "\xC3\x9C"
                                     "bersicht",
                                     std::nullopt),
            "[2]\xC3\x9C"
            "bersicht");
  EXPECT_EQ(xlsb_external_sheet_text(1, "It's", std::string("B")), "'[1]It''s:B'");
  const auto split = xlsb_split_sheet_name("[a'!]b!c]s!n");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->first, "[a'!]b!c]s");
  EXPECT_EQ(split->second, "n");
}

}  // namespace
}  // namespace vexil::xlsx
