#include <gtest/gtest.h>

#include <string>

#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/workbook.h"
#include "vexil/xml/write.h"
#include "xlsx_test_support.h"

namespace vexil::xlsx {
namespace {

using testing::bytes_of;
using testing::kMain;
using testing::make_zip;
using testing::package_rels;

TEST(ReaderNotices, DropsRepeatsKeepsCaseAndStopsAtTheCap) {
  ReaderNotices n;
  push_warning(n, "a");
  push_warning_str(n, "b");
  push_warning(n, "a");
  push_warning_str(n, "A");
  EXPECT_EQ(n.items(), (std::vector<std::string>{"a", "b", "A"}));
  for (int i = 0; n.size() < 999; ++i) push_warning(n, "w" + std::to_string(i));
  push_warning(n, "last kept");
  EXPECT_EQ(n.size(), 1000u);
  push_warning(n, "one too many");
  EXPECT_EQ(n.size(), 1000u);
  EXPECT_EQ(n.items().back(), "last kept");
}

TEST(XlsxError, DisplayFormsAndPackageErrorMapping) {
  EXPECT_EQ(format_xlsx_error(xlsx_invalid("no workbook part")),
            "the file is not a valid spreadsheet: no workbook part");
  const XlsxError zip = xlsx_part_error_from_opc(opc::OpcError::zip("bad header"));
  EXPECT_EQ(format_xlsx_error(zip), "the file is not a valid zip package: bad header");
  const XlsxError big = xlsx_part_error_from_opc(opc::OpcError::part_too_large("xl/a.xml", 5));
  EXPECT_EQ(big.kind, XlsxError::Kind::TooLarge);
  EXPECT_EQ(format_xlsx_error(big), "the file is too large: part xl/a.xml is larger than 5 bytes");

  // The opening of bytes that are no ZIP archive shows the reader's text alone.
  auto opened = xlsx_open_package(bytes_of("not a zip at all"), kDefaultReadLimits);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().kind, XlsxError::Kind::Zip);
  EXPECT_TRUE(
      format_xlsx_error(opened.error()).starts_with("the file is not a valid zip package: "));
  EXPECT_EQ(format_xlsx_error(opened.error()).find("zip: "), std::string::npos);
}

TEST(ReaderFrame, OptionalPartsWarnButLimitsEndTheImport) {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  for (int i = 0; i < 300; ++i) deep += "</a>";
  const auto zip = make_zip({{"xl/comments1.xml", deep},
                             {"xl/comments2.xml", "<comments><x></comments>"},
                             {"xl/comments3.xml", "<comments/>"}});
  auto reader = xlsx_open_package(zip, kDefaultReadLimits);
  ASSERT_TRUE(reader);
  auto too_deep = xlsx_read_part_xml_or_warn(*reader, "xl/comments1.xml");
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(format_xlsx_error(too_deep.error()),
            "the file is too large: xl/comments1.xml: XML elements are nested deeper than 256 "
            "levels");

  auto damaged = xlsx_read_part_xml_or_warn(*reader, "xl/comments2.xml");
  ASSERT_TRUE(damaged);
  EXPECT_FALSE(damaged->has_value());
  auto missing = xlsx_read_part_xml_or_warn(*reader, "xl/comments9.xml");
  ASSERT_TRUE(missing);
  auto fine = xlsx_read_part_xml_or_warn(*reader, "xl/comments3.xml");
  ASSERT_TRUE(fine && fine->has_value());
  ASSERT_EQ(reader->warnings.size(), 2u);
  EXPECT_TRUE(reader->warnings.items()[0].starts_with(
      "skipped xl/comments2.xml: the file contains invalid XML: xl/comments2.xml: malformed XML "
      "at byte "));
  EXPECT_EQ(reader->warnings.items()[1], "missing part xl/comments9.xml");

  auto table = xlsx_read_table_part_bytes(*reader, "xl/tables/table9.xml");
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().text, "missing part xl/tables/table9.xml");
}

TEST(ReaderFrame, ContentTypeCheck) {
  opc::ContentTypes types;
  types.overrides["xl/workbook.bin"] = "application/vnd.ms-excel.sheet.binary.macroEnabled.main";
  types.overrides["xl/worksheets/sheet1.bin"] =
      "application/vnd.ms-excel.sheet.binary.macroEnabled.main";
  EXPECT_TRUE(xlsx_check_content_type(types, "xl/workbook.bin", "application/vnd.ms-excel.main"));
  auto sheet = xlsx_check_content_type(types, "xl/worksheets/sheet1.bin",
                                       "application/vnd.ms-excel.worksheet");
  ASSERT_FALSE(sheet);
  EXPECT_EQ(sheet.error().text, "XLSB: wrong or missing content type for xl/worksheets/sheet1.bin");
  EXPECT_FALSE(xlsx_check_content_type(types, "xl/none.bin", "application/vnd.ms-excel.table"));
}

constexpr std::string_view kTypesBin =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Override PartName="/xl/workbook.bin" ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/></Types>)";

TEST(PackageOpening, WorkbookPartAndBinaryProbe) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> parts;
    std::string workbook_part;  // empty: the opening fails
    bool binary;
    std::string error;
  };
  const std::string office =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
  const std::string two_rels =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="a" Type=")" +
      office +
      R"(" Target="xl/book.BIN"/>)"
      R"(<Relationship Id="b" Type=")" +
      office + R"(" Target="xl/other.bin"/></Relationships>)";
  const std::vector<Case> cases = {
      {"no package relationships",
       {{"xl/workbook.xml", "<workbook/>"}},
       "xl/workbook.xml",
       false,
       ""},
      {"strict type, xml target",
       {{"_rels/.rels",
         package_rels("xl/wb.xml",
                      "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument")}},
       "xl/wb.xml",
       false,
       ""},
      {".bin.xml is not binary",
       {{"_rels/.rels", package_rels("xl/workbook.bin.xml")}},
       "xl/workbook.bin.xml",
       false,
       ""},
      {"binary with its content type",
       {{"_rels/.rels", package_rels("xl/workbook.bin")},
        {"[Content_Types].xml", std::string(kTypesBin)}},
       "xl/workbook.bin",
       true,
       ""},
      {"binary without content types",
       {{"_rels/.rels", package_rels("xl/workbook.bin")}},
       "",
       false,
       "XLSB: wrong or missing content type for xl/workbook.bin"},
      {"two binary workbook relationships",
       {{"_rels/.rels", two_rels}},
       "",
       false,
       "XLSB: expected one workbook relationship"},
      {"oversized content types",
       {{"_rels/.rels", package_rels("xl/workbook.bin")},
        {"[Content_Types].xml", std::string(kTypesBin) + std::string(1'100'000, ' ')}},
       "",
       false,
       "part [Content_Types].xml is larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto zip = make_zip(c.parts);
    auto reader = xlsx_open_package(zip, kDefaultReadLimits);
    EXPECT_EQ(is_xlsb_package(zip), c.binary);
    if (c.workbook_part.empty()) {
      ASSERT_FALSE(reader);
      EXPECT_EQ(reader.error().text, c.error);
      continue;
    }
    ASSERT_TRUE(reader) << format_xlsx_error(reader.error());
    EXPECT_EQ(reader->workbook_part, c.workbook_part);
    EXPECT_EQ(reader->content_types.has_value(), c.binary);
  }
}

std::expected<XlsxWorkbook, XlsxError> open_workbook(
    const std::vector<std::pair<std::string, std::string>>& parts) {
  static std::vector<std::uint8_t> zip;  // the package borrows its bytes
  zip = make_zip(parts);
  auto reader = xlsx_open_package(zip, kDefaultReadLimits);
  if (!reader) return std::unexpected(reader.error());
  return xlsx_open_workbook(*reader);
}

TEST(WorkbookPart, FailuresOfTheWorkbookPart) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> parts;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"OpenDocument",
       {{"_rels/.rels", package_rels("xl/book.xml")}, {"content.xml", "<x/>"}},
       "the file is not a valid spreadsheet: this is an OpenDocument file, not XLSX"},
      {"nothing",
       {{"_rels/.rels", package_rels("xl/book.xml")}},
       "the file is not a valid spreadsheet: no workbook part"},
      {"worksheet root",
       {{"xl/workbook.xml", "<worksheet/>"}},
       "the file is not a valid spreadsheet: unexpected root element <worksheet> in workbook part"},
      {"malformed", {{"xl/workbook.xml", "<workbook>"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto book = open_workbook(c.parts);
    ASSERT_FALSE(book);
    if (c.error.empty())
      EXPECT_EQ(book.error().kind, XlsxError::Kind::Xml);
    else
      EXPECT_EQ(format_xlsx_error(book.error()), c.error);
  }
}

TEST(WorkbookPart, SheetsNamesViewsAndFallbackPart) {
  const std::string rels =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
      R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="chartsheets/c.xml"/>)"
      R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="http://x/" TargetMode="External"/>)"
      R"(</Relationships>)";
  const std::string book =
      std::string(
          "<w:workbook xmlns:w=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">") +
      R"(<w:workbookPr date1904="1"/>)"
      R"(<w:bookViews><w:workbookView visibility="hidden" activeTab="0"/><w:workbookView activeTab="2"/></w:bookViews>)"
      R"(<w:sheets><w:sheet name="One" sheetId="1" rel:id="rId1"/><w:sheet name="Chart" sheetId="x" state="hidden" rel:id="rId2"/>)"
      R"(<w:sheet name="Ext" sheetId="3" state="VeryHidden" rel:id="rId3"/><w:sheet name="Lost" sheetId="4" state="veryHidden" rel:id="rId9"/></w:sheets>)"
      R"(<w:sheets><w:sheet name="Ignored"/></w:sheets>)"
      R"(<w:definedNames><w:definedName>no name</w:definedName>)"
      R"(<w:definedName name="N" localSheetId="-1" hidden="1" comment="c" extra="e">  Sheet1!$A$1 + 1 )"
      "\n</w:definedName></w:definedNames>"
      R"(<w:externalReferences><w:externalReference rel:id="rId7"/><w:externalReference/></w:externalReferences>)"
      R"(<w:pivotCaches><w:pivotCache cacheId="3" rel:id="rId8"/><w:pivotCache cacheId="x" rel:id="rId9"/></w:pivotCaches>)"
      R"(</w:workbook>)";
  // The relationship names a missing part; xl/workbook.xml is read with its own relationships.
  auto wb = open_workbook({{"_rels/.rels", package_rels("xl/missing.xml")},
                           {"xl/workbook.xml", book},
                           {"xl/_rels/workbook.xml.rels", rels}});
  ASSERT_TRUE(wb) << format_xlsx_error(wb.error());
  EXPECT_TRUE(wb->date1904);
  EXPECT_EQ(wb->active_tab, 2u);
  ASSERT_EQ(wb->sheets.size(), 4u);
  EXPECT_EQ(wb->sheets[0].target, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(wb->sheets[0].kind.tag, XlsxSheetKind::Tag::Worksheet);
  EXPECT_EQ(wb->sheets[1].kind.tag, XlsxSheetKind::Tag::Chartsheet);
  EXPECT_EQ(wb->sheets[1].sheet_id, 0u);
  EXPECT_EQ(wb->sheets[1].state, XlsxSheetState::Hidden);
  EXPECT_EQ(wb->sheets[2].state, XlsxSheetState::Visible);
  EXPECT_FALSE(wb->sheets[2].target);
  EXPECT_EQ(wb->sheets[3].kind, (XlsxSheetKind{XlsxSheetKind::Tag::Other, ""}));
  EXPECT_EQ(wb->sheets[3].state, XlsxSheetState::VeryHidden);
  EXPECT_EQ(wb->sheets[3].name, "Lost");
  ASSERT_EQ(wb->defined_names.size(), 1u);
  const XlsxDefinedName& dn = wb->defined_names[0];
  EXPECT_EQ(dn.formula, "Sheet1!$A$1 + 1");
  EXPECT_FALSE(dn.local_sheet_id);
  EXPECT_TRUE(dn.hidden);
  EXPECT_EQ(dn.comment, "c");
  EXPECT_EQ(dn.other_attributes,
            (std::vector<std::pair<std::string, std::string>>{{"extra", "e"}}));
  EXPECT_EQ(wb->external_references, (std::vector<std::string>{"rId7", ""}));
  ASSERT_EQ(wb->pivot_caches.size(), 1u);
  EXPECT_EQ(wb->pivot_caches[0].cache_id, 3u);
}

TEST(WorkbookPart, OnlyHiddenViewsTakeTheFirst) {
  auto wb = open_workbook(
      {{"xl/workbook.xml",
        std::string("<workbook ") + std::string(kMain) +
            R"(><bookViews><workbookView visibility="hidden" activeTab="4"/>)"
            R"(<workbookView visibility="veryHidden" activeTab="5"/></bookViews></workbook>)"}});
  ASSERT_TRUE(wb);
  EXPECT_EQ(wb->active_tab, 4u);
}

TEST(Namespaces, MarkupCompatibilityListsAreRewritten) {
  const auto root = testing::parse_part(
      R"(<w xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:m="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
      R"(xmlns:t1="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" )"
      R"(xmlns:t2="http://schemas.microsoft.com/office/spreadsheetml/2014/revision" )"
      R"(xmlns:q="urn:unknown" m:Ignorable="t1   t2 q"><m:AlternateContent><m:Choice Requires="q t1"/></m:AlternateContent>)"
      R"(<other m:Ignorable="q"/><y xmlns:w2="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" m:PreserveElements="w2:ext nope:x"/></w>)");
  ASSERT_EQ(root.attributes.size(), 1u);
  EXPECT_EQ(root.attributes[0].name, "mc:Ignorable");
  EXPECT_EQ(root.attributes[0].value, "x14ac xr");
  const auto& choice = *root.children[0].element()->children[0].element();
  EXPECT_EQ(choice.name, "mc:Choice");
  EXPECT_EQ(choice.attributes[0].value, "? x14ac");
  EXPECT_EQ(root.children[1].element()->attributes[0].value, "");
  EXPECT_EQ(root.children[2].element()->attributes[0].value, "x14:ext");
}

TEST(Namespaces, DeclarationsAreRegeneratedFromUse) {
  auto root = testing::parse_part(
      R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:rr="http://purl.oclc.org/ooxml/officeDocument/relationships" )"
      R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
      R"(xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" )"
      R"(xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision" )"
      R"(xmlns:u="urn:unknown" mc:Ignorable="x14ac xr" xr:uid="{1}"><x:drawing rr:id="rId1"/>)"
      R"(<mc:AlternateContent><mc:Choice Requires="u"><x:a/></mc:Choice></mc:AlternateContent>)"
      R"(<mc:AlternateContent><mc:Choice Requires="u"/><mc:Fallback/></mc:AlternateContent></x:worksheet>)");
  xlsx_declare_namespaces(root, {});
  std::vector<std::string> names;
  for (const auto& a : root.attributes) names.push_back(a.name);
  EXPECT_EQ(names, (std::vector<std::string>{"xmlns", "xmlns:r", "xmlns:mc", "xmlns:x14ac",
                                             "xmlns:xr", "mc:Ignorable", "xr:uid"}));
  EXPECT_EQ(root.attributes[1].value,
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
  ASSERT_EQ(root.children.size(), 2u);  // the choice-only alternate content is gone
  const auto& kept = *root.children[1].element();
  ASSERT_EQ(kept.children.size(), 1u);
  EXPECT_EQ(kept.children[0].element()->name, "mc:Fallback");
}

}  // namespace
}  // namespace vexil::xlsx
