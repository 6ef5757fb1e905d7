#include "tabulorix/xlsx/pivot/pivot_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/read/tests/frame_test_support.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace tabulorix::xlsx {
namespace {

using testing::make_zip;
using testing::PartList;
using testing::rels_part;
using testing::worksheet_xml;

std::string cache_xml(std::string_view source, std::string_view fields) {
  return "<pivotCacheDefinition>" + std::string(source) + "<cacheFields>" + std::string(fields) +
         "</cacheFields></pivotCacheDefinition>";
}

constexpr std::string_view kSource =
    R"(<cacheSource type="worksheet"><worksheetSource ref="$A$1:$C$10"/></cacheSource>)";
constexpr std::string_view kFields =
    R"(<cacheField name="Region"><sharedItems><s v="East"/><s v="West"/></sharedItems></cacheField>)"
    R"(<cacheField name="Date"><fieldGroup base="1"><rangePr groupBy="hours"/></fieldGroup></cacheField>)"
    R"(<cacheField name="Amount"><sharedItems><n v="1.50"/><b v="1"/><m/></sharedItems></cacheField>)";

std::string table_xml(std::string_view name_attr, std::string_view location = "A3:C20") {
  return "<pivotTableDefinition" + std::string(name_attr) + " cacheId=\"3\"><location ref=\"" +
         std::string(location) +
         "\"/><pivotFields><pivotField sortType=\"descending\"><items><item x=\"0\"/><item x=\"1\" "
         "h=\"1\"/>"
         "<item t=\"default\"/></items></pivotField><pivotField/><pivotField/></pivotFields>"
         "<rowFields><field x=\"0\"/><field x=\"-2\"/><field "
         "x=\"1\"/></rowFields><colFields><field x=\"0\"/></colFields>"
         "<pageFields><pageField fld=\"2\" item=\"1\"/></pageFields>"
         "<dataFields><dataField fld=\"2\"/><dataField fld=\"2\" subtotal=\"count\"><extLst><ext "
         "uri=\"{80B1AD42-0C9F-45FF-B109-D57FB0F4F0B4}\"><xq:summary "
         "func=\"distinctCount\"/></ext></extLst></dataField>"
         "<dataField fld=\"2\" showDataAs=\"index\" "
         "name=\"\"/></dataFields></pivotTableDefinition>";
}

PartList package(std::string cache, std::string table2 = table_xml("")) {
  const std::string workbook =
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<sheets><sheet name="My Data" sheetId="1" r:id="rId1"/><sheet name="Two" sheetId="2" r:id="rId2"/></sheets>)"
      R"(<pivotCaches><pivotCache cacheId="3" r:id="rId3"/></pivotCaches></workbook>)";
  return {{"_rels/.rels", rels_part({{"rId1", "officeDocument", "xl/workbook.xml"}})},
          {"xl/workbook.xml", workbook},
          {"xl/_rels/workbook.xml.rels",
           rels_part({{"rId1", "worksheet", "worksheets/s1.xml"},
                      {"rId2", "worksheet", "worksheets/s2.xml"},
                      {"rId3", "pivotCacheDefinition", "pivotCache/def1.xml"}})},
          {"xl/worksheets/s1.xml", worksheet_xml()},
          {"xl/worksheets/s2.xml", worksheet_xml()},
          {"xl/worksheets/_rels/s1.xml.rels",
           rels_part({{"rId1", "pivotTable", "../pivotTables/p1.xml"}})},
          {"xl/worksheets/_rels/s2.xml.rels",
           rels_part({{"rId1", "pivotTable", "../pivotTables/p2.xml"}})},
          {"xl/pivotTables/p1.xml", table_xml(" name=\" \"")},
          {"xl/pivotTables/p2.xml", std::move(table2)},
          {"xl/pivotCache/def1.xml", std::move(cache)}};
}

std::size_t count_of(const std::vector<std::string>& notices, std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count(notices, text));
}

TEST(PivotReader, TablesSharingOneCache) {
  auto r = read_workbook_package(make_zip(package(cache_xml(kSource, kFields))));
  ASSERT_TRUE(r) << r.error().text;
  const auto& one = r->workbook.sheets[0]->pivots;
  const auto& two = r->workbook.sheets[1]->pivots;
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(two.size(), 1u);
  const model::PivotTable& t = one[0];
  EXPECT_EQ(t.name, "PivotTable1");
  EXPECT_EQ(two[0].name, "PivotTable2");
  EXPECT_EQ(t.source, "'My Data'!A1:C10");
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].source_col, "Region");
  EXPECT_EQ(t.rows[0].sort, model::PivotSort::Desc);
  EXPECT_EQ(t.rows[1].source_col, "Date");  // ungrouped
  EXPECT_TRUE(t.columns.empty());           // Region is on rows already
  EXPECT_TRUE(t.values_on_rows);
  EXPECT_EQ(t.values_position, 1u);
  ASSERT_EQ(t.filters.size(), 2u);
  EXPECT_EQ(t.filters[0].source_col, "Amount");
  EXPECT_EQ(t.filters[0].selected, (std::vector<std::string>{"TRUE"}));
  EXPECT_EQ(t.filters[1].selected, (std::vector<std::string>{"East"}));
  ASSERT_EQ(t.values.size(), 3u);
  EXPECT_EQ(t.values[0].name, "Sum of Amount");
  EXPECT_EQ(t.values[1].func, model::PivotFunc::DistinctCount);
  EXPECT_EQ(t.values[1].name, "Distinct Count of Amount");
  EXPECT_EQ(t.values[2].name, "");
  EXPECT_EQ(t.values[2].show_as, model::PivotShowAs::Normal);
  EXPECT_EQ(t.anchor, (core::CellRef{2, 0}));
  EXPECT_EQ(t.last_range->start.row, 0u);
  EXPECT_EQ(count_of(r->notices,
                     "PivotTable grouping of \"Date\" is not supported; the field is ungrouped"),
            1u);
  EXPECT_EQ(count_of(r->notices, "PivotTable show-values-as index is not supported"), 1u);
}

TEST(PivotReader, RefusedCaches) {
  auto external = read_workbook_package(
      make_zip(package(cache_xml(R"(<cacheSource type="external"/>)", kFields))));
  ASSERT_TRUE(external);
  EXPECT_TRUE(external->workbook.sheets[0]->pivots.empty());
  EXPECT_TRUE(external->workbook.sheets[1]->pivots.empty());
  EXPECT_EQ(
      count_of(external->notices,
               "PivotTables with a external data source are not supported; kept as plain cells"),
      1u);
  // A source in another workbook stays plain cells, even when a local sheet has its name.
  auto other = read_workbook_package(make_zip(package(cache_xml(
      R"(<cacheSource type="worksheet"><worksheetSource ref="A1:C10" sheet="My Data" r:id="rId1"/></cacheSource>)",
      kFields))));
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->workbook.sheets[0]->pivots.empty());
  EXPECT_EQ(
      count_of(
          other->notices,
          "a PivotTable's source is in another workbook; its source reference may not resolve"),
      1u);
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "<cacheField name=\"F" + std::to_string(i) + "\"/>";
  auto wide = read_workbook_package(make_zip(package(cache_xml(kSource, many))));
  ASSERT_TRUE(wide);
  EXPECT_EQ(count_of(wide->notices,
                     "xl/pivotCache/def1.xml: cache fields past 16384 were dropped; its "
                     "PivotTables may be incomplete"),
            1u);
  auto no_location = read_workbook_package(
      make_zip(package(cache_xml(kSource, kFields), table_xml(" name=\"T\"", "nowhere"))));
  ASSERT_TRUE(no_location);
  EXPECT_EQ(
      count_of(no_location->notices, "PivotTable \"T\" has no valid location; kept as plain cells"),
      1u);
}

TEST(PivotReader, CacheItemTexts) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"(<n v="1.50"/>)", "1.5"},
      {R"(<n v="abc"/>)", "abc"},
      {R"(<b v="1"/>)", "TRUE"},
      {R"(<b v="0"/>)", "FALSE"},
      {"<m/>", "(blank)"},
      {R"(<s v=" x "/>)", " x "},
      {R"(<d v="2024-01-31T00:00:00"/>)", "45322"}};
  for (const auto& [xml, text] : cases)
    EXPECT_EQ(cache_item_text(*xlsx_parse_xml(xml), false), text) << xml;
}

}  // namespace
}  // namespace tabulorix::xlsx

namespace tabulorix::xlsx {
namespace {

// Two pivot tables over one cache, built by a peer (read/tests/data/make_pivot_fixture.py).
TEST(PivotReader, PeerFixtureReadsAndSavesBack) {
  std::ifstream in(std::string(TBX_TEST_DATA) + "/pivots_libreoffice.xlsx", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  auto r = read_workbook_package(bytes);
  ASSERT_TRUE(r) << r.error().text;
  const auto& pivots = r->workbook.sheets[0]->pivots;
  ASSERT_EQ(pivots.size(), 2u);
  EXPECT_EQ(pivots[0].source, "Data!A1:C6");
  ASSERT_EQ(pivots[0].rows.size(), 1u);
  EXPECT_EQ(pivots[0].rows[0].source_col, "Region");
  ASSERT_EQ(pivots[1].values.size(), 1u);
  EXPECT_EQ(pivots[1].values[0].func, model::PivotFunc::Count);
  auto saved = write_workbook_package(r->workbook, PackageKind::StandardWorkbook, "Book.xlsx");
  ASSERT_TRUE(saved);
  auto again = read_workbook_package(saved->bytes);
  ASSERT_TRUE(again);
  const auto& back = again->workbook.sheets[0]->pivots;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].rows, pivots[0].rows);
  EXPECT_EQ(back[1].values[0].func, model::PivotFunc::Count);
  EXPECT_EQ(back[0].anchor, pivots[0].anchor);
}

}  // namespace
}  // namespace tabulorix::xlsx
