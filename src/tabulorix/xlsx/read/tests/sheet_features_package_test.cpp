// A package holding every kind of sheet-level content: each one ends in the model or is named in a
// notice; nothing goes missing silently.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/read/tests/frame_test_support.h"

namespace tabulorix::xlsx {
namespace {

using namespace testing;

TEST(SheetFeaturesPackage, EverythingReadOrNoticed) {
  const std::string sheet =
      "<worksheet " + std::string(kMainNs) +
      R"( xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">)"
      R"(<sheetData><row r="1"><c r="A1" t="d"><v>1850-06-01</v></c><c r="B1"><v>2</v></c></row></sheetData>)"
      R"(<sheetProtection sheet="1" password="CBEB"/>)"
      R"(<protectedRanges><protectedRange name="R" sqref="B2"/></protectedRanges>)"
      R"(<autoFilter ref="A1:B1"/>)"
      R"(<conditionalFormatting sqref="B1"><cfRule type="expression" priority="1"><formula>B1&gt;1</formula></cfRule></conditionalFormatting>)"
      R"(<dataValidations count="1"><dataValidation type="whole" sqref="B1"><formula1>1</formula1></dataValidation></dataValidations>)"
      R"(<hyperlinks><hyperlink ref="B1" r:id="rId1"/></hyperlinks>)"
      R"(<legacyDrawing r:id="rId3"/><tableParts count="1"><tablePart r:id="rId4"/></tableParts>)"
      R"(<extLst><ext uri="{05C60535-1F16-4fd2-B633-F4F36F0B64E0}"><x14:sparklineGroups><x14:sparklineGroup>)"
      R"(<x14:sparklines><x14:sparkline><xm:f>S!A1:B1</xm:f><xm:sqref>C1</xm:sqref></x14:sparkline></x14:sparklines>)"
      R"(</x14:sparklineGroup></x14:sparklineGroups></ext></extLst></worksheet>)";
  const std::string sheet_rels =
      R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.com/" TargetMode="External"/>)"
      R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="../comments1.xml"/>)"
      R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing" Target="../drawings/vmlDrawing1.vml"/>)"
      R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/table" Target="../tables/table1.xml"/>)"
      R"(</Relationships>)";
  const PartList parts = {
      {"_rels/.rels", rels_part({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml", workbook_xml({{"S", "rId1"}})},
      {"xl/_rels/workbook.xml.rels", rels_part({{"rId1", "worksheet", "worksheets/s1.xml"}})},
      {"xl/worksheets/s1.xml", sheet},
      {"xl/worksheets/_rels/s1.xml.rels", sheet_rels},
      {"xl/comments1.xml",
       R"(<comments><authors><author>Ann</author></authors><commentList><comment ref="B1" authorId="0"><text><t>Ann:
hello</t></text></comment></commentList></comments>)"},
      {"xl/drawings/vmlDrawing1.vml", "<xml/>"},
      {"xl/tables/table1.xml", R"(<table id="1" name="T" displayName="T" ref="A1:B1"/>)"}};
  const auto r = read_workbook_package(make_zip(parts));
  ASSERT_TRUE(r) << r.error().text;
  const model::Sheet& s = *r->workbook.sheets.at(0);
  EXPECT_TRUE(s.protection);
  EXPECT_EQ(s.edit_ranges.size(), 1u);
  EXPECT_EQ(s.cond_formats.size(), 1u);
  EXPECT_EQ(s.validations.size(), 1u);
  EXPECT_EQ(s.hyperlinks.size(), 1u);
  EXPECT_EQ(s.sparklines.size(), 1u);
  ASSERT_EQ(s.tables.size(), 1u);
  EXPECT_EQ(s.tables[0].name, "T");
  EXPECT_EQ(s.tables[0].id, 1u);
  EXPECT_TRUE(s.autofilter);
  ASSERT_EQ(s.comments.size(), 1u);
  EXPECT_EQ(s.comments.at({0, 1}).text, "hello");
  // An ISO date before 1900 stays as written, with a notice.
  EXPECT_EQ(model::cell_value(s, 0, 0).as_text(), "1850-06-01");
  const auto has = [&](std::string_view text) {
    return std::ranges::find(r->notices, text) != r->notices.end();
  };
  for (const char* notice :
       {"sheet \"S\": its vmlDrawing part was kept for saving but is not shown",
        "some date cells lie before the first date of the workbook's date system; they were kept "
        "as text"})
    EXPECT_TRUE(has(notice)) << notice << "\n" << ::testing::PrintToString(r->notices);
}

}  // namespace
}  // namespace tabulorix::xlsx
