#include "tabulorix/xlsx/write/sheet_elements.h"

#include <gtest/gtest.h>

#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace tabulorix::xlsx {
namespace {

TEST(SheetElements, ProtectionAttributesAndPasswords) {
  model::Sheet s = model::new_sheet("S");
  model::SheetProtection p;
  p.select_locked = p.select_unlocked = true;
  p.sort = p.autofilter = true;
  s.protection = p;
  std::vector<std::string> notices;
  EXPECT_EQ(write_protection_elements(s, notices),
            "<sheetProtection sheet=\"1\" objects=\"1\" scenarios=\"1\" sort=\"0\" "
            "autoFilter=\"0\"/>");
  s.protection->password = model::PasswordHash(model::PasswordHashLegacy{0xCBEB});
  EXPECT_NE(write_protection_elements(s, notices).find(" password=\"CBEB\"/>"), std::string::npos);
  s.protection->password.reset();
  s.protection->password_hash = 0x1234;
  EXPECT_EQ(write_protection_elements(s, notices).find("password"), std::string::npos);
  EXPECT_EQ(notices, (std::vector<std::string>{
                         "sheet \"S\": its protection password could not be saved; protect it "
                         "again"}));
  EXPECT_EQ(
      write_password_hash_attrs(model::PasswordHash(model::PasswordHashLegacy{0xAB}), "workbook"),
      " workbookPassword=\"00AB\"");
  EXPECT_EQ(
      write_password_hash_attrs(
          model::PasswordHash(model::PasswordHashIterated{"SHA-512", "aA==", "bB==", 100000}), ""),
      " algorithmName=\"SHA-512\" hashValue=\"aA==\" saltValue=\"bB==\" spinCount=\"100000\"");
}

TEST(SheetElements, MergesHyperlinksAndPageSetup) {
  model::Sheet s = model::new_sheet("S");
  s.merges = {{{2, 1}, {0, 0}}, {{4, 4}, {4, 4}}};
  EXPECT_EQ(write_merge_cells(s),
            "<mergeCells count=\"1\"><mergeCell ref=\"A1:B3\"/></mergeCells>");

  s.hyperlinks[{0, 0}] = {"a.xlsx#Sheet1!A1", std::nullopt, true};
  s.hyperlinks[{1, 0}] = {"#Sheet2!A1", std::string("go"), false};
  s.hyperlinks[{2, 0}] = {"MAILTO:x@y.z", std::nullopt, false};
  RelationshipList rels;
  EXPECT_EQ(write_hyperlinks(s, rels),
            "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\" location=\"Sheet1!A1\"/>"
            "<hyperlink ref=\"A2\" location=\"Sheet2!A1\" tooltip=\"go\" display=\"Sheet2!A1\"/>"
            "<hyperlink ref=\"A3\" r:id=\"rId2\"/></hyperlinks>");
  ASSERT_EQ(rels.size(), 2u);
  EXPECT_EQ(rels[0].target, "a.xlsx");
  EXPECT_TRUE(rels[0].external);

  for (const auto& [name, code] : std::vector<std::pair<std::string, std::optional<std::uint32_t>>>{
           {"A-4", 9}, {"a 4", 9}, {"B5 (JIS)", 13}, {"Letter", 1}, {"Foolscap", std::nullopt}})
    EXPECT_EQ(paper_size_code(name), code) << name;

  s.print.row_breaks = {0, 5};
  s.print.paper = "Letter";
  const std::string setup = write_page_setup_elements(s);
  EXPECT_NE(setup.find("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                       "header=\"0.3\" footer=\"0.3\"/><pageSetup orientation=\"portrait\"/>"),
            std::string::npos)
      << setup;
  EXPECT_NE(setup.find("<rowBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"5\" max=\"16383\" "
                       "man=\"1\"/></rowBreaks>"),
            std::string::npos);
  EXPECT_EQ(setup.find("printOptions"), std::string::npos);
  EXPECT_EQ(setup.find("headerFooter"), std::string::npos);
}

// The sheet elements read back equal through our reader.
TEST(SheetElements, RoundTrip) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  model::SheetProtection p;
  p.select_locked = true;
  p.format_cells = true;
  p.password = model::PasswordHash(model::PasswordHashLegacy{0xCBEB});
  s.protection = p;
  s.edit_ranges.push_back({"Inputs", {{{0, 0}, {3, 1}}}, std::nullopt, std::nullopt});
  s.hyperlinks[{0, 0}] = {"https://example.com/a", std::string("tip"), true};
  s.hyperlinks[{1, 1}] = {"Sheet1!B5", std::nullopt, false};
  s.print.paper = "A4";
  s.print.orientation = model::Orientation::Landscape;
  s.print.margins.left = 0.25f;
  s.print.scale = 85;
  s.print.gridlines = true;
  s.print.center_h = true;
  s.print.header = "&CTitle";
  s.print.different_first = true;
  s.print.first_header = " first ";
  s.print.row_breaks = {10};
  s.print.col_breaks = {3};
  s.print.first_page_number = 3;
  s.print.print_area = core::RangeRef{{0, 0}, {9, 3}};
  s.print.title_rows = std::pair{0u, 1u};
  wb.protected_structure = true;
  wb.structure_password = model::PasswordHash(model::PasswordHashLegacy{0x1234});

  auto written = write_workbook_package(wb, PackageKind::StandardWorkbook, "b.xlsx");
  ASSERT_TRUE(written.has_value());
  auto read = read_workbook_package(written->bytes);
  ASSERT_TRUE(read.has_value()) << read.error().text;
  const model::Sheet& back = *read->workbook.sheets[0];
  EXPECT_EQ(back.protection, s.protection);
  EXPECT_EQ(back.edit_ranges, s.edit_ranges);
  EXPECT_EQ(back.hyperlinks, s.hyperlinks);
  EXPECT_EQ(back.print, s.print);
  EXPECT_TRUE(read->workbook.protected_structure);
  EXPECT_EQ(read->workbook.structure_password, wb.structure_password);
}

}  // namespace
}  // namespace tabulorix::xlsx
