#include "tabulorix/xlsx/read/workbook_part.h"

#include <gtest/gtest.h>

#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/read/tests/frame_test_support.h"

namespace tabulorix::xlsx {
namespace {

using testing::kMainNs;
using testing::make_zip;
using testing::rels_part;
using testing::worksheet_xml;

// Reads a workbook of three sheets (the second a dialogsheet, so skipped) whose workbook part
// holds `inner` before its sheets and `after` after them.
model::Workbook read_with(const std::string& inner, const std::string& after = "") {
  const std::string workbook =
      "<workbook " + std::string(kMainNs) + ">" + inner +
      R"(<sheets><sheet name="My Sheet" sheetId="1" r:id="rId1"/><sheet name="D" sheetId="2" r:id="rId2"/>)"
      R"(<sheet name="Sheet1" sheetId="3" r:id="rId3"/></sheets>)" +
      after + "</workbook>";
  auto r = read_workbook_package(make_zip({
      {"_rels/.rels", rels_part({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml", workbook},
      {"xl/_rels/workbook.xml.rels", rels_part({{"rId1", "worksheet", "worksheets/a.xml"},
                                                {"rId2", "dialogsheet", "dialogsheets/d.xml"},
                                                {"rId3", "worksheet", "worksheets/b.xml"}})},
      {"xl/worksheets/a.xml", worksheet_xml()},
      {"xl/worksheets/b.xml", worksheet_xml()},
  }));
  EXPECT_TRUE(r) << (r ? "" : r.error().text);
  return r ? std::move(r->workbook) : model::Workbook{};
}

TEST(WorkbookPart, CalculationSettings) {
  struct Case {
    const char* calc_pr;
    model::CalcSettings expected;
  };
  const auto with = [](auto change) {
    model::CalcSettings s;
    change(s);
    return s;
  };
  const std::vector<Case> cases = {
      {R"(<calcPr iterateCount="0"/>)", with([](auto& s) { s.max_iterations = 1; })},
      {R"(<calcPr iterateCount="100000"/>)", with([](auto& s) { s.max_iterations = 32767; })},
      {R"(<calcPr iterateDelta="-0.5"/>)", with([](auto& s) { s.max_change = 0.5; })},
      {R"(<calcPr iterateDelta="abc"/>)", with([](auto&) {})},
      {R"(<calcPr iterateDelta=" +0.25 "/>)", with([](auto& s) { s.max_change = 0.25; })},
      {R"(<calcPr iterateDelta="1e999"/>)", with([](auto&) {})},
      {R"(<calcPr fullPrecision="0"/>)", with([](auto& s) { s.precision_as_displayed = true; })},
      {R"(<calcPr fullPrecision="true"/>)", with([](auto&) {})},
      {R"(<calcPr refMode="r1c1"/>)", with([](auto&) {})},
      {R"(<calcPr refMode="R1C1" calcMode="manual" iterate="1"/>)", with([](auto& s) {
         s.r1c1 = true;
         s.mode = model::CalcMode::Manual;
         s.iterative = true;
       })},
      {R"(<calcPr calcMode="autoNoTable"/>)",
       with([](auto& s) { s.mode = model::CalcMode::AutomaticExceptTables; })},
  };
  for (const auto& c : cases) EXPECT_EQ(read_with(c.calc_pr).calc, c.expected) << c.calc_pr;
}

TEST(WorkbookPart, PropertiesViewAndProtection) {
  const model::Workbook wb = read_with(
      R"(<workbookPr date1904="true" filterPrivacy="1" showObjects="placeholders"/>)"
      R"(<workbookProtection lockStructure="1" workbookAlgorithmName="SHA-512" )"
      R"(workbookHashValue="aGFzaA==" workbookSaltValue="c2FsdA==" workbookSpinCount="100000"/>)"
      R"(<bookViews><workbookView visibility="hidden" tabRatio="100"/>)"
      R"(<workbookView activeTab="2" tabRatio="2000" showSheetTabs="0"/></bookViews>)");
  EXPECT_EQ(wb.date_system, model::DateSystem::D1904);
  EXPECT_TRUE(wb.remove_personal_info);
  EXPECT_EQ(wb.show_objects, model::ShowObjects::Placeholders);
  EXPECT_TRUE(wb.protected_structure);
  EXPECT_EQ(wb.structure_password, model::PasswordHash(model::PasswordHashIterated{
                                       "SHA-512", "aGFzaA==", "c2FsdA==", 100000}));
  EXPECT_EQ(wb.view, (model::WorkbookView{false, true, true, 1000}));
  EXPECT_EQ(wb.active_sheet, 1u);  // the third element is the second loaded sheet

  const model::Workbook plain =
      read_with(R"(<bookViews><workbookView activeTab="1"/></bookViews>)");
  EXPECT_EQ(plain.view, model::WorkbookView{});
  EXPECT_EQ(plain.active_sheet, 0u);  // tab 1 is the skipped dialogsheet
  EXPECT_EQ(read_with("").view.tab_ratio, 600u);
  EXPECT_FALSE(read_with(R"(<workbookProtection lockStructure="0" workbookPassword="CC1A"/>)")
                   .structure_password);
}

TEST(WorkbookPart, DefinedNames) {
  const model::Workbook wb = read_with(
      "",
      R"(<definedNames>)"
      R"(<definedName name="_XLNM.PRINT_AREA" localSheetId="0">'My Sheet'!$A$1:$D$20,'My Sheet'!$F$1:$F$5</definedName>)"
      R"(<definedName name="_xlnm.Print_Titles" localSheetId="2">Sheet1!$1:$2,Sheet1!$A:$B</definedName>)"
      R"(<definedName name="_xlnm.Print_Area">Sheet1!$A$1</definedName>)"
      R"(<definedName name="_xlnm._FilterDatabase" localSheetId="0">'My Sheet'!$A$1:$B$2</definedName>)"
      R"(<definedName name="Far" localSheetId="7">1</definedName>)"
      R"(<definedName name="OnSkipped" localSheetId="1">1</definedName>)"
      R"(<definedName>no name</definedName>)"
      R"(<definedName name="Rate" comment="c" hidden="1"> =_xlfn.XOR(TRUE,FALSE) </definedName>)"
      R"(<definedName name="Local" localSheetId="2">Sheet1!$A$1</definedName>)"
      R"(<definedName name="_xlnm.Criteria" localSheetId="0">'My Sheet'!$A$1</definedName>)"
      R"(</definedNames>)");
  ASSERT_EQ(wb.sheets.size(), 2u);
  EXPECT_EQ(wb.sheets[0]->print.print_area, core::parse_range_a1("A1:D20"));
  EXPECT_EQ(wb.sheets[1]->print.print_area, std::nullopt);
  EXPECT_EQ(wb.sheets[1]->print.title_rows, (std::pair<std::uint32_t, std::uint32_t>(0, 1)));
  EXPECT_EQ(wb.sheets[1]->print.title_cols, (std::pair<std::uint32_t, std::uint32_t>(0, 1)));
  std::vector<std::string> names;
  for (const auto& n : wb.names) names.push_back(n.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Rate", "Local", "_xlnm.Criteria"}));
  EXPECT_EQ(wb.names[0], (model::DefinedName{"Rate", std::nullopt, "XOR(TRUE,FALSE)", "c", true}));
  EXPECT_EQ(wb.names[1].scope, 1u);
}

TEST(WorkbookPart, PrintTexts) {
  EXPECT_EQ(parse_print_area(" Sheet1!$B$2:$C$3 "), core::parse_range_a1("B2:C3"));
  EXPECT_EQ(parse_print_area("'a!b'!$A:$B"), core::parse_range_a1("A:B"));
  EXPECT_EQ(parse_print_area("#REF!"), std::nullopt);
  struct Case {
    const char* text;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> rows, cols;
  };
  using P = std::pair<std::uint32_t, std::uint32_t>;
  const std::vector<Case> cases = {
      {"Sheet1!$1:$2,Sheet1!$A:$B", P(0, 1), P(0, 1)}, {"Sheet1!$0:$2", std::nullopt, std::nullopt},
      {"$3:$1", std::nullopt, std::nullopt},           {"$1:$1048576", P(0, 1048575), std::nullopt},
      {"$1:$1048577", std::nullopt, std::nullopt},     {"$b:$XFD,$C:$A", std::nullopt, P(1, 16383)},
      {"$A:$XFE", std::nullopt, std::nullopt},         {"$1:$2,$5:$6,A1", P(4, 5), std::nullopt},
  };
  for (const auto& c : cases) {
    const PrintTitles t = parse_print_titles(c.text);
    EXPECT_EQ(t.rows, c.rows) << c.text;
    EXPECT_EQ(t.cols, c.cols) << c.text;
  }
}

TEST(WorkbookPart, ChartNames) {
  const ChartNameList names = {{"_xlchart.v1.0", "Sheet1!$A$1:$A$3"}};
  EXPECT_EQ(apply_chart_names(names, "_XLCHART.V1.0"), "Sheet1!$A$1:$A$3");
  EXPECT_EQ(apply_chart_names(names, "_xlchart.v1.01"), "_xlchart.v1.01");
  EXPECT_EQ(quote_sheet_name_in_ref("My Sheet!$A$1"), "'My Sheet'!$A$1");
  EXPECT_EQ(quote_sheet_name_in_ref("Plain!$A$1"), "Plain!$A$1");
}

}  // namespace
}  // namespace tabulorix::xlsx
