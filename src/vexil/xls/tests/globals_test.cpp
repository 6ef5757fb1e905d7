#include "vexil/xls/globals.h"

#include <gtest/gtest.h>

#include "vexil/xls/tests/biff_builder.h"

namespace vexil::xls {
namespace {

using namespace testing;

XlsResult<XlsWorkbook> read(const Buf& stream, XlsWarnings* warnings = nullptr) {
  XlsReadLimits limits;
  if (warnings) return xls_read_workbook(stream, std::nullopt, limits, *warnings);
  return xls_read_workbook(stream, std::nullopt, limits);
}

bool has_warning(const std::vector<XlsWarning>& list, XlsWarningKind kind) {
  for (const XlsWarning& w : list)
    if (w.kind == kind) return true;
  return false;
}

// A NAME record: built-in code or name text, the scope (1-based sheet, 0 workbook), tokens.
Buf name_record(const std::string& name, bool builtin, std::uint16_t itab, const Buf& tokens,
                std::uint16_t options = 0) {
  Buf b;
  add16(b, options | (builtin ? 0x20 : 0));
  b.push_back(0);
  b.push_back(std::uint8_t(name.size()));
  add16(b, std::uint32_t(tokens.size()));
  add16(b, 0);
  add16(b, itab);
  add32(b, 0);
  b.push_back(0);
  b.insert(b.end(), name.begin(), name.end());
  add_bytes(b, tokens);
  return rec(0x0018, b);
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

// SUPBOOK (own workbook) and EXTERNSHEET entries for each sheet index given.
Buf links(std::initializer_list<std::uint16_t> sheets) {
  Buf sup;
  add16(sup, 2);
  add16(sup, 0x0401);
  Buf ext;
  add16(ext, std::uint32_t(sheets.size()));
  for (std::uint16_t s : sheets) {
    add16(ext, 0);
    add16(ext, s);
    add16(ext, s);
  }
  return cat({rec(0x01AE, sup), rec(0x0017, ext)});
}

TEST(XlsGlobals, BoundSheetChecks) {
  // Two BOUNDSHEETs at one offset (both patched to 0 here, as the builder leaves none).
  Buf stream = cat({bof(0x0600, 0x0005), boundsheet("A"), boundsheet("B"), eof()});
  EXPECT_EQ(format_xls_error(read(stream).error()),
            "not a readable 97-2003 binary workbook: two sheets point at the same substream");

  XlsWarnings warnings;
  auto chart_only = read(workbook({}, {{"Chart", number(0, 0, 1), 2, 0x0020}}), &warnings);
  EXPECT_EQ(format_xls_error(chart_only.error()),
            "not a readable 97-2003 binary workbook: the workbook has no worksheets");
  EXPECT_TRUE(has_warning(warnings.list(), XlsWarningKind::ChartSheetsSkipped));

  Buf far = cat({bof(0x0600, 0x0005)});
  Buf bs;
  add32(bs, 100000);
  bs.push_back(0);
  bs.push_back(0);
  add_str8(bs, "Far");
  add_bytes(far, rec(0x0085, bs));
  add_bytes(far, eof());
  EXPECT_EQ(format_xls_error(read(far).error()),
            "not a readable 97-2003 binary workbook: sheet 'Far' points outside the Workbook "
            "stream");
}

TEST(XlsGlobals, ShortNumberFormatKeepsWhatIsThere) {
  Buf fmt;
  add16(fmt, 200);
  add16(fmt, 10);
  fmt.push_back(0);
  for (char ch : std::string("0.00%x")) fmt.push_back(std::uint8_t(ch));
  Buf xf;
  add16(xf, 0);
  add16(xf, 200);
  add16(xf, 1);
  xf.push_back(0x20);
  xf.resize(20, 0);
  auto wb = read(
      workbook(cat({rec(0x041E, fmt), default_formats(), rec(0x00E0, xf)}), {{"S", {}}}, false));
  ASSERT_TRUE(wb);
  EXPECT_TRUE(has_warning(wb->warnings, XlsWarningKind::ShortNumberFormats));
  ASSERT_EQ(wb->cell_styles.size(), 18u);
  EXPECT_EQ(wb->cell_styles[17].number_format, "0.00%x");
}

TEST(XlsGlobals, BuiltInNamesGoToTheirSheets) {
  const Buf print_area = area3d(0, 0, 9, 0, 3);
  const Buf filter_a = area3d(0, 0, 9, 0, 2);
  const Buf filter_b = area3d(1, 0, 9, 0, 2);
  Buf globals = cat({links({0, 1}), name_record(std::string(1, '\x06'), true, 1, print_area),
                     name_record(std::string(1, '\x0D'), true, 1, filter_a),
                     name_record(std::string(1, '\x0D'), true, 2, filter_b),
                     name_record(std::string(1, '\x0D'), true, 3, filter_b),
                     name_record("Visible", false, 0, print_area),
                     name_record("Macro", false, 0, print_area, 0x0002),
                     name_record("Broken", false, 0, Buf{0x1A})});
  auto wb = read(workbook(
      globals, {{"Sheet1", rec(0x009D, {})}, {"My Sheet", rec(0x009D, {})}, {"No filter", {}}}));
  ASSERT_TRUE(wb) << format_xls_error(wb.error());
  EXPECT_EQ(*wb->sheets[0].print_area, "Sheet1!$A$1:$D$10");
  EXPECT_EQ(wb->sheets[0].autofilter, (XlsCellRange{0, 0, 9, 2}));
  EXPECT_EQ(wb->sheets[1].autofilter, (XlsCellRange{0, 0, 9, 2}));  // 'My Sheet'!$A$1:$C$10
  EXPECT_FALSE(wb->sheets[2].autofilter);
  ASSERT_EQ(wb->defined_names.size(), 1u);
  EXPECT_EQ(wb->defined_names[0].name, "Visible");
  EXPECT_TRUE(has_warning(wb->warnings, XlsWarningKind::MacroNamesSkipped));
  EXPECT_TRUE(has_warning(wb->warnings, XlsWarningKind::NamesSkipped));
}

TEST(XlsGlobals, SharedFormulasExpandUpToTheCap) {
  // One SHRFMLA (=A1 relative) and exactly 262,144 cells pointing at it, over 4,096 rows.
  const Buf exp{0x01, 0, 0, 1, 0};  // anchor B1
  Buf shrfmla(8, 0);
  const Buf tokens{0x2C, 0, 0, 0xFF, 0xC0};  // PtgRefN: same row, one column left
  add16(shrfmla, std::uint32_t(tokens.size()));
  add_bytes(shrfmla, tokens);
  Buf records = cat({formula(0, 1, result_number(0), exp), rec(0x04BC, shrfmla)});
  std::uint32_t cells = 1;
  for (std::uint32_t row = 0; cells < kMaxSharedExpansions; ++row) {
    for (std::uint16_t col = row == 0 ? 2 : 1; col < 256 && cells < kMaxSharedExpansions; ++col) {
      add_bytes(records, formula(std::uint16_t(row), col, result_number(0), exp));
      ++cells;
    }
  }
  XlsReadLimits limits;
  auto wb = xls_read_workbook(workbook({}, {{"S", records}}), std::nullopt, limits);
  ASSERT_TRUE(wb);
  const XlsSheet& s = wb->sheets[0];
  ASSERT_EQ(s.cells.size(), std::size_t(kMaxSharedExpansions));
  std::size_t with_formula = 0;
  for (const XlsCell& c : s.cells) with_formula += c.formula.has_value();
  EXPECT_EQ(with_formula, std::size_t(kMaxSharedExpansions));
  EXPECT_EQ(*xls_find_cell(s, 0, 1)->formula, "A1");
  EXPECT_EQ(*xls_find_cell(s, 3, 200)->formula, "GR4");
  EXPECT_TRUE(has_warning(wb->warnings, XlsWarningKind::FormulasNotTaken));
  EXPECT_EQ(wb->warnings.back().text,
            "more shared formulas than the expansion cap; some formulas kept their values");
}

TEST(XlsGlobals, ArrayFormulasAndMissingSharedFormulas) {
  const Buf exp{0x01, 0, 0, 0, 0};
  Buf array;
  add16(array, 0);
  add16(array, 1);
  array.push_back(0);
  array.push_back(0);
  array.resize(12, 0);
  const Buf tokens{0x1E, 5, 0};
  add16(array, std::uint32_t(tokens.size()));
  add_bytes(array, tokens);
  const Buf missing{0x01, 9, 0, 9, 0};
  auto wb = read(workbook({}, {{"S", cat({formula(0, 0, result_number(5), exp), rec(0x0221, array),
                                          formula(1, 0, result_number(5), exp),
                                          formula(1, 1, result_number(5), exp, {}, 16),
                                          formula(4, 4, result_number(7), missing)})}}));
  ASSERT_TRUE(wb);
  const XlsSheet& s = wb->sheets[0];
  const XlsCell* anchor = xls_find_cell(s, 0, 0);
  ASSERT_TRUE(anchor && anchor->formula);
  EXPECT_EQ(*anchor->formula, "5");
  EXPECT_EQ(xls_cell_array_range(s, *anchor), (XlsCellRange{0, 0, 1, 0}));
  EXPECT_EQ(xls_find_cell(s, 1, 0), nullptr);                     // inside the array: removed
  EXPECT_EQ(std::get<double>(xls_find_cell(s, 1, 1)->value), 5);  // outside it
  EXPECT_EQ(std::get<double>(xls_find_cell(s, 4, 4)->value), 7);
  EXPECT_EQ(wb->warnings.back().text, "a shared formula that is missing from the file");
}

TEST(XlsGlobals, ActiveSheetAndCalcSettingsComeFromTheRightPlaces) {
  Buf window(18, 0);
  window[10] = 2;
  Buf window2(18, 0);
  Buf mode;
  add16(mode, 0);
  auto wb = read(workbook(cat({rec(0x003D, window), rec(0x003D, window2)}),
                          {{"Chart", {}, 2}, {"A", rec(0x000D, mode)}, {"B", {}}}));
  ASSERT_TRUE(wb);
  EXPECT_EQ(wb->active_sheet, 1u);  // tab 2 is the second sheet read
  EXPECT_EQ(wb->calc.calc_mode, XlsCalcSettings::CalcMode::Manual);
}

}  // namespace
}  // namespace vexil::xls
