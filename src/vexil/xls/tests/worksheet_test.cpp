#include "vexil/xls/worksheet.h"

#include <gtest/gtest.h>

#include <cmath>

#include "vexil/xls/globals.h"
#include "vexil/xls/tests/biff_builder.h"

namespace vexil::xls {
namespace {

using namespace testing;

XlsWorkbook read_ok(const Buf& stream, XlsReadLimits limits = {}) {
  auto wb = xls_read_workbook(stream, std::nullopt, limits);
  EXPECT_TRUE(wb) << (wb ? "" : format_xls_error(wb.error()));
  return wb ? std::move(*wb) : XlsWorkbook{};
}

XlsWorkbook read_sheet(const Buf& records, const Buf& globals = {}) {
  return read_ok(workbook(globals, {{"Sheet1", records}}));
}

bool has_warning(const XlsWorkbook& wb, XlsWarningKind kind) {
  for (const XlsWarning& w : wb.warnings)
    if (w.kind == kind) return true;
  return false;
}

Buf rk(std::uint16_t row, std::uint16_t col, std::uint32_t word) {
  Buf b = cell_header(row, col, 15);
  add32(b, word);
  return rec(0x027E, b);
}

TEST(XlsCells, RkNumbers) {
  struct Case {
    std::uint32_t word;
    double value;
  };
  const Case cases[] = {
      {0x192, 100}, {0x193, 1}, {0xFFFFFFFE, -1}, {0x3FF00000, 1.0}, {0x3FF00001, 0.01}};
  Buf records;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    add_bytes(records, rk(std::uint16_t(i), 0, cases[i].word));
  XlsWorkbook wb = read_sheet(records);
  ASSERT_EQ(wb.sheets[0].cells.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(std::get<double>(wb.sheets[0].cells[i].value), cases[i].value) << i;
}

TEST(XlsCells, MulrkAndMulblankCountTheirEntries) {
  auto mulrk = [](std::size_t payload) {
    Buf b;
    add16(b, 0);
    add16(b, 0);
    for (std::size_t i = 0; i < payload; ++i) b.push_back(i % 6 < 2 ? 0 : 0x40);
    return rec(0x00BD, b);
  };
  // 20 bytes after the first column: three entries and the last-column field.
  EXPECT_EQ(read_sheet(mulrk(20)).sheets[0].cells.size(), 3u);
  EXPECT_EQ(read_sheet(mulrk(7)).sheets[0].cells.size(), 0u);

  Buf blank;
  add16(blank, 4);
  add16(blank, 254);
  for (int i = 0; i < 4; ++i) add16(blank, 16);  // the filled XF
  add16(blank, 257);
  XlsWorkbook wb = read_sheet(rec(0x00BE, blank));
  ASSERT_EQ(wb.sheets[0].cells.size(), 2u);
  EXPECT_EQ(wb.sheets[0].cells[1].col, 255u);
  EXPECT_EQ(*wb.sheets[0].cells[1].format, 16);
  ASSERT_EQ(wb.warnings.size(), 1u);
  EXPECT_EQ(wb.warnings[0], (XlsWarning{XlsWarningKind::CellsOutsideGrid, 2, {}}));
}

TEST(XlsCells, NumbersBlanksAndReplacement) {
  XlsWorkbook wb = read_sheet(cat({
      number(0, 0, std::nan("")), number(0, 1, -0.0), number(0, 2, 1), number(0, 2, 2),  // replaces
      rec(0x0201, cell_header(1, 0, 15)),  // default style: no cell
      rec(0x0201, cell_header(1, 1, 16)),  // a format of its own: an Empty cell
      number(3, 0, 7), number(2, 0, 6),    // out of order: sorted at the end
  }));
  const auto& cells = wb.sheets[0].cells;
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_EQ(std::get<XlsErrorValue>(cells[0].value), XlsErrorValue::Num);
  EXPECT_FALSE(std::signbit(std::get<double>(cells[1].value)));
  EXPECT_EQ(std::get<double>(cells[2].value), 2);
  EXPECT_EQ(cells[3].row, 1u);
  EXPECT_EQ(cells[3].value.index(), 0u);
  EXPECT_EQ(*cells[3].format, 16);
  EXPECT_EQ(cells[4].row, 2u);
  EXPECT_EQ(cells[5].row, 3u);
}

TEST(XlsCells, FormulaResultsAndStrings) {
  const Buf text_result{0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  const Buf tokens{0x1E, 1, 0};  // =1
  Buf str;
  add_str16(str, "abc");
  XlsWorkbook wb = read_sheet(cat({
      formula(0, 0, text_result, tokens),
      rec(0x0207, str),
      formula(1, 0, text_result, tokens),
      number(5, 5, 1),
      rec(0x0207, str),  // a NUMBER came between: ignored
      formula(2, 0, Buf{3, 0, 0, 0, 0, 0, 0xFF, 0xFF}, tokens),
      formula(3, 0, Buf{1, 0, 1, 0, 0, 0, 0xFF, 0xFF}, tokens),
      formula(4, 0, Buf{2, 0, 0x07, 0, 0, 0, 0xFF, 0xFF}, tokens),
  }));
  const XlsSheet& s = wb.sheets[0];
  EXPECT_EQ(std::get<base::SharedText>(xls_find_cell(s, 0, 0)->value), "abc");
  EXPECT_EQ(*xls_find_cell(s, 0, 0)->formula, "1");
  EXPECT_EQ(xls_find_cell(s, 1, 0)->value.index(), 0u);
  EXPECT_EQ(std::get<base::SharedText>(xls_find_cell(s, 2, 0)->value), "");
  EXPECT_EQ(std::get<bool>(xls_find_cell(s, 3, 0)->value), true);
  EXPECT_EQ(std::get<XlsErrorValue>(xls_find_cell(s, 4, 0)->value), XlsErrorValue::Div0);
}

Buf sst(std::initializer_list<std::string> strings) {
  Buf b;
  add32(b, std::uint32_t(strings.size()));
  add32(b, std::uint32_t(strings.size()));
  for (const std::string& s : strings) add_str16(b, s);
  return rec(0x00FC, b);
}

Buf labelsst(std::uint16_t row, std::uint16_t col, std::uint32_t index) {
  Buf b = cell_header(row, col, 15);
  add32(b, index);
  return rec(0x00FD, b);
}

TEST(XlsCells, SharedStringsAreSharedAndCheckedAgainstTheTable) {
  XlsWorkbook wb =
      read_sheet(cat({labelsst(0, 0, 1), labelsst(1, 0, 1), labelsst(2, 0, 2)}), sst({"a", "bb"}));
  const auto& cells = wb.sheets[0].cells;
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_TRUE(ptr_eq(std::get<base::SharedText>(cells[0].value),
                     std::get<base::SharedText>(cells[1].value)));
  EXPECT_TRUE(has_warning(wb, XlsWarningKind::MissingSharedStrings));
}

TEST(XlsSheetRecords, MergesColumnsRowsAndView) {
  Buf merged;
  add16(merged, 10);  // claims 10, holds 4
  for (auto r : {std::array<int, 4>{0, 1, 0, 2}, {0, 0, 0, 0}, {5, 4, 0, 0}, {0, 1, 250, 300}}) {
    for (int v : r) add16(merged, std::uint32_t(v));
  }
  Buf col;
  add16(col, 250);
  add16(col, 300);
  add16(col, 2560);
  add16(col, 15);
  add16(col, 0x0101 | 0x0002);
  Buf row;
  add16(row, 4);
  add32(row, 0);
  add16(row, 0x8000 | 300);
  add32(row, 0);
  add32(row, (16u << 16) | 0x20 | 0x40);  // XF 16 but no bit 7: no format
  Buf win;
  add16(win, 0x02 | 0x04 | 0x40);
  win.resize(18, 0);
  Buf short_win;
  add16(short_win, 0xFF);
  short_win.resize(8, 0);
  XlsWorkbook wb = read_sheet(cat({rec(0x00E5, merged), rec(0x007D, col), rec(0x0208, row),
                                   rec(0x023E, win), rec(0x023E, short_win)}));
  const XlsSheet& s = wb.sheets[0];
  ASSERT_EQ(s.merged.size(), 1u);
  EXPECT_EQ(s.merged[0], (XlsCellRange{0, 0, 1, 2}));
  ASSERT_EQ(s.columns.size(), 6u);
  EXPECT_EQ(s.columns[0].first, 250u);
  EXPECT_TRUE(s.columns[0].second.hidden);
  EXPECT_TRUE(s.columns[0].second.custom_size);
  EXPECT_EQ(s.columns[0].second.outline_level, 1);
  ASSERT_EQ(s.rows.size(), 1u);
  EXPECT_EQ(s.rows[0].second.size, 300);
  EXPECT_FALSE(s.rows[0].second.format);
  EXPECT_TRUE(s.rows[0].second.hidden);
  ASSERT_TRUE(s.view);
  EXPECT_TRUE(s.view->show_gridlines && s.view->show_headers && s.view->right_to_left);
  EXPECT_FALSE(s.view->show_formulas);
}

// One MERGEDCELLS record of `n` two-row ranges from `row`, split into CONTINUE pieces.
Buf merged_ranges(std::uint32_t n, std::uint32_t row) {
  Buf body;
  add16(body, n);
  for (std::uint32_t i = 0; i < n; ++i) {
    add16(body, (row + 2 * i) & 0xFFFF);
    add16(body, (row + 2 * i + 1) & 0xFFFF);
    add16(body, (row + 2 * i) >> 16);  // columns vary so no two ranges are alike
    add16(body, (row + 2 * i) >> 16);
  }
  Buf out;
  for (std::size_t at = 0; at < body.size(); at += 8000) {
    Buf piece(body.begin() + std::ptrdiff_t(at),
              body.begin() + std::ptrdiff_t(std::min(body.size(), at + 8000)));
    add_bytes(out, rec(at == 0 ? 0x00E5 : 0x003C, piece));
  }
  return out;
}

TEST(XlsSheetRecords, TooManyMergedRangesFails) {
  const Buf full = cat({merged_ranges(50'000, 0), merged_ranges(50'000, 100'000)});
  EXPECT_EQ(read_sheet(full).sheets[0].merged.size(), 100'000u);
  XlsReadLimits limits;
  auto wb = xls_read_workbook(workbook({}, {{"S", cat({full, merged_ranges(1, 0)})}}), std::nullopt,
                              limits);
  ASSERT_FALSE(wb);
  EXPECT_EQ(format_xls_error(wb.error()), "the workbook is too large: too many merged ranges");
}

TEST(XlsSheetRecords, NotesAndTheirTexts) {
  Buf note;
  add16(note, 2);
  add16(note, 1);
  add16(note, 0x0002);
  add16(note, 7);
  add_str16(note, "me");
  Buf obj;
  add16(obj, 0x15);
  add16(obj, 18);
  add16(obj, 0x19);
  add16(obj, 7);
  obj.resize(22, 0);
  Buf txo(18, 0);
  txo[10] = 5;
  Buf piece{1};
  for (char ch : std::string("hello")) {
    piece.push_back(std::uint8_t(ch));
    piece.push_back(0);
  }
  XlsWorkbook wb = read_sheet(
      cat({rec(0x005D, obj), rec(0x01B6, txo), rec(0x003C, piece), rec(0x003C, Buf(16, 0)),
           rec(0x001C, note), rec(0x005D, Buf(6, 0)), rec(0x01B6, txo)}));
  const XlsSheet& s = wb.sheets[0];
  ASSERT_EQ(s.comments.size(), 1u);
  EXPECT_EQ(s.comments[0].author, "me");
  EXPECT_EQ(s.comments[0].text, "hello");
  EXPECT_TRUE(s.comments[0].shown);
  EXPECT_TRUE(has_warning(wb, XlsWarningKind::ObjectsUnreadable));
}

TEST(XlsSheetRecords, FeaturesNotReadWarnOnce) {
  XlsWorkbook wb = read_sheet(
      cat({rec(0x01B8, {}), rec(0x01B8, {}), rec(0x0236, {}), rec(0x00B0, {}), rec(0x0879, {})}));
  ASSERT_EQ(wb.warnings.size(), 4u);
  EXPECT_EQ(wb.warnings[0].kind, XlsWarningKind::HyperlinksNotRead);
}

TEST(XlsSheetRecords, EmbeddedSubstreamsAndDialogSheets) {
  XlsWorkbook wb = read_ok(
      workbook({}, {{"S1", cat({bof(0x0600, 0x0020), number(9, 9, 1), eof(), number(0, 0, 2)})},
                    {"Dialog", cat({rec(0x0081, {0x10, 0}), number(0, 0, 1)})}}));
  ASSERT_EQ(wb.sheets.size(), 1u);
  ASSERT_EQ(wb.sheets[0].cells.size(), 1u);
  EXPECT_EQ(std::get<double>(wb.sheets[0].cells[0].value), 2);
  EXPECT_TRUE(has_warning(wb, XlsWarningKind::DialogSheetsSkipped));
}

TEST(XlsSheetRecords, CellLimitFails) {
  XlsReadLimits limits;
  limits.max_cells = 2;
  auto wb = xls_read_workbook(
      workbook({}, {{"S", cat({number(0, 0, 1), number(0, 1, 1), number(0, 2, 1)})}}), std::nullopt,
      limits);
  ASSERT_FALSE(wb);
  EXPECT_EQ(format_xls_error(wb.error()), "the workbook is too large: more than 2 cells");
}

}  // namespace
}  // namespace vexil::xls
