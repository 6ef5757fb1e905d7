// Tables and AutoFilters read from worksheets and table parts.

#include "tabulorix/xlsx/read/sheet_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexil/xlsx/limits.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xml/tree.h"

namespace tabulorix::xlsx {
namespace {

using model::FilterCriterion;

XlsxElement parse(std::string_view xml) { return *xlsx_parse_xml(xml); }

struct Filters {
  std::vector<model::Style> dxfs = std::vector<model::Style>(1);
  vexil::xlsx::ReaderNotices notices;
  FilterReadContext context() { return {dxfs, &notices}; }
};

TEST(SheetTables, FilterColumns) {
  Filters f;
  f.dxfs[0].fill.fg = model::Color::from_rgb(0xFF0000);
  const auto filter = read_autofilter(f.context(), parse(R"(<autoFilter ref="A1:F9">
      <filterColumn colId="0"><top10 val="2.7"/></filterColumn>
      <filterColumn colId="1"><top10 top="0" percent="1"/></filterColumn>
      <filterColumn colId="2"><dynamicFilter type="today"/></filterColumn>
      <filterColumn colId="2"><dynamicFilter type="thisMonth"/></filterColumn>
      <filterColumn colId="3"><customFilters and="1"><customFilter operator="greaterThan" val="1"/>
        <customFilter val="x"/><customFilter operator="lessThan" val="9"/></customFilters></filterColumn>
      <filterColumn colId="4"><filters blank="1"><filter val="a"/><dateGroupItem year="2024"/></filters></filterColumn>
      <filterColumn colId="5"><colorFilter dxfId="0"/></filterColumn>
      <filterColumn colId="5"><colorFilter dxfId="1"/></filterColumn>
      <filterColumn colId="6"><dynamicFilter type="belowAverage"/></filterColumn>
      <filterColumn><top10/></filterColumn>
      <filterColumn colId="7"><top10 val="-5"/></filterColumn>
      <filterColumn colId="8"><top10 val="5000000000"/></filterColumn>
    </autoFilter>)"));
  ASSERT_TRUE(filter);
  const auto& c = filter->criteria;
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[0], (model::FilterPair{0, FilterCriterion(FilterCriterion::Top10{false, false, 2})}));
  EXPECT_EQ(c[1], (model::FilterPair{1, FilterCriterion(FilterCriterion::Top10{true, true, 10})}));
  const auto* custom = c[2].second.get_if<FilterCriterion::Custom>();
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->a, (model::FilterCondition{">", "1"}));
  EXPECT_EQ(custom->b, (model::FilterCondition{"=", "x"}));
  EXPECT_TRUE(custom->and_);
  EXPECT_EQ(c[3].second, FilterCriterion(FilterCriterion::Values{{"a"}, true}));
  EXPECT_EQ(c[4].second,
            FilterCriterion(FilterCriterion::FillColor{model::Color::from_rgb(0xFF0000)}));
  EXPECT_EQ(c[5].second, FilterCriterion(FilterCriterion::AboveAverage{false}));
  EXPECT_EQ(c[6].second, FilterCriterion(FilterCriterion::Top10{false, false, 0}));
  EXPECT_EQ(c[7].second, FilterCriterion(FilterCriterion::Top10{false, false, 1'000'000'000}));
  EXPECT_EQ(f.notices.items(),
            (std::vector<std::string>{"date filters in AutoFilters are not supported"}));
  EXPECT_FALSE(
      read_autofilter(f.context(), parse(R"(<autoFilter><filterColumn colId="0"/></autoFilter>)")));
}

vexil::xlsx::XlsxTable table_record(std::string_view xml) {
  auto root = vexil::xml::parse_xml_tree(
      xml, vexil::xlsx::xlsx_part_xml_options(vexil::xlsx::kDefaultReadLimits));
  return *vexil::xlsx::xlsx_read_table(*root);
}

TEST(SheetTables, FromRecord) {
  Filters f;
  const model::Table plain = table_from_record(
      f.context(), table_record(R"(<table id="4" ref="B2:C5" headerRowCount="0" totalsRowShown="1"
          tableType="queryTable" connectionId="3"><tableStyleInfo name="TableStyleLight9"/></table>)"));
  EXPECT_EQ(plain.name, "Table");
  EXPECT_FALSE(plain.header_row);
  EXPECT_FALSE(plain.totals_row);
  EXPECT_EQ(plain.style, "TableStyleLight9");
  EXPECT_FALSE(plain.banded_rows || plain.banded_cols || plain.first_col || plain.last_col);
  EXPECT_FALSE(plain.filter_button);
  EXPECT_EQ(plain.table_type, std::nullopt);
  EXPECT_EQ(plain.connection_id, std::nullopt);

  const model::Table full = table_from_record(
      f.context(),
      table_record(R"(<table id="1" name="n" displayName="Sales" ref="A1:B4" headerRowCount="2"
          totalsRowCount="1" tableType="xml" connectionId="3"><autoFilter ref="A1:B3"/>
          <tableColumns count="2"><tableColumn id="1" name="Item"/><tableColumn id="2" name="Qty" totalsRowFunction="sum"/></tableColumns>
          <tableStyleInfo name="S" showRowStripes="1"/></table>)"));
  EXPECT_EQ(full.name, "Sales");
  EXPECT_TRUE(full.header_row && full.totals_row && full.filter_button && full.banded_rows);
  EXPECT_TRUE(full.filter.empty());
  ASSERT_EQ(full.columns.size(), 2u);
  EXPECT_EQ(full.columns[1].totals, model::TotalsFunction::Sum);
  EXPECT_EQ(full.table_type, "xml");
  EXPECT_EQ(full.connection_id, 3u);
}

}  // namespace
}  // namespace tabulorix::xlsx
