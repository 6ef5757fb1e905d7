#include "tabulorix/xlsx/read/package_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/read/tests/frame_test_support.h"

namespace tabulorix::xlsx {
namespace {

using testing::make_zip;
using testing::PartList;
using testing::rels_part;
using testing::workbook_xml;
using testing::worksheet_xml;
using Kind = XlsxReadError::Kind;

// A package whose workbook part is `workbook` with the given workbook relationships; every
// relationship of type worksheet gets a small sheet part.
PartList package(const std::string& workbook, const std::vector<std::vector<std::string>>& rels,
                 std::string_view workbook_name = "xl/workbook.xml") {
  PartList parts = {
      {"_rels/.rels", rels_part({{"rId1", "officeDocument", std::string(workbook_name)}})},
      {std::string(workbook_name), workbook},
      {"xl/_rels/workbook.xml.rels", rels_part(rels)}};
  for (const auto& r : rels)
    if (r[1] == "worksheet")
      parts.emplace_back("xl/" + r[2], worksheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"));
  return parts;
}

std::expected<WorkbookRead, XlsxReadError> read(const PartList& parts) {
  return read_workbook_package(make_zip(parts));
}

std::vector<std::string> sheet_names(const model::Workbook& wb) {
  std::vector<std::string> out;
  for (const auto& s : wb.sheets) out.push_back(s->name);
  return out;
}

std::string shown(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  return core::value_display_text(model::cell_value(sheet, row, col));
}

bool has_notice(const WorkbookRead& r, std::string_view text) {
  return std::ranges::find(r.notices, text) != r.notices.end();
}

TEST(ReadWorkbookPackage, WorkbookPartFallbacks) {
  const std::string one_sheet = workbook_xml({{"S", "rId1"}});
  const std::vector<std::vector<std::string>> sheet_rel = {
      {"rId1", "worksheet", "worksheets/s1.xml"}};
  {
    // The officeDocument target is missing, but xl/workbook.xml is there.
    PartList parts = package(one_sheet, sheet_rel);
    parts[0].second = rels_part({{"rId1", "officeDocument", "xl/book.xml"}});
    auto r = read(parts);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(sheet_names(r->workbook), std::vector<std::string>{"S"});
  }
  struct Failing {
    const char* what;
    PartList parts;
    XlsxReadError error;
  };
  const std::vector<Failing> failing = {
      {"OpenDocument",
       {{"content.xml", "<office:document-content/>"}, {"mimetype", "x"}},
       {Kind::Invalid, "this is an OpenDocument file, not XLSX"}},
      {"nothing", {{"other.xml", "<a/>"}}, {Kind::Invalid, "no workbook part"}},
      {"worksheet root",
       package("<worksheet/>", sheet_rel),
       {Kind::Invalid, "unexpected root element <worksheet> in workbook part"}},
  };
  for (const auto& f : failing) {
    auto r = read(f.parts);
    ASSERT_FALSE(r) << f.what;
    EXPECT_EQ(r.error(), f.error) << f.what;
  }
  // Only the local name of the root counts.
  std::string prefixed = one_sheet;
  prefixed.replace(0, 9, "<x:workbook xmlns:x=\"urn:x\"");
  prefixed.replace(prefixed.size() - 11, 11, "</x:workbook>");
  auto ok = read(package(prefixed, sheet_rel));
  ASSERT_TRUE(ok) << ok.error().text;
  EXPECT_EQ(ok->workbook.sheets.size(), 1u);
}

TEST(ReadWorkbookPackage, SheetCountLimit) {
  for (const std::size_t n : {std::size_t{4096}, std::size_t{4097}}) {
    std::vector<std::pair<std::string, std::string>> sheets;
    for (std::size_t i = 0; i < n; ++i) sheets.emplace_back("S" + std::to_string(i), "rId1");
    auto r = read(package(workbook_xml(sheets), {{"rId1", "worksheet", "worksheets/s.xml"}}));
    if (n == 4096) {
      ASSERT_TRUE(r) << r.error().text;
      EXPECT_EQ(r->workbook.sheets.size(), 4096u);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(),
                (XlsxReadError{Kind::TooLarge, "the workbook has more than 4096 sheets"}));
    }
  }
}

TEST(ReadWorkbookPackage, SkippedSheets) {
  const std::string defined =
      R"(<definedNames><definedName name="OnDialog" localSheetId="1">1</definedName>)"
      R"(<definedName name="OnData" localSheetId="2">2</definedName></definedNames>)";
  auto r = read(package(
      workbook_xml({{"Lost", "rId9"}, {"Dlg", "rId2"}, {"Data", "rId1"}, {"Lost", "rId8"}},
                   R"(<bookViews><workbookView activeTab="1"/></bookViews>)", defined),
      {{"rId1", "worksheet", "worksheets/s1.xml"}, {"rId2", "dialogsheet", "dialogsheets/d.xml"}}));
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(sheet_names(r->workbook), std::vector<std::string>{"Data"});
  EXPECT_TRUE(has_notice(*r, "sheet \"Dlg\" is a dialogsheet and was skipped"));
  EXPECT_EQ(std::ranges::count(r->notices, std::string("sheet \"Lost\" has no part; skipped")), 1);
  ASSERT_EQ(r->workbook.names.size(), 1u);
  EXPECT_EQ(r->workbook.names[0].name, "OnData");
  EXPECT_EQ(r->workbook.names[0].scope, 0u);
  EXPECT_EQ(r->workbook.active_sheet, 0u);

  auto none = read(
      package(workbook_xml({{"Dlg", "rId2"}}), {{"rId2", "dialogsheet", "dialogsheets/d.xml"}}));
  ASSERT_TRUE(none) << none.error().text;
  EXPECT_EQ(sheet_names(none->workbook), std::vector<std::string>{"Sheet1"});
  EXPECT_TRUE(has_notice(*none, "the workbook has no worksheets; added an empty sheet"));
}

TEST(ReadWorkbookPackage, SheetIdsAndStates) {
  const std::string workbook =
      std::string("<workbook ") + std::string(testing::kMainNs) + "><sheets>" +
      R"(<sheet name="A" sheetId=" 7 " state="hidden" r:id="rId1"/>)"
      R"(<sheet name="B" sheetId="x" state="veryHidden" r:id="rId2"/>)"
      R"(<sheet name="C" state="Hidden" r:id="rId3"/>)"
      R"(<sheet name="D" sheetId="4294967296" r:id="rId4"/></sheets></workbook>)";
  auto r = read(package(workbook, {{"rId1", "worksheet", "worksheets/s1.xml"},
                                   {"rId2", "worksheet", "worksheets/s2.xml"},
                                   {"rId3", "worksheet", "worksheets/s3.xml"},
                                   {"rId4", "worksheet", "worksheets/s4.xml"}}));
  ASSERT_TRUE(r) << r.error().text;
  ASSERT_EQ(r->workbook.sheets.size(), 4u);
  const std::vector<std::pair<std::uint32_t, model::SheetVisibility>> expected = {
      {7, model::SheetVisibility::Hidden},
      {0, model::SheetVisibility::VeryHidden},
      {0, model::SheetVisibility::Visible},
      {0, model::SheetVisibility::Visible}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(r->workbook.sheets[i]->sheet_id, expected[i].first) << i;
    EXPECT_EQ(r->workbook.sheets[i]->visibility, expected[i].second) << i;
  }
}

TEST(ReadWorkbookPackage, DamagedSheetAndOptionalParts) {
  PartList parts = package(workbook_xml({{"Good", "rId1"}, {"Bad", "rId2"}}),
                           {{"rId1", "worksheet", "worksheets/s1.xml"},
                            {"rId2", "worksheet", "worksheets/s2.xml"},
                            {"rId3", "styles", "styles.xml"},
                            {"rId4", "vbaProject", "vbaProject.bin"}});
  for (auto& [name, text] : parts)
    if (name == "xl/worksheets/s2.xml") text = "<worksheet><sheetData><row r=\"1\">\xFF</row>";
  auto r = read(parts);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(sheet_names(r->workbook), (std::vector<std::string>{"Good", "Bad"}));
  EXPECT_TRUE(has_notice(*r, "missing part xl/styles.xml"));
  EXPECT_FALSE(has_notice(*r, "no styles part"));
  EXPECT_TRUE(has_notice(*r, "macros (macro project) reference a missing part and were dropped"));
  EXPECT_FALSE(r->workbook.vba_project);
  const auto bad = std::ranges::find_if(
      r->notices, [](const std::string& n) { return n.starts_with("sheet \"Bad\" "); });
  ASSERT_NE(bad, r->notices.end());
  EXPECT_EQ(shown(*r->workbook.sheets[0], 0, 0), "1");

  auto bare =
      read(package(workbook_xml({{"S", "rId1"}}), {{"rId1", "worksheet", "worksheets/s1.xml"}}));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(has_notice(*bare, "no styles part"));
  EXPECT_EQ(bare->workbook.sheets[0]->print, model::PrintSettings{});
}

TEST(ReadWorkbookPackage, VbaAndProperties) {
  PartList parts = package(
      workbook_xml({{"S", "rId1"}}),
      {{"rId1", "worksheet", "worksheets/s1.xml"}, {"rId4", "vbaProject", "vbaProject.bin"}});
  parts.emplace_back("xl/vbaProject.bin", "\x01\x02macro");
  parts[0].second = rels_part({{"rId1", "officeDocument", "xl/workbook.xml"},
                               {"rId2", "metadata/core-properties", "docProps/core.xml"},
                               {"rId3", "extended-properties", "docProps/app.xml"}});
  parts.emplace_back(
      "docProps/core.xml",
      R"(<cp:coreProperties xmlns:cp="urn:cp" xmlns:dc="urn:dc"><dc:title>T</dc:title>)"
      R"(<dc:creator>Ann</dc:creator></cp:coreProperties>)");
  parts.emplace_back("docProps/app.xml", "<Properties><Company>Acme</Company></Properties>");
  auto r = read(parts);
  ASSERT_TRUE(r) << r.error().text;
  ASSERT_TRUE(r->workbook.vba_project);
  EXPECT_EQ(r->workbook.vba_project->size(), 7u);
  EXPECT_TRUE(has_notice(*r, "macros (macro project) were kept but not executed"));
  EXPECT_EQ(r->workbook.props.title, "T");
  EXPECT_EQ(r->workbook.props.author, "Ann");
  EXPECT_EQ(r->workbook.props.company, "Acme");
}

TEST(ReadWorkbookPackage, KeptParts) {
  PartList parts = package(
      workbook_xml({{"S", "rId1"}}, "",
                   R"(<externalReferences><externalReference r:id="rId5"/></externalReferences>)"
                   R"(<pivotCaches><pivotCache cacheId="3" r:id="rId6"/></pivotCaches>)"),
      {{"rId1", "worksheet", "worksheets/s1.xml"},
       {"rId5", "externalLink", "externalLinks/externalLink1.xml"},
       {"rId6", "pivotCacheDefinition", "pivotCache/def1.xml"}});
  parts.emplace_back("xl/worksheets/_rels/s1.xml.rels",
                     rels_part({{"rId1", "drawing", "../drawings/drawing1.xml"},
                                {"rId2", "printerSettings", "../printerSettings/p1.bin"},
                                {"rId3", "pivotTable", "../pivotTables/pt1.xml"}}));
  parts.emplace_back("xl/drawings/drawing1.xml", "<wsDr/>");
  parts.emplace_back("xl/drawings/_rels/drawing1.xml.rels",
                     rels_part({{"rId1", "chart", "../charts/chart1.xml"},
                                {"rId2", "image", "../drawings/drawing1.xml"}}));
  parts.emplace_back("xl/charts/chart1.xml", "<chartSpace/>");
  parts.emplace_back(
      "[Content_Types].xml",
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/xl/charts/chart1.xml" ContentType="chart/type"/></Types>)");
  parts.emplace_back("xl/printerSettings/p1.bin", "");
  parts.emplace_back("xl/pivotTables/pt1.xml", "<pivotTableDefinition/>");
  parts.emplace_back("xl/externalLinks/externalLink1.xml", "<externalLink/>");
  parts.emplace_back("xl/pivotCache/def1.xml", "<pivotCacheDefinition/>");
  auto r = read(parts);
  ASSERT_TRUE(r) << r.error().text;
  const auto& sheet = *r->workbook.sheets[0];
  ASSERT_TRUE(sheet.passthrough);
  std::vector<std::string> kept;
  for (const auto& p : sheet.passthrough->parts) kept.push_back(p.name);
  std::ranges::sort(kept);
  // The drawing and the pivot table are read into the model, not kept.
  EXPECT_EQ(kept, (std::vector<std::string>{"xl/printerSettings/p1.bin"}));
  EXPECT_TRUE(
      has_notice(*r, "PivotTable in xl/pivotTables/pt1.xml has no cache; kept as plain cells"));
  EXPECT_TRUE(
      has_notice(*r, "links to external workbooks were kept; they are not followed or refreshed"));
  for (const auto& p : sheet.passthrough->parts) {
    if (p.name == "xl/charts/chart1.xml") {
      EXPECT_EQ(p.content_type, "chart/type");
    }
    if (p.name == "xl/drawings/drawing1.xml") {
      EXPECT_EQ(p.content_type, "application/xml");
      ASSERT_TRUE(p.data);
      EXPECT_EQ(std::string(p.data->begin(), p.data->end()), "<wsDr/>");
    }
  }
  ASSERT_TRUE(r->workbook.passthrough);
  ASSERT_EQ(r->workbook.passthrough->parts.size(), 1u);
  EXPECT_EQ(r->workbook.passthrough->parts[0].name, "xl/externalLinks/externalLink1.xml");
  ASSERT_EQ(r->workbook.passthrough->fragments.size(), 1u);
  EXPECT_EQ(r->workbook.passthrough->fragments[0].first, "externalReferences");
  for (const auto& n : r->notices) EXPECT_EQ(n.find("printerSettings"), std::string::npos) << n;
}

TEST(UniqueSheetName, Cases) {
  SheetNameRegister reg;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Data", "Data"},
      {"data", "data (2)"},
      {" ", "Sheet3"},
      {"DATA", "DATA (3)"},
      {"a:b/c", "abc"},
      {std::string(40, 'x'), std::string(31, 'x')},
      {std::string(31, 'x'), std::string(25, 'x') + " (2)"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(unique_sheet_name(reg, cases[i].first, i == 2 ? 2 : i), cases[i].second) << i;
}

TEST(MapDecryptError, Cases) {
  using vexil::decrypt::DecryptError;
  using K = OpenDecryptError::Kind;
  const std::vector<std::pair<DecryptError, OpenDecryptError>> cases = {
      {{DecryptError::Kind::PasswordRequired, ""}, {K::WrongPassword, ""}},
      {{DecryptError::Kind::PasswordIncorrect, ""}, {K::WrongPassword, ""}},
      {{DecryptError::Kind::EncryptionUnsupported, "RC4"}, {K::UnsupportedEncryption, "RC4"}},
      {{DecryptError::Kind::DamagedFile, "short"}, {K::Damaged, "short"}},
      {{DecryptError::Kind::FileTooLarge, "big"}, {K::Damaged, "big"}},
      {{DecryptError::Kind::CryptoFailed, "aes"},
       {K::Damaged, "the cryptographic library failed (aes)"}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(map_decrypt_error(in), out) << out.text;
}

std::vector<std::uint8_t> fixture(const char* name) {
  std::ifstream in(std::string(TBX_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Workbooks written by peers: LibreOffice stores the values it computed; openpyxl stores none.
TEST(ReadWorkbookPackage, PeerFixtures) {
  for (const char* name : {"libreoffice_book.xlsx", "openpyxl_book.xlsx"}) {
    const auto bytes = fixture(name);
    ASSERT_FALSE(bytes.empty()) << name;
    auto r = read_workbook_package(bytes);
    ASSERT_TRUE(r) << name << ": " << r.error().text;
    const model::Workbook& wb = r->workbook;
    EXPECT_EQ(sheet_names(wb), (std::vector<std::string>{"Data", "Summary", "Hidden"})) << name;
    EXPECT_EQ(wb.sheets[2]->visibility, model::SheetVisibility::Hidden) << name;
    EXPECT_EQ(wb.active_sheet, 1u) << name;
    const model::Sheet& data = *wb.sheets[0];
    EXPECT_EQ(shown(data, 1, 0), "Apple") << name;
    EXPECT_EQ(shown(data, 7, 1), "TRUE") << name;
    const model::Cell* total = model::cell_store_get(data.cells, 1, 3);
    ASSERT_TRUE(total && total->formula) << name;
    EXPECT_EQ(total->formula->text, "B2*C2") << name;
    EXPECT_EQ(data.print.print_area, core::parse_range_a1("A1:E11")) << name;
    EXPECT_EQ(data.print.title_rows, (std::pair<std::uint32_t, std::uint32_t>(0, 0))) << name;
    ASSERT_EQ(data.merges.size(), 1u) << name;
    const auto totals =
        std::ranges::find(wb.names, std::string("Totals"), &model::DefinedName::name);
    ASSERT_NE(totals, wb.names.end()) << name;
    EXPECT_EQ(totals->formula, "Data!$D$2:$D$5") << name;
  }
  auto lo = read_workbook_package(fixture("libreoffice_book.xlsx"));
  ASSERT_TRUE(lo);
  EXPECT_EQ(shown(*lo->workbook.sheets[1], 0, 1), "14.85");
  EXPECT_EQ(shown(*lo->workbook.sheets[0], 1, 4), "few");
}

}  // namespace
}  // namespace tabulorix::xlsx
