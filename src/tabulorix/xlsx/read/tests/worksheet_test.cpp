// Reading worksheet parts: streaming, damage, the grid, the per-sheet and workbook limits, and
// part access through a package.

#include "tabulorix/xlsx/read/worksheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabulorix/model/cell_store.h"
#include "tabulorix/xlsx/read/tests/frame_test_support.h"
#include "tabulorix/xlsx/read/tests/worksheet_test_support.h"

namespace tabulorix::xlsx {
namespace {

using testing::cell_at;
using testing::has_notice;
using testing::read_sheet;
using testing::sheet_part;

std::size_t cell_count(const model::Sheet& sheet) {
  std::size_t n = 0;
  model::cell_store_for_each(sheet.cells, [&](auto&&...) { ++n; });
  return n;
}

std::string rows_of(int rows, int cols) {
  std::string out;
  for (int r = 1; r <= rows; ++r) {
    out += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = 0; c < cols; ++c) out += "<c><v>" + std::to_string(r * 100 + c) + "</v></c>";
    out += "</row>";
  }
  return out;
}

TEST(Worksheet, DamagedPartsKeepWhatWasRead) {
  struct Case {
    std::string part;
    std::size_t cells;
    std::string notice_start;
    std::string notice_end;
  };
  const std::string whole = sheet_part(rows_of(3, 2));
  const std::vector<Case> cases = {
      {whole.substr(0, whole.find("<row r=\"3\"") + 12), 4, "sheet \"S\" is damaged (",
       "); kept 2 rows"},
      {R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "b">]>)" +
           whole.substr(whole.find("<worksheet")),
       0, "sheet \"S\" is damaged (", "); kept 0 rows"},
      {"", 0, "sheet \"S\" is damaged (", "); kept 0 rows"},
      {"<worksheet><sheetData><row r=\"1\"><c><v>1</v></c></row></sheetData>", 1,
       "sheet \"S\" is damaged (", "); kept 1 rows"},
  };
  for (const Case& c : cases) {
    XlsxReadContext context;
    const model::Sheet sheet = read_sheet(context, c.part);
    EXPECT_EQ(cell_count(sheet), c.cells) << c.part;
    ASSERT_EQ(context.notices.size(), 1u) << c.part;
    const std::string& notice = context.notices.items()[0];
    EXPECT_TRUE(notice.starts_with(c.notice_start)) << notice;
    EXPECT_TRUE(notice.ends_with(c.notice_end)) << notice;
  }
}

TEST(Worksheet, NothingAfterTheRootIsExamined) {
  XlsxReadContext context;
  const model::Sheet sheet =
      read_sheet(context, sheet_part(rows_of(1, 1)) + "<trailing><<junk & more");
  EXPECT_EQ(cell_count(sheet), 1u);
  EXPECT_TRUE(context.notices.empty());
}

TEST(Worksheet, Utf16Part) {
  const std::string utf8 = sheet_part(R"(<row r="1"><c r="A1" t="str"><v>é</v></c></row>)");
  std::string utf16 = "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      utf16 += static_cast<char>(c);
    } else {  // the one two-byte character of the part
      const char32_t cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
      utf16 += static_cast<char>(cp & 0xFF);
      utf16 += static_cast<char>(cp >> 8);
      continue;
    }
    utf16 += '\0';
  }
  XlsxReadContext context;
  const model::Sheet sheet = read_sheet(context, utf16);
  ASSERT_NE(cell_at(sheet, "A1"), nullptr);
  EXPECT_EQ(cell_at(sheet, "A1")->value.as_text(), "é");
  EXPECT_TRUE(context.notices.empty());
}

TEST(Worksheet, OutsideTheGrid) {
  XlsxReadContext context;
  const model::Sheet sheet = read_sheet(
      context,
      sheet_part(
          R"(<row r="1048576"><c r="XFD1048576"><v>1</v></c><c r="XFE1048576"><v>2</v></c></row>)"
          R"(<row r="1048577"><c r="A1048577"><v>3</v></c></row>)"));
  EXPECT_EQ(cell_count(sheet), 1u);
  EXPECT_EQ(context.notices.items(),
            std::vector<std::string>{
                "sheet \"S\": 2 cells or rows outside the 1,048,576 × 16,384 grid were dropped"});
  EXPECT_EQ(context.workbook_cells, 3u);  // dropped cells count against the workbook too
}

TEST(Worksheet, LargeSheetWithStrayCellsIsDamaged) {
  const std::string stray = R"(<row r="9"><c r="XFE9"><v>1</v></c></row>)";
  {
    XlsxReadContext context;
    context.limits.damaged_sheet_cells = 10;
    const model::Sheet sheet = read_sheet(context, sheet_part(rows_of(5, 2) + stray), "Big");
    EXPECT_EQ(cell_count(sheet), 0u);
    EXPECT_EQ(sheet.name, "Big");
    EXPECT_EQ(context.notices.items(),
              std::vector<std::string>{"sheet \"Big\" is damaged: more than 10 cells"});
    EXPECT_EQ(context.workbook_cells, 0u);
  }
  {
    XlsxReadContext context;
    context.limits.damaged_sheet_cells = 10;
    EXPECT_EQ(cell_count(read_sheet(context, sheet_part(rows_of(5, 2)), "Big")), 10u);
    EXPECT_TRUE(context.notices.empty());
  }
  {
    XlsxReadContext context;
    context.limits.damaged_sheet_cells = 10;
    EXPECT_EQ(cell_count(read_sheet(context, sheet_part(rows_of(4, 2) + stray), "Big")), 8u);
  }
}

TEST(Worksheet, MergeLimit) {
  const std::string merges3 =
      R"(<mergeCells><mergeCell ref="A1:B1"/><mergeCell ref="A2:B2"/><mergeCell ref="A3:B3"/></mergeCells>)";
  XlsxReadContext context;
  context.limits.merges = 2;
  const model::Sheet over = read_sheet(context, sheet_part("", "", merges3), "M");
  EXPECT_TRUE(over.merges.empty());
  EXPECT_TRUE(has_notice(context, "sheet \"M\" is damaged: more than 2 merge cells"));
  const model::Sheet within = read_sheet(
      context,
      sheet_part("", "",
                 R"(<mergeCells><mergeCell ref="B2:A1"/><mergeCell ref="C3"/></mergeCells>)"));
  EXPECT_EQ(within.merges, (std::vector<core::RangeRef>{{{0, 0}, {1, 1}}}));
}

TEST(Worksheet, NoticesOfCellsComeBeforeThoseOfThePart) {
  XlsxReadContext context;
  read_sheet(context, sheet_part(R"(<row r="1"><c r="A1" t="s"><v>4</v></c></row>)"
                                 R"(<row r="2"><c r="XFE2"><v>1</v></c></row>)"));
  EXPECT_EQ(context.notices.items(),
            (std::vector<std::string>{
                "some cells refer to missing shared strings",
                "sheet \"S\": 1 cells or rows outside the 1,048,576 × 16,384 grid were dropped"}));
}

TEST(Worksheet, ThroughThePackage) {
  const auto zip = testing::make_zip({
      {"_rels/.rels", testing::rels_part({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml", testing::workbook_xml({{"S", "rId1"}, {"T", "rId2"}})},
      {"xl/_rels/workbook.xml.rels",
       testing::rels_part({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                           {"rId2", "worksheet", "worksheets/sheet2.xml"}})},
      {"xl/worksheets/sheet1.xml",
       sheet_part(R"(<row r="1"><c r="A1"><f>1+1</f><v>2</v></c></row>)",
                  R"(<sheetFormatPr defaultRowHeight="15"/>)")},
  });
  auto package = open_reader_package(zip);
  ASSERT_TRUE(package) << package.error().text;
  XlsxReadContext context;
  context.package = &package->package;
  auto first = read_worksheet(context, "/xl/worksheets/Sheet1.xml", "S");
  ASSERT_TRUE(first) << first.error().text;
  ASSERT_NE(cell_at(first->sheet, "A1"), nullptr);
  EXPECT_EQ(cell_at(first->sheet, "A1")->formula->text, "1+1");
  ASSERT_EQ(context.formula_cells.size(), 1u);
  EXPECT_EQ(context.formula_cells[0].cells, (std::vector<core::CellRef>{{0, 0}}));
  const auto second = read_worksheet(context, "xl/worksheets/sheet2.xml", "T");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(),
            (XlsxReadError{XlsxReadError::Kind::Invalid, "missing part xl/worksheets/sheet2.xml"}));
}

// A part over the package's part limit fails the open whatever its name says; a limit of the XML
// layer loses only the sheet.
TEST(Worksheet, OversizedPartErrors) {
  const std::string big = sheet_part(rows_of(20, 5));
  const auto zip = testing::make_zip({
      {"_rels/.rels", testing::rels_part({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml", testing::workbook_xml({{"S", "rId1"}, {"T", "rId2"}})},
      {"xl/_rels/workbook.xml.rels",
       testing::rels_part({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                           {"rId2", "worksheet", "worksheets/nodes.xml"}})},
      {"xl/worksheets/sheet1.xml", big},
      {"xl/worksheets/nodes.xml", big},
  });
  auto package = open_reader_package(zip);
  ASSERT_TRUE(package) << package.error().text;
  package->package.package.limits.max_part_bytes = 100;
  XlsxReadContext context;
  context.package = &package->package;
  const auto plain = read_worksheet(context, "xl/worksheets/sheet1.xml", "S");
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().kind, XlsxReadError::Kind::TooLarge);
  // The part's name reads like an XML limit; the error is still the package's.
  const auto named = read_worksheet(context, "xl/worksheets/nodes.xml", "T");
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error().kind, XlsxReadError::Kind::TooLarge);
}

TEST(Worksheet, XmlLimitDamagesOnlyTheSheet) {
  using vexil::xlsx::XlsxError;
  const auto error = vexil::xlsx::xlsx_part_error_from_opc(vexil::opc::OpcError::xml_failed(
      vexil::xml::XmlError{vexil::xml::XmlErrorKind::TooManyNodes, 10, {}}, "xl/x.xml"));
  EXPECT_EQ(error.kind, XlsxError::Kind::TooLarge);
  EXPECT_TRUE(error.xml_limit);
  const auto malformed = vexil::xlsx::xlsx_part_error_from_opc(vexil::opc::OpcError::xml_failed(
      vexil::xml::XmlError{vexil::xml::XmlErrorKind::Malformed, 3, "bad"}, "xl/x.xml"));
  EXPECT_EQ(malformed.kind, XlsxError::Kind::Xml);
  EXPECT_FALSE(malformed.xml_limit);
}

TEST(Worksheet, BinaryPartContentType) {
  const std::string types =
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Override PartName="/xl/workbook.bin" ContentType="application/vnd.ms-excel.main"/>)"
      R"(<Override PartName="/xl/worksheets/sheet2.bin" )"
      R"(ContentType="application/vnd.ms-excel.worksheet"/></Types>)";
  const auto zip = testing::make_zip({
      {"[Content_Types].xml", types},
      {"_rels/.rels", testing::rels_part({{"rId1", "officeDocument", "xl/workbook.bin"}})},
      {"xl/workbook.bin", "x"},
      {"xl/worksheets/sheet1.bin", "x"},
      {"xl/worksheets/sheet2.bin", "x"},
  });
  auto package = open_reader_package(zip);
  ASSERT_TRUE(package) << package.error().text;
  XlsxReadContext context;
  context.package = &package->package;
  const auto untyped = read_worksheet(context, "xl/worksheets/sheet1.bin", "S");
  ASSERT_FALSE(untyped);
  EXPECT_EQ(untyped.error(),
            (XlsxReadError{XlsxReadError::Kind::Invalid,
                           "XLSB: wrong or missing content type for xl/worksheets/sheet1.bin"}));
  const auto typed = read_worksheet(context, "xl/worksheets/sheet2.bin", "T");
  ASSERT_FALSE(typed);
  EXPECT_NE(typed.error().text.find("xl/worksheets/sheet2.bin"), std::string::npos);
  EXPECT_EQ(typed.error().text.find("content type"), std::string::npos);
}

}  // namespace
}  // namespace tabulorix::xlsx
