#include "vexil/xlsx/xlsb/worksheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/tests/xlsb_writer.h"

namespace vexil::xlsx {
namespace {

using testing::Bytes;
using testing::Part;
namespace rec = testing::rec;
namespace pay = testing::pay;

struct SheetRead {
  std::expected<XlsbWorksheetRead, XlsxError> read;
  std::vector<XlsxRow> rows;
  std::vector<std::string> notices;
  XlsbReadTally tally;
};

XlsbFormulaContext one_sheet_context() {
  XlsbFormulaContext c;
  c.sheets = {std::string("Sheet1")};
  return c;
}

SheetRead read_sheet(const Part& part, ReadLimits limits = kDefaultReadLimits,
                     bool with_context = true, std::uint64_t shared_strings = 10) {
  static const XlsbFormulaContext context = one_sheet_context();
  SheetRead out{std::unexpected(XlsxError{}), {}, {}, {}};
  ReaderNotices notices;
  const XlsbRowSink sink = [&](XlsxRow&& row) -> std::expected<void, XlsxError> {
    out.rows.push_back(std::move(row));
    return {};
  };
  out.read = xlsb_read_worksheet(part.bytes, shared_strings, with_context ? &context : nullptr,
                                 limits, out.tally, notices, sink);
  out.notices = notices.items();
  return out;
}

std::string error_of(const SheetRead& s) {
  return s.read ? std::string() : format_xlsx_error(s.read.error());
}

const std::string kInvalid = "the file is not a valid spreadsheet: XLSB: ";

TEST(XlsbWorksheet, StructureErrors) {
  const Part row0 = Part().rec(rec::RowHdr, pay::row(0));
  struct Case {
    Part part;
    std::string error;
  };
  const Case cases[] = {
      {Part(), kInvalid + "missing part begin record"},
      {Part().rec(rec::BeginSheet, Bytes().u8(0)), kInvalid + "missing part begin record"},
      {Part().rec(rec::BeginSheet), kInvalid + "missing worksheet end record"},
      {Part().rec(rec::BeginSheet).rec(rec::EndSheet), kInvalid + "incomplete worksheet data"},
      {testing::sheet_part({}).rec(7), kInvalid + "records after part end"},
      {testing::sheet_part(Part(row0).rec(rec::RowHdr, pay::row(0))),
       kInvalid + "row is out of bounds or unordered"},
      {testing::sheet_part(Part().rec(rec::RowHdr, pay::row(1'048'576))),
       kInvalid + "row is out of bounds or unordered"},
      {testing::sheet_part(
           Part(row0).rec(rec::CellRk, pay::rk(1, 2)).rec(rec::CellRk, pay::rk(1, 2))),
       kInvalid + "column is out of bounds or unordered"},
      {testing::sheet_part(Part().rec(rec::RowHdr, pay::row(0, 300, 0, 0, 17))),
       kInvalid + "too many row spans"},
      {testing::sheet_part(Part().rec(rec::CellRk, pay::rk(1, 2))),
       kInvalid + "cell before row header"},
      {testing::sheet_part({}, Part().rec(rec::RowHdr, pay::row(0))),
       kInvalid + "row outside worksheet data"},
      {testing::sheet_part(Part(row0).rec(rec::MergeCell, Bytes().u32(0).u32(1).u32(0).u32(1))),
       kInvalid + "merge inside worksheet data"},
      {testing::sheet_part({}, {},
                           Part().rec(rec::ColInfo, Bytes().u32(0).u32(0).u32(0).u32(0).u16(0))),
       kInvalid + "column after worksheet data"},
      {testing::sheet_part({}, Part().rec(rec::BeginSheetData).rec(rec::EndSheetData)),
       kInvalid + "duplicate worksheet data"},
      {testing::sheet_part(Part(row0).rec(rec::CellRk, pay::rk(0, 2).u8(0))),
       kInvalid + "unexpected bytes after record payload"},
      {testing::sheet_part(Part(row0).rec(rec::CellRk, Bytes().u32(0).u32(0).u16(0))),
       kInvalid + "truncated record or string"},
      {testing::sheet_part(Part(row0).rec(rec::CellBool, pay::cell(0).u8(2))),
       kInvalid + "invalid boolean value"},
      {testing::sheet_part(Part(row0).rec(rec::CellIsst, pay::isst(0, 10))),
       kInvalid + "shared-string index is out of bounds"},
      {testing::sheet_part(Part(row0).rec(rec::CellReal, pay::cell(0).u32(0).u32(0x7FF00000))),
       kInvalid + "nonfinite numeric value"},
      {testing::sheet_part(Part(row0).rec(rec::CellError, pay::error(0, 0x2C))),
       kInvalid + "unknown cell error code"},
      {testing::sheet_part(Part(row0).rec(rec::FmlaNum, pay::real(0, 1).u16(0).u32(0).u32(0))),
       kInvalid + "invalid formula token length"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(read_sheet(c.part)), c.error);
}

TEST(XlsbWorksheet, RowsAndCells) {
  Part rows;
  rows.rec(rec::RowHdr, pay::row(0, 300, 0x20 | 0x40 | 0x10 | 0x0A, 7, 16))
      .rec(rec::CellRk, pay::rk(0, 0x00000002))
      .rec(rec::CellRk, pay::rk(1, 0x0000000F))
      .rec(rec::CellRk, pay::rk(2, 0xFFFFFFFE))
      .rec(rec::CellRk, pay::rk(3, 0x3FF00001))  // 1.0 / 100
      .rec(12, Bytes().u32(4).u32(0))            // short cell records are not read
      .rec(rec::CellBlank, pay::cell(5, 0x01000003))
      .rec(rec::CellSt, pay::str(6, "t\xC3\xA9"))
      .rec(rec::CellIsst, pay::isst(7, 9))
      .rec(rec::CellBool, pay::boolean(8, true))
      .rec(rec::CellError, pay::error(9, 0x2A))
      .rec(rec::CellReal, pay::real(10, -0.0))
      .rec(rec::CellRString, Bytes().u32(11).u32(0).u8(1).wstr("rich").u32(1).u32(0))
      .rec(rec::RowHdr, pay::row(5, 300, 0, 0))
      .rec(rec::RowHdr, pay::row(6, 8193, 0x20, 0));
  Part before;
  before.rec(rec::WsFmtInfo, Bytes().u32(0xFFFFFFFF).u16(8).u16(280).u16(0x5).u8(9).u8(0))
      .rec(rec::ColInfo, Bytes().u32(5).u32(3).u32(0).u32(0).u16(0))
      .rec(rec::ColInfo, Bytes().u32(1).u32(2).u32(2560).u32(4).u16(0x1107))
      .rec(rec::MergeCell, Bytes().u32(0).u32(1).u32(0).u32(1))
      .rec(rec::MergeCell, Bytes().u32(2).u32(1).u32(0).u32(1))
      .rec(rec::ListPart, Bytes().wstr("rId3"));
  const SheetRead s = read_sheet(testing::sheet_part(rows, before));
  ASSERT_TRUE(s.read) << error_of(s);
  ASSERT_EQ(s.rows.size(), 3u);
  const XlsxRow& r0 = s.rows[0];
  EXPECT_EQ(r0.height, 15.0);
  EXPECT_TRUE(r0.custom_height);
  EXPECT_TRUE(r0.hidden);
  EXPECT_TRUE(r0.collapsed);
  EXPECT_EQ(r0.outline_level, 2);
  EXPECT_EQ(r0.style, 7u);
  auto number = [](const XlsxCell& c) {
    return std::get<XlsxCellValue::Number>(c.value.value).value;
  };
  ASSERT_EQ(r0.cells.size(), 11u);
  EXPECT_EQ(number(r0.cells[0]), 0.0);
  EXPECT_EQ(number(r0.cells[1]), 0.03);
  EXPECT_EQ(number(r0.cells[2]), -1.0);
  EXPECT_EQ(number(r0.cells[3]), 0.01);
  EXPECT_EQ(r0.cells[4].col, 5u);
  EXPECT_TRUE(r0.cells[4].show_phonetic);
  EXPECT_EQ(r0.cells[4].style, 3u);
  EXPECT_EQ(std::get<XlsxCellValue::Text>(r0.cells[5].value.value).text.view(), "t\xC3\xA9");
  EXPECT_EQ(r0.cells[6].value.value, (XlsxCellValue{XlsxCellValue::SharedString{9}}.value));
  EXPECT_EQ(r0.cells[7].value.value, (XlsxCellValue{XlsxCellValue::Bool{true}}.value));
  EXPECT_EQ(r0.cells[8].value.value, (XlsxCellValue{XlsxCellValue::Error{6}}.value));
  EXPECT_FALSE(std::signbit(number(r0.cells[9])));
  EXPECT_EQ(std::get<XlsxCellValue::RichText>(r0.cells[10].value.value).rich->text.view(), "rich");
  // 300 twips without the custom bit differs from the format's 280: kept, not custom.
  EXPECT_EQ(s.rows[1].height, 15.0);
  EXPECT_FALSE(s.rows[1].custom_height);
  EXPECT_FALSE(s.rows[2].height);
  EXPECT_EQ(s.tally.cells, 10u);  // the blank cell is not counted

  const XlsxWorksheet& w = s.read->worksheet;
  EXPECT_EQ(s.read->tally.rows_read, 3u);
  ASSERT_EQ(w.cols.size(), 1u);
  EXPECT_EQ(w.cols[0].width, 10.0);
  EXPECT_EQ(w.cols[0].style, 4u);
  EXPECT_TRUE(w.cols[0].hidden && w.cols[0].custom_width && w.cols[0].best_fit &&
              w.cols[0].collapsed);
  EXPECT_EQ(w.cols[0].outline_level, 1);
  ASSERT_EQ(w.merges.size(), 1u);
  EXPECT_EQ(w.elements.table_part_rids, std::vector<std::string>{"rId3"});
  ASSERT_TRUE(w.elements.format);
  EXPECT_EQ(w.elements.format->default_row_height, 14.0);
  EXPECT_FALSE(w.elements.format->default_col_width);
  EXPECT_EQ(w.elements.format->custom_height, true);
  EXPECT_EQ(w.elements.format->thick_top, true);
  EXPECT_FALSE(w.elements.format->zero_height);
  EXPECT_EQ(w.elements.format->outline_level_row, 7u);
  EXPECT_EQ(s.notices, (std::vector<std::string>{"invalid XLSB column ranges were skipped",
                                                 "invalid XLSB merged ranges were skipped"}));
}

TEST(XlsbWorksheet, BudgetsAndTheSink) {
  ReadLimits limits = kDefaultReadLimits;
  limits.xlsb_max_cells = 1;
  Part rows;
  rows.rec(rec::RowHdr, pay::row(0))
      .rec(rec::CellRk, pay::rk(0, 2))
      .rec(rec::CellBlank, pay::cell(1));
  EXPECT_EQ(error_of(read_sheet(testing::sheet_part(rows), limits)), "");
  rows.rec(rec::RowHdr, pay::row(1)).rec(rec::CellRk, pay::rk(0, 2));
  const SheetRead over = read_sheet(testing::sheet_part(rows), limits);
  EXPECT_EQ(error_of(over), "the file is too large: XLSB exceeds 1 imported cells");
  EXPECT_EQ(over.rows.size(), 1u);  // the first row stays with the caller

  ReaderNotices notices;
  XlsbReadTally tally;
  const XlsbRowSink refuse = [](XlsxRow&&) -> std::expected<void, XlsxError> {
    return std::unexpected(XlsxError{XlsxError::Kind::TooLarge, "stop"});
  };
  const Part part = testing::sheet_part(Part().rec(rec::RowHdr, pay::row(0)));
  auto r = xlsb_read_worksheet(part.bytes, 0, nullptr, kDefaultReadLimits, tally, notices, refuse);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "stop");
}

// --- formulas

Bytes ref_n(std::int32_t drow, std::int32_t dcol) {
  return Bytes()
      .u8(0x2C)
      .u32(static_cast<std::uint32_t>(drow))
      .u16(static_cast<std::uint16_t>((dcol & 0x3FFF) | 0xC000));
}
Bytes ref(std::uint32_t row, std::uint32_t col) {
  return Bytes().u8(0x24).u32(row).u16(col | 0xC000);
}

std::string formula_of(const XlsxCell& c) {
  if (!c.formula) return "-";
  std::string k = c.formula->kind == XlsxFormulaKind::Shared  ? "S"
                  : c.formula->kind == XlsxFormulaKind::Array ? "A"
                                                              : "N";
  if (c.formula->shared_index) k += std::to_string(*c.formula->shared_index);
  if (c.formula->range) k += "[" + sheetref::sheetref_range_a1(*c.formula->range) + "]";
  return k + ":" + c.formula->text;
}

std::vector<std::string> formulas(const SheetRead& s) {
  std::vector<std::string> out;
  for (const auto& row : s.rows)
    for (const auto& c : row.cells)
      out.push_back(sheetref::sheetref_range_a1({{c.row, c.col}, {c.row, c.col}}) + " " +
                    formula_of(c));
  return out;
}

const std::string kNotice = "XLSB: some formulas were kept as their saved results (";

TEST(XlsbWorksheetFormulas, SharedAndArrayFormulas) {
  // A1:A3 share B1+1 (relative); B5 points at A1 from outside; B2:C3 is an array.
  const Bytes shared_tokens = ref_n(0, 1).raw(Bytes().u8(0x1E).u16(1)).u8(0x03);
  Part rows;
  rows.rec(rec::RowHdr, pay::row(0))
      .rec(rec::FmlaNum, pay::fmla_num(0, 1, pay::exp_tokens(0), pay::exp_extra(0)))
      .rec(rec::ShrFmla, pay::shared_fmla(0, 2, 0, 0, shared_tokens))
      .rec(rec::FmlaNum, pay::fmla_num(1, 2, ref(0, 0).u8(0x15)))
      .rec(rec::RowHdr, pay::row(1))
      .rec(rec::FmlaNum, pay::fmla_num(0, 1, pay::exp_tokens(0), pay::exp_extra(0)))
      .rec(rec::FmlaNum, pay::fmla_num(1, 1, pay::exp_tokens(1), pay::exp_extra(1)))
      .rec(rec::ArrFmla, pay::array_fmla(1, 2, 1, 2, ref(0, 0)))
      .rec(rec::RowHdr, pay::row(2))
      .rec(rec::FmlaNum, pay::fmla_num(0, 1, pay::exp_tokens(0), pay::exp_extra(0)))
      .rec(rec::FmlaNum, pay::fmla_num(2, 1, pay::exp_tokens(1), pay::exp_extra(1)))
      .rec(rec::RowHdr, pay::row(4))
      .rec(rec::FmlaNum, pay::fmla_num(1, 1, pay::exp_tokens(0), pay::exp_extra(0)))
      .rec(rec::FmlaNum, pay::fmla_num(2, 1, pay::exp_tokens(7), pay::exp_extra(7)))
      .rec(rec::FmlaNum, pay::fmla_num(3, 1, pay::exp_tokens(0), pay::exp_extra(0).u32(0)));
  const SheetRead s = read_sheet(testing::sheet_part(rows));
  ASSERT_TRUE(s.read) << error_of(s);
  EXPECT_EQ(formulas(s), (std::vector<std::string>{"A1 S0[A1:A3]:B1+1", "B1 N:(A1)", "A2 S0:B2+1",
                                                   "B2 A[B2:C3]:A1", "A3 S0:B3+1", "C3 -", "B5 -",
                                                   "C5 -", "D5 -"}));
  EXPECT_EQ(s.notices, (std::vector<std::string>{
                           kNotice + "malformed shared or array formula references)",
                           kNotice + "a shared or array formula that is missing from the file)"}));
}

TEST(XlsbWorksheetFormulas, MalformedAndMissingRecords) {
  Part rows;
  rows.rec(rec::RowHdr, pay::row(0))
      .rec(rec::CellMeta, Bytes().i32(1))
      .rec(rec::FmlaNum, pay::fmla_num(0, 1, pay::exp_tokens(0), pay::exp_extra(0)))
      .rec(rec::RowHdr, pay::row(1))
      .rec(rec::CellMeta, Bytes().i32(2))
      .rec(rec::ValueMeta, Bytes().u32(0))
      .rec(rec::FmlaNum, pay::fmla_num(1, 1, pay::exp_tokens(1), pay::exp_extra(1)))
      .rec(rec::ArrFmla, pay::array_fmla(0, 2, 1, 2, ref(0, 0)))  // anchor B2, range from B1
      .rec(rec::FmlaNum, pay::fmla_num(2, 1, pay::exp_tokens(1), pay::exp_extra(1)))
      .rec(rec::CellMeta, Bytes().i32(3))
      .rec(rec::CellRk, pay::rk(3, 2))
      .rec(rec::CellRk, pay::rk(4, 2));
  const SheetRead s = read_sheet(testing::sheet_part(rows));
  ASSERT_TRUE(s.read) << error_of(s);
  EXPECT_EQ(formulas(s), (std::vector<std::string>{"A1 -", "B2 -", "C2 -", "D2 -", "E2 -"}));
  EXPECT_FALSE(s.rows[0].cells[0].cell_metadata);
  EXPECT_FALSE(s.rows[1].cells[0].cell_metadata);
  EXPECT_EQ(s.rows[1].cells[2].cell_metadata, 3u);
  EXPECT_FALSE(s.rows[1].cells[3].cell_metadata);
  EXPECT_EQ(s.notices, (std::vector<std::string>{
                           kNotice + "a shared or array formula that is missing from the file)",
                           kNotice + "malformed shared or array formulas)"}));
}

TEST(XlsbWorksheetFormulas, BudgetAndNoContext) {
  Part rows;
  rows.rec(rec::RowHdr, pay::row(0))
      .rec(rec::FmlaNum, pay::fmla_num(0, 1, ref(0, 1)))
      .rec(rec::FmlaNum, pay::fmla_num(1, 1, ref(0, 2)))
      .rec(rec::FmlaNum, pay::fmla_num(2, 1, pay::exp_tokens(0), pay::exp_extra(2)))
      .rec(rec::ShrFmla, pay::shared_fmla(0, 0, 2, 3, ref(0, 0)))
      .rec(rec::FmlaNum, pay::fmla_num(3, 1, pay::exp_tokens(0), pay::exp_extra(2)))
      .rec(rec::FmlaNum, pay::fmla_num(4, 1, Bytes().u8(0x01).u32(0), pay::exp_extra(2).u32(0)));
  ReadLimits limits = kDefaultReadLimits;
  limits.xlsb_max_formula_text_bytes = 0;
  const SheetRead none = read_sheet(testing::sheet_part(rows), limits);
  ASSERT_TRUE(none.read) << error_of(none);
  EXPECT_EQ(formulas(none), (std::vector<std::string>{"A1 -", "B1 -", "C1 -", "D1 -", "E1 -"}));
  EXPECT_EQ(none.notices,
            (std::vector<std::string>{kNotice + "more formula text than the limits allow)",
                                      kNotice + "malformed shared or array formula references)"}));

  const SheetRead bare = read_sheet(testing::sheet_part(rows), kDefaultReadLimits, false);
  ASSERT_TRUE(bare.read) << error_of(bare);
  EXPECT_EQ(formulas(bare), (std::vector<std::string>{"A1 -", "B1 -", "C1 -", "D1 -", "E1 -"}));
  EXPECT_EQ(bare.notices,
            std::vector<std::string>{kNotice + "malformed shared or array formula references)"});

  const SheetRead full = read_sheet(testing::sheet_part(rows));
  EXPECT_EQ(formulas(full), (std::vector<std::string>{"A1 N:B1", "B1 N:C1", "C1 S0[C1:D1]:A1",
                                                      "D1 S0:A1", "E1 -"}));
}

}  // namespace
}  // namespace vexil::xlsx
