#include "tabulorix/xlsx/pivot/pivot_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "tabulorix/model/cell_store.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/read/tests/frame_test_support.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace tabulorix::xlsx {
namespace {

model::Workbook book() {
  model::Workbook wb = model::new_workbook();
  return wb;
}

void set(model::Workbook& wb, std::uint32_t row, std::uint32_t col, core::Value v) {
  model::Cell cell;
  cell.value = std::move(v);
  model::cell_store_set(model::sheet_make_mut(wb, 0).cells, row, col, std::move(cell));
}

std::string part(const WrittenPackage& p, std::string_view name) {
  return testing::archive_entry_text(p.bytes, name);
}

bool has(const std::string& text, std::string_view what) {
  return text.find(what) != std::string::npos;
}

model::PivotTable table(std::string source) {
  model::PivotTable t;
  t.name = "  ";
  t.source = std::move(source);
  t.anchor = {0, 8};
  t.rows = {{"Region", model::PivotSort::Asc, model::PivotDateGroup::None, {}}};
  t.values = {{"Sales", model::PivotFunc::Sum, "", model::PivotShowAs::Normal, std::nullopt},
              {"sales", model::PivotFunc::Sum, "", model::PivotShowAs::Normal, std::nullopt}};
  return t;
}

TEST(PivotWriter, CacheFieldsItemsAndTables) {
  model::Workbook wb = book();
  const char* headers[] = {"Region", "", "Region", "Sales", "sales", "SALES"};
  for (std::uint32_t c = 0; c < 6; ++c)
    if (headers[c][0]) set(wb, 0, c, core::Value::text(headers[c]));
  const char* regions[] = {"East", "east", "West"};
  for (std::uint32_t r = 1; r <= 3; ++r) {
    set(wb, r, 0, core::Value::text(regions[r - 1]));
    set(wb, r, 3, core::Value::number(r == 2 ? 2.5 : 1));
  }
  set(wb, 5, 0, core::Value::text("North"));  // a blank row 4 in between is no record
  model::sheet_make_mut(wb, 0).pivots.push_back(table("Sheet1!A1:F6"));
  auto saved = write_workbook_package(wb, PackageKind::StandardWorkbook, "Book.xlsx");
  ASSERT_TRUE(saved);
  const std::string def = part(*saved, "xl/pivotCache/pivotCacheDefinition1.xml");
  EXPECT_TRUE(has(def, R"(<cacheField name="Region" numFmtId="0">)")) << def;
  EXPECT_TRUE(has(def, R"(<cacheField name="Column2" numFmtId="0">)"));
  EXPECT_TRUE(has(def, R"(<cacheField name="Region2" numFmtId="0">)"));
  EXPECT_TRUE(has(def, R"(<cacheField name="sales2" numFmtId="0">)"));
  EXPECT_TRUE(has(def, R"(<cacheField name="SALES3" numFmtId="0">)"));
  EXPECT_TRUE(has(
      def,
      R"(<sharedItems containsString="0" containsBlank="1" containsNumber="1" minValue="1" maxValue="2.5"/>)"));
  EXPECT_TRUE(
      has(def, R"(<sharedItems count="3"><s v="East"/><s v="West"/><s v="North"/></sharedItems>)"));
  EXPECT_TRUE(has(def, R"(recordCount="4")"));
  const std::string table_part = part(*saved, "xl/pivotTables/pivotTable1.xml");
  EXPECT_TRUE(has(table_part, R"(name="PivotTable1")"));
  EXPECT_TRUE(has(table_part, R"(<dataField name="Sum of Sales" fld="3")"));
  EXPECT_TRUE(has(table_part, R"(<dataField name="Sum of Sales2" fld="3")")) << table_part;
  EXPECT_TRUE(
      has(part(*saved, "xl/workbook.xml"), R"(<pivotCaches><pivotCache cacheId="1" r:id=)"));

  auto read = read_workbook_package(saved->bytes);
  ASSERT_TRUE(read) << read.error().text;
  ASSERT_EQ(read->workbook.sheets[0]->pivots.size(), 1u);
  const model::PivotTable& back = read->workbook.sheets[0]->pivots[0];
  EXPECT_EQ(back.source, "Sheet1!A1:F6");
  ASSERT_EQ(back.rows.size(), 1u);
  EXPECT_EQ(back.rows[0].source_col, "Region");
  ASSERT_EQ(back.values.size(), 2u);
  EXPECT_EQ(back.values[1].name, "Sum of Sales2");
  for (const auto& n : read->notices) ADD_FAILURE() << n;
}

TEST(PivotWriter, SourceResolution) {
  model::Workbook wb = book();
  set(wb, 1, 1, core::Value::number(1));
  set(wb, 8, 5, core::Value::number(1));
  const auto cut = resolve_pivot_source(wb, "A:C", 0, 0);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->source_element, R"(<worksheetSource ref="B2:C9" sheet="Sheet1"/>)");
  EXPECT_TRUE(resolve_pivot_source(wb, "==Sheet1!A1:C10", 0, 0));
  EXPECT_TRUE(resolve_pivot_source(wb, " Sheet1!A1:C10 ", 0, 0));
  EXPECT_FALSE(resolve_pivot_source(wb, "Nowhere!A1:C10", 0, 0));
  wb.names.push_back({"Data", std::nullopt, "Sheet1!A1:B3", std::nullopt, false});
  const auto named = resolve_pivot_source(wb, "Data", 0, 0);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->source_element, R"(<worksheetSource name="Data"/>)");
  for (int i = 0; i < 5; ++i)
    wb.names.push_back({"Chain" + std::to_string(i), std::nullopt, "Chain" + std::to_string(i + 1),
                        std::nullopt, false});
  wb.names.push_back({"Chain5", std::nullopt, "Sheet1!A1:B3", std::nullopt, false});
  EXPECT_FALSE(resolve_pivot_source(wb, "Chain0", 0, 0));
  EXPECT_FALSE(resolve_pivot_source(wb, "Chain1", 0, 0));  // five names
  EXPECT_TRUE(resolve_pivot_source(wb, "Chain2", 0, 0));   // four
}

TEST(PivotWriter, LargeSourcesWriteNoRecords) {
  model::Workbook wb = book();
  for (std::uint32_t c = 0; c < 10; ++c) set(wb, 0, c, core::Value::text("F" + std::to_string(c)));
  for (std::uint32_t r = 1; r <= 200'001; ++r) set(wb, r, 0, core::Value::number(r));
  auto t = table("Sheet1!A1:J200002");
  t.rows.clear();
  t.values = {{"F0", model::PivotFunc::Sum, "", model::PivotShowAs::Normal, std::nullopt}};
  model::sheet_make_mut(wb, 0).pivots.push_back(t);
  auto saved = write_workbook_package(wb, PackageKind::StandardWorkbook, "Book.xlsx");
  ASSERT_TRUE(saved);
  const std::string def = part(*saved, "xl/pivotCache/pivotCacheDefinition1.xml");
  EXPECT_TRUE(has(def, R"( saveData="0")"));
  EXPECT_EQ(part(*saved, "xl/pivotCache/pivotCacheRecords1.xml"), "<missing>");
}

TEST(PivotWriter, ItemKeysAndTexts) {
  EXPECT_EQ(pivot_item_key(core::Value::text("Apple")), pivot_item_key(core::Value::text("APPLE")));
  EXPECT_EQ(pivot_item_key(core::Value::number(-0.0)), pivot_item_key(core::Value::number(0.0)));
  EXPECT_EQ(pivot_item_text(core::Value()), "(blank)");
  EXPECT_EQ(pivot_item_text(core::Value::boolean(true)), "TRUE");
  EXPECT_EQ(write_cache_value(core::Value::number(45322), false, true),
            R"(<d v="2024-01-31T00:00:00"/>)");
  EXPECT_EQ(write_cache_value(core::Value::text("a\"b"), false, false), R"(<s v="a&quot;b"/>)");
}

}  // namespace
}  // namespace tabulorix::xlsx

namespace tabulorix::xlsx {
namespace {

TEST(PivotWriter, DateGroups) {
  EXPECT_EQ(date_group_items(false, model::PivotDateGroup::Years, 45245, 45326),
            (std::vector<std::string>{"<11/15/2023", "2023", "2024", ">2/4/2024"}));
  EXPECT_EQ(date_group_items(false, model::PivotDateGroup::Months, 45245, 45326).size(), 14u);
  EXPECT_EQ(date_group_items(false, model::PivotDateGroup::Quarters, 45245, 45326).size(), 6u);
  EXPECT_EQ(date_group_items(false, model::PivotDateGroup::Days, 45245, 45326).size(), 368u);

  model::Workbook wb = book();
  set(wb, 0, 0, core::Value::text("Date"));
  set(wb, 0, 1, core::Value::text("Amount"));
  set(wb, 0, 2, core::Value::text("Years"));
  set(wb, 1, 0, core::Value::number(45245));
  set(wb, 2, 0, core::Value::number(45325.5));
  set(wb, 3, 1, core::Value::number(3));  // a blank date
  for (std::uint32_t r = 1; r <= 3; ++r) set(wb, r, 1, core::Value::number(r));
  model::PivotTable t = table("Sheet1!A1:C4");
  t.rows = {{"Date", model::PivotSort::Asc, model::PivotDateGroup::Months, {}},
            {"Date", model::PivotSort::Asc, model::PivotDateGroup::Years, {}}};
  t.values = {{"Amount", model::PivotFunc::Sum, "", model::PivotShowAs::Normal, std::nullopt}};
  model::sheet_make_mut(wb, 0).pivots.push_back(t);
  auto saved = write_workbook_package(wb, PackageKind::StandardWorkbook, "Book.xlsx");
  ASSERT_TRUE(saved);
  const std::string def = part(*saved, "xl/pivotCache/pivotCacheDefinition1.xml");
  EXPECT_TRUE(has(
      def,
      R"(<cacheField name="Date" numFmtId="14"><sharedItems containsSemiMixedTypes="0" containsNonDate="0" containsDate="1" containsString="0" containsBlank="1" minDate="2023-11-15T00:00:00" maxDate="2024-02-03T12:00:00"/><fieldGroup par="3" base="0"><rangePr groupBy="months")"))
      << def;
  EXPECT_TRUE(has(
      def,
      R"(<cacheField name="Years2" numFmtId="14" databaseField="0"><fieldGroup base="0"><rangePr groupBy="years")"));
  EXPECT_TRUE(
      has(part(*saved, "xl/pivotCache/pivotCacheRecords1.xml"), R"(<d v="2023-11-15T00:00:00"/>)"));
  auto read = read_workbook_package(saved->bytes);
  ASSERT_TRUE(read) << read.error().text;
  const auto& back = read->workbook.sheets[0]->pivots.at(0);
  ASSERT_EQ(back.rows.size(), 2u);
  EXPECT_EQ(back.rows[0].source_col, "Date");
  EXPECT_EQ(back.rows[0].date_group, model::PivotDateGroup::Months);
  EXPECT_EQ(back.rows[1].source_col, "Date");
  EXPECT_EQ(back.rows[1].date_group, model::PivotDateGroup::Years);
}

}  // namespace
}  // namespace tabulorix::xlsx
