#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tabulorix/xlsx/kept/kept_reader.h"
#include "tabulorix/xlsx/kept/kept_writer.h"
#include "tabulorix/xlsx/kept/relationship_ids.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/read/tests/frame_test_support.h"
#include "tabulorix/xlsx/write/package_writer.h"
#include "vexil/opc/archive.h"

namespace tabulorix::xlsx {
namespace {

using testing::make_zip;
using testing::PartList;
using testing::rels_part;
using testing::worksheet_xml;

constexpr std::string_view kTypes =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="xml" ContentType="application/xml"/><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="bin" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings"/>)"
    R"(<Override PartName="/xl/chartsheets/sheet3.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml"/>)"
    R"(<Override PartName="/xl/charts/chart1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawingml.chart+xml"/>)"
    R"(</Types>)";

PartList kept_package(std::string_view chart_formula = "Data!$A$1:$A$3",
                      std::string extra_rels = "") {
  const std::string workbook =
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<fileVersion appName="xl" lastEdited="7" rupBuild="2"/><sheets><sheet name="Data" sheetId="1" r:id="rId1"/>)"
      R"(<sheet name="Sales" sheetId="3" r:id="rId3"/><sheet name="Other" sheetId="2" r:id="rId2"/></sheets>)"
      R"(<externalReferences><externalReference r:id="rId5"/></externalReferences></workbook>)";
  PartList parts = {
      {"[Content_Types].xml", std::string(kTypes)},
      {"_rels/.rels", rels_part({{"rId1", "officeDocument", "xl/workbook.xml"},
                                 {"rId2", "custom-properties", "docProps/custom.xml"}})},
      {"docProps/custom.xml", "<Properties/>"},
      {"xl/workbook.xml", workbook},
      {"xl/_rels/workbook.xml.rels",
       rels_part({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                  {"rId2", "worksheet", "worksheets/sheet2.xml"},
                  {"rId3", "chartsheet", "chartsheets/sheet3.xml"},
                  {"rId4", "customXml", "../customXml/item1.xml"},
                  {"rId5", "externalLink", "externalLinks/externalLink1.xml"},
                  {"rId6", "connections", "connections.xml"}})},
      {"xl/worksheets/sheet1.xml", worksheet_xml()},
      {"xl/worksheets/sheet2.xml", worksheet_xml()},
      {"xl/worksheets/_rels/sheet1.xml.rels",
       rels_part({{"rId1", "printerSettings", "../printerSettings/printerSettings1.bin"}})},
      {"xl/worksheets/_rels/sheet2.xml.rels",
       rels_part({{"rId1", "printerSettings", "../printerSettings/printerSettings1.bin"}})},
      {"xl/printerSettings/printerSettings1.bin", "PRN"},
      {"xl/chartsheets/sheet3.xml", "<chartsheet/>"},
      {"xl/chartsheets/_rels/sheet3.xml.rels",
       rels_part({{"rId1", "drawing", "../drawings/drawing1.xml"}})},
      {"xl/drawings/drawing1.xml", "<wsDr/>"},
      {"xl/drawings/_rels/drawing1.xml.rels",
       rels_part({{"rId1", "chart", "../charts/chart1.xml"}})},
      {"xl/charts/chart1.xml",
       "<c:chartSpace xmlns:c=\"c\"><c:f>" + std::string(chart_formula) + "</c:f></c:chartSpace>"},
      {"customXml/item1.xml", "<data/>"},
      {"xl/externalLinks/externalLink1.xml", "<externalLink/>"},
      {"xl/connections.xml", "<connections/>"}};
  (void)extra_rels;
  return parts;
}

std::string entry(const std::vector<std::uint8_t>& zip, std::string_view name) {
  return testing::archive_entry_text(zip, name);
}

bool has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

TEST(KeptParts, ReadAndSaveBack) {
  auto read = read_workbook_package(make_zip(kept_package()));
  ASSERT_TRUE(read) << read.error().text;
  const auto& wb = read->workbook;
  ASSERT_TRUE(wb.passthrough);
  EXPECT_EQ(wb.passthrough->chart_sheets.size(), 1u);
  EXPECT_EQ(wb.passthrough->package_relationships.size(), 1u);
  EXPECT_NE(std::ranges::find(
                read->notices,
                "links to external workbooks were kept; they are not followed or refreshed"),
            read->notices.end());

  auto saved = write_workbook_package(wb, PackageKind::StandardWorkbook, "Book.xlsx");
  ASSERT_TRUE(saved);
  const std::string rels = entry(saved->bytes, "xl/_rels/workbook.xml.rels");
  // Kept workbook relationships come first, in their kept order.
  EXPECT_TRUE(has(
      rels,
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXml" Target="/customXml/item1.xml"/>)"))
      << rels;
  EXPECT_TRUE(has(
      rels,
      R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="/xl/chartsheets/kept1.xml"/>)"));
  EXPECT_EQ(entry(saved->bytes, "customXml/item1.xml"), "<data/>");
  EXPECT_EQ(entry(saved->bytes, "xl/printerSettings/printerSettings1.bin"), "PRN");
  EXPECT_TRUE(has(entry(saved->bytes, "xl/worksheets/_rels/sheet2.xml.rels"), "printerSettings1_"));
  const std::string workbook = entry(saved->bytes, "xl/workbook.xml");
  EXPECT_TRUE(has(workbook, R"(<fileVersion appName="xl" lastEdited="7" rupBuild="2"/>)"));
  EXPECT_TRUE(has(workbook, R"(<sheet name="Data" sheetId="1" r:id=)"));
  EXPECT_TRUE(has(workbook, R"(<sheet name="Sales" sheetId="3" r:id="rId3"/><sheet name="Other")"))
      << workbook;
  EXPECT_TRUE(has(workbook, R"(<externalReference r:id="rId4"/>)")) << workbook;
  EXPECT_TRUE(has(
      entry(saved->bytes, "_rels/.rels"),
      R"(Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties" Target="/docProps/custom.xml")"));

  // Saving twice gives the same bytes; reading the saved file keeps the same content.
  auto again = write_workbook_package(wb, PackageKind::StandardWorkbook, "Book.xlsx");
  EXPECT_EQ(saved->bytes, again->bytes);
  auto reread = read_workbook_package(saved->bytes);
  ASSERT_TRUE(reread) << reread.error().text;
  ASSERT_TRUE(reread->workbook.passthrough);
  EXPECT_EQ(reread->workbook.passthrough->chart_sheets.size(), 1u);
}

TEST(KeptParts, ChartSheetsThatNoLongerFit) {
  for (const std::string_view formula : {"'Old Data'!$B$2:$B$9", "Data!A1"}) {
    auto read = read_workbook_package(make_zip(kept_package(formula)));
    ASSERT_TRUE(read);
    auto saved = write_workbook_package(read->workbook, PackageKind::StandardWorkbook, "Book.xlsx");
    const bool fits = formula == "Data!A1";
    EXPECT_EQ(has(entry(saved->bytes, "xl/workbook.xml"), "name=\"Sales\""), fits) << formula;
    EXPECT_EQ(entry(saved->bytes, "xl/charts/kept3.xml") != "<missing>" ||
                  entry(saved->bytes, "xl/charts/kept2.xml") != "<missing>" ||
                  entry(saved->bytes, "xl/charts/kept1.xml") != "<missing>",
              fits)
        << formula;
  }
  // A sheet now bearing the name (any case) drops the chart sheet.
  auto read = read_workbook_package(make_zip(kept_package()));
  model::Workbook wb = read->workbook;
  model::sheet_make_mut(wb, 1).name = "SALES";
  auto saved = write_workbook_package(wb, PackageKind::StandardWorkbook, "Book.xlsx");
  EXPECT_FALSE(has(entry(saved->bytes, "xl/workbook.xml"), "name=\"Sales\""));
}

TEST(KeptParts, ReadingRefusals) {
  // Strict packages keep nothing.
  PartList strict = kept_package();
  strict[1].second =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" )"
      R"(Type="http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
  auto r = read_workbook_package(make_zip(strict));
  if (r) {
    EXPECT_FALSE(r->workbook.passthrough);
    EXPECT_NE(
        std::ranges::find(r->notices, "chart sheet \"Sales\" was skipped and is not kept on save"),
        r->notices.end());
  }
  // A part without a content type refuses its item, nothing else.
  PartList untyped = kept_package();
  for (auto& [name, text] : untyped)
    if (name == "xl/_rels/workbook.xml.rels") {
      const std::string from = "connections.xml";
      text.replace(text.find(from), from.size(), "connections");
    }
  untyped.emplace_back("xl/connections", "<connections/>");
  auto u = read_workbook_package(make_zip(untyped));
  ASSERT_TRUE(u);
  EXPECT_NE(std::ranges::find(
                u->notices,
                "connections part xl/connections was dropped: xl/connections has no content type"),
            u->notices.end());
}

TEST(RelationshipIds, RemapKeepsEverythingElse) {
  const std::string text =
      "<a xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\"><!-- c --><?pi x?><b "
      "r:id=\"rId1\"  z='1'/>"
      "<![CDATA[<x r:id=\"no\"/>]]><c q:id=\"rId1\" id=\"rId1\"/></a><d r:id=\"rId2\"/>";
  const auto out =
      remap_part_relationship_ids(text, [](std::string_view id) -> std::optional<std::string> {
        return id == "rId1" ? std::optional<std::string>("a&b\"")
                            : std::optional<std::string>("rId9");
      });
  ASSERT_TRUE(out);
  EXPECT_EQ(*out,
            "<a xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\"><!-- c --><?pi "
            "x?><b r:id=\"a&amp;b&quot;\" z=\"1\"/>"
            "<![CDATA[<x r:id=\"no\"/>]]><c q:id=\"rId1\" id=\"rId1\"/></a><d r:id=\"rId9\"/>");
  EXPECT_FALSE(remap_part_relationship_ids(
      text, [](std::string_view) { return std::optional<std::string>(); }));
  std::string deep;
  for (int i = 0; i < 257; ++i) deep += "<x>";
  EXPECT_FALSE(remap_part_relationship_ids(
      deep, [](std::string_view v) { return std::optional<std::string>(v); }));
}

TEST(KeptNames, UniquePartNamesAndSheetNames) {
  KeptPartsWriter w;
  EXPECT_EQ(unique_part_name(w, "customXml/item1.xml"), "customXml/item1.xml");
  EXPECT_EQ(unique_part_name(w, "CUSTOMXML/ITEM1.XML"), "CUSTOMXML/ITEM1_1.XML");
  EXPECT_EQ(unique_part_name(w, "xl/drawings/drawing1.xml"), "xl/drawings/kept2.xml");
  w.part_counter = UINT32_MAX;
  EXPECT_FALSE(unique_part_name(w, "xl/drawings/drawing1.xml"));
  EXPECT_EQ(formula_sheet_names("Sheet1!$A$1:$A$5"), std::vector<std::string>{"Sheet1"});
  EXPECT_EQ(formula_sheet_names("'Q1 ''24'!B2"), std::vector<std::string>{"Q1 '24"});
  EXPECT_EQ(formula_sheet_names("SUM(Data!A:A)"), std::vector<std::string>{"Data"});
  EXPECT_TRUE(formula_sheet_names("[1]Prices!A1").empty());
  EXPECT_EQ(rels_part_name_of("/xl/worksheets/sheet1.xml"), "xl/worksheets/_rels/sheet1.xml.rels");
  EXPECT_EQ(rels_part_name_of("workbook.xml"), "_rels/workbook.xml.rels");
  EXPECT_EQ(rels_part_name_of("/"), "_rels/.rels");
  EXPECT_EQ(rels_part_name_of("xl/"), "xl/_rels/.rels");
}

}  // namespace
}  // namespace tabulorix::xlsx

namespace tabulorix::xlsx {
namespace {

// A custom XML item whose relationships chain `depth` parts below it.
PartList chained(int depth) {
  PartList parts = kept_package();
  for (int i = 0; i < depth; ++i) {
    const std::string name = "customXml/c" + std::to_string(i) + ".xml";
    const std::string from =
        i == 0 ? "customXml/item1.xml" : "customXml/c" + std::to_string(i - 1) + ".xml";
    const auto slash = from.rfind('/');
    parts.emplace_back(from.substr(0, slash) + "/_rels" + from.substr(slash) + ".rels",
                       rels_part({{"rId1", "customXmlProps", "c" + std::to_string(i) + ".xml"}}));
    parts.emplace_back(name, "<x/>");
  }
  return parts;
}

TEST(KeptParts, DepthAndRelationshipLimits) {
  auto deep16 = read_workbook_package(make_zip(chained(16)));
  ASSERT_TRUE(deep16);
  EXPECT_EQ(std::ranges::count_if(deep16->workbook.passthrough->parts,
                                  [](const auto& p) { return p.name.starts_with("customXml/"); }),
            17);
  auto deep17 = read_workbook_package(make_zip(chained(17)));
  ASSERT_TRUE(deep17);
  EXPECT_NE(std::ranges::find(deep17->notices,
                              "customXml part customXml/item1.xml was dropped: its relationships "
                              "are nested too deeply"),
            deep17->notices.end());

  PartList many = kept_package();
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 10'001; ++i)
    rows.push_back({"rId" + std::to_string(i), "customXmlProps", "p.xml"});
  many.emplace_back("customXml/_rels/item1.xml.rels", rels_part(rows));
  many.emplace_back("customXml/p.xml", "<p/>");
  auto r = read_workbook_package(make_zip(many));
  ASSERT_TRUE(r);
  EXPECT_NE(std::ranges::find(
                r->notices,
                "customXml part customXml/item1.xml was dropped: customXml/_rels/item1.xml.rels: "
                "too many relationships"),
            r->notices.end());
}

}  // namespace
}  // namespace tabulorix::xlsx
