// Sheet protection, editable ranges, sparklines and hyperlinks with their limits.

#include "tabulorix/xlsx/read/sheet_protection_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabulorix/xlsx/read/new_sheet.h"

namespace tabulorix::xlsx {
namespace {

XlsxElement parse(std::string_view xml) { return *xlsx_parse_xml(xml); }

TEST(SheetProtection, PasswordsAndPermissions) {
  using model::PasswordHash;
  const std::vector<std::pair<std::string, std::optional<PasswordHash>>> cases = {
      {R"(<p password="CBEB"/>)", PasswordHash(model::PasswordHashLegacy{0xCBEB})},
      {R"(<p password="+0cbeb"/>)", PasswordHash(model::PasswordHashLegacy{0xCBEB})},
      {R"(<p password="1CBEB"/>)", PasswordHash(model::PasswordHashIterated{})},
      {R"(<p password="-1"/>)", PasswordHash(model::PasswordHashIterated{})},
      {R"(<p password=""/>)", PasswordHash(model::PasswordHashIterated{})},
      {R"(<p algorithmName="SHA-512" hashValue="aGFzaA==" saltValue="c2FsdA==" spinCount="100000" password="CBEB"/>)",
       PasswordHash(model::PasswordHashIterated{"SHA-512", "aGFzaA==", "c2FsdA==", 100000})},
      {R"(<p/>)", std::nullopt},
  };
  for (const auto& [xml, hash] : cases) EXPECT_EQ(read_protection_hash(parse(xml)), hash) << xml;
  EXPECT_EQ(read_protection_hash(parse(R"(<w workbookPassword="0001"/>)"), "workbook"),
            PasswordHash(model::PasswordHashLegacy{1}));

  model::Sheet sheet = model::new_sheet("S");
  read_sheet_protection(parse(R"(<sheetProtection sheet="0" password="CBEB"/>)"), sheet);
  EXPECT_FALSE(sheet.protection);
  read_sheet_protection(parse(R"(<sheetProtection sheet="1"/>)"), sheet);
  ASSERT_TRUE(sheet.protection);
  model::SheetProtection only_select;
  only_select.select_locked = only_select.select_unlocked = true;
  EXPECT_EQ(*sheet.protection, only_select);
  EXPECT_FALSE(sheet.protection->password_hash);
  read_sheet_protection(
      parse(
          R"(<sheetProtection sheet="1" selectLockedCells="1" sort="0" autoFilter="false" formatCells="1"/>)"),
      sheet);
  EXPECT_FALSE(sheet.protection->select_locked);
  EXPECT_TRUE(sheet.protection->sort && sheet.protection->autofilter);
  EXPECT_FALSE(sheet.protection->format_cells);

  read_protected_ranges(
      parse(R"(<protectedRanges><protectedRange name="In" sqref="A1:B2 D4" password="0001"/>
      <protectedRange name="Bad" sqref="??"/></protectedRanges>)"),
      sheet);
  ASSERT_EQ(sheet.edit_ranges.size(), 1u);
  EXPECT_EQ(sheet.edit_ranges[0].ranges.size(), 2u);
  EXPECT_EQ(sheet.edit_ranges[0].title, "In");
}

TEST(SheetSparklines, Groups) {
  model::Sheet sheet = model::new_sheet("S");
  const std::vector<std::uint32_t> palette;
  read_sparkline_groups(parse(R"(<sparklineGroups>
      <sparklineGroup type="column" markers="1"><colorSeries rgb="FF376092"/><sparklines>
        <sparkline><f>Data!A1:D1</f><sqref>E1</sqref></sparkline>
        <sparkline><f>Data!A2:D2</f><sqref>A1:A2</sqref></sparkline></sparklines></sparklineGroup>
      <sparklineGroup type="stacked"><sparklines><sparkline><sqref>E3</sqref></sparkline></sparklines></sparklineGroup>
    </sparklineGroups>)"),
                        palette, sheet);
  ASSERT_EQ(sheet.sparklines.size(), 2u);
  EXPECT_EQ(sheet.sparklines[0].source, "Data!A1:D1");
  EXPECT_EQ(sheet.sparklines[0].kind, model::SparklineKind::Column);
  EXPECT_TRUE(sheet.sparklines[0].markers);
  EXPECT_EQ(sheet.sparklines[1].kind, model::SparklineKind::WinLoss);
  EXPECT_EQ(sheet.sparklines[1].cell, (core::CellRef{2, 4}));
}

TEST(SheetHyperlinks, TargetsAndLimits) {
  vexil::xlsx::ReaderNotices notices;
  vexil::opc::Relationships rels;
  rels.items.push_back(
      {"rId1", "hyperlink", "https://example.com/a", "https://example.com/a", true});
  rels.items.push_back({"rId2", "hyperlink", std::string(8000, 'x'), std::string(8000, 'x'), true});
  model::Sheet sheet = model::new_sheet("S");
  const XlsxElement links = parse(R"(<hyperlinks>
      <hyperlink ref="A1:B2" r:id="rId1" location="top" tooltip="go"/>
      <hyperlink ref="C1" location="#Sheet2!A1"/>
      <hyperlink ref="C2" r:id="rId2" location=")" +
                                  std::string(200, 'y') + R"("/>
      <hyperlink ref="C3" location=""/>
      <hyperlink ref="??" location="x"/>
      <hyperlink ref="C4" location="Sheet2!B1"/>
    </hyperlinks>)");
  const XlsxElement* lists[] = {&links};
  read_sheet_hyperlinks(notices, rels, "S", lists, sheet);
  EXPECT_EQ(sheet.hyperlinks.size(), 6u);
  const model::Hyperlink& a1 = sheet.hyperlinks.at({1, 1});
  EXPECT_EQ(a1.target, "https://example.com/a#top");
  EXPECT_TRUE(a1.external);
  EXPECT_EQ(a1.tooltip, "go");
  const model::Hyperlink& c1 = sheet.hyperlinks.at({0, 2});
  EXPECT_EQ(c1.target, "Sheet2!A1");
  EXPECT_FALSE(c1.external);
  EXPECT_EQ(sheet.hyperlinks.at({3, 2}).target, "Sheet2!B1");
  EXPECT_EQ(notices.items(),
            (std::vector<std::string>{
                "sheet \"S\": hyperlinks longer than 8192 characters were dropped"}));

  // The 10,001st cell ends the sheet's hyperlinks.
  model::Sheet big = model::new_sheet("B");
  vexil::xlsx::ReaderNotices big_notices;
  const XlsxElement many = parse(R"(<hyperlinks><hyperlink ref="A1:J1001" location="Sheet2!A1"/>
      <hyperlink ref="Z1" location="Sheet2!A1"/></hyperlinks>)");
  const XlsxElement* big_lists[] = {&many};
  read_sheet_hyperlinks(big_notices, rels, "B", big_lists, big);
  EXPECT_EQ(big.hyperlinks.size(), 10'000u);
  EXPECT_FALSE(big.hyperlinks.contains({0, 25}));
  EXPECT_EQ(big_notices.items(),
            (std::vector<std::string>{
                "sheet \"B\": hyperlinks past the first 10000 cells were dropped"}));
}

}  // namespace
}  // namespace tabulorix::xlsx
