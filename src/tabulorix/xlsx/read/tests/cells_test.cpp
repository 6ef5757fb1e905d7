// Cell values, row records and formulas of a worksheet read into the sheet.

#include "tabulorix/xlsx/read/cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/decimal.h"
#include "tabulorix/core/date.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/read/tests/worksheet_test_support.h"

namespace tabulorix::xlsx {
namespace {

using testing::cell_at;
using testing::formula_at;
using testing::has_notice;
using testing::read_sheet;
using testing::sheet_part;

std::string shown(const model::Sheet& sheet, std::string_view a1) {
  const model::Cell* c = cell_at(sheet, a1);
  if (!c) return "<absent>";
  const core::Value& v = c->value;
  if (v.is_empty()) return "";
  if (v.is_number()) return base::format_shortest(v.as_number());
  if (v.is_error()) return std::string(core::error_literal(v.as_error()));
  if (v.kind() == core::ValueKind::Bool) return v.as_bool() ? "TRUE" : "FALSE";
  return std::string(v.as_text());
}

TEST(WorksheetCells, ValueKinds) {
  struct Case {
    std::string cell;  // the c element's attributes and content
    std::string value;
    std::string notice;  // empty: none expected
  };
  const std::vector<Case> cases = {
      {R"(t="n"><v>-0</v>)", "0", ""},
      {R"(><v>2.5</v>)", "2.5", ""},
      {R"(t="s"><v>1</v>)", "beta", ""},
      {R"(t="s"><v>+0</v>)", "alpha", ""},
      {R"(t="s"><v>7</v>)", "", "some cells refer to missing shared strings"},
      {R"(t="s"><v>x</v>)", "", "some numeric cells could not be read"},
      {R"(t="n"><v>1e999</v>)", "", "some numeric cells could not be read"},
      {R"(t="str"><v>text</v>)", "text", ""},
      {R"(t="inlineStr"><is><r><t>a</t></r><r><t>b</t></r></is>)", "ab", ""},
      {R"(t="b"><v>TRUE</v>)", "TRUE", ""},
      {R"(t="b"><v>yes</v>)", "FALSE", ""},
      {R"(t="e"><v>#GETTING_DATA</v>)", "#GETTING_DATA", ""},
      {R"(t="e"><v>#CALC!</v>)", "#CALC!", ""},
      {R"(t="e"><v>#BLOCKED!</v>)", "#VALUE!", ""},
      {R"(t="e"><v>#WHAT</v>)", "#VALUE!", ""},
      {R"(t="d"><v>2024-02-30T12:00:00Z</v>)", "45352.5", ""},
      {R"(t="d"><v>1900-02-28</v>)", "59", ""},
      {R"(t="d"><v>1900-03-01</v>)", "61", ""},
      {R"(t="d"><v>2024-13-01</v>)", "", "some date cells could not be read"},
  };
  for (const Case& c : cases) {
    XlsxReadContext context;
    context.shared_strings = {base::SharedText("alpha"), base::SharedText("beta")};
    const model::Sheet sheet =
        read_sheet(context, sheet_part(R"(<row r="1"><c r="A1" )" + c.cell + "</c></row>"));
    EXPECT_EQ(shown(sheet, "A1"), c.value == "" ? "<absent>" : c.value) << c.cell;
    if (c.notice.empty()) {
      EXPECT_TRUE(context.notices.empty()) << c.cell;
    } else {
      EXPECT_TRUE(has_notice(context, c.notice)) << c.cell;
    }
  }
}

TEST(WorksheetCells, RepeatedInlineTextsShareOneText) {
  const std::string long_text(65, 'x');
  XlsxReadContext context;
  const model::Sheet sheet = read_sheet(
      context, sheet_part(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>north</t></is></c>)"
                          R"(<c r="B1" t="str"><v>north</v></c>)"
                          R"(<c r="C1" t="inlineStr"><is><t>North</t></is></c>)"
                          R"(<c r="D1" t="inlineStr"><is><t>)" +
                          long_text + R"(</t></is></c><c r="E1" t="str"><v>)" + long_text +
                          "</v></c></row>"));
  const auto text_of = [&](std::string_view a1) { return cell_at(sheet, a1)->value.as_text(); };
  EXPECT_EQ(text_of("A1").data(), text_of("B1").data());
  EXPECT_EQ(text_of("C1"), "North");
  EXPECT_NE(text_of("A1").data(), text_of("C1").data());
  EXPECT_EQ(text_of("D1"), long_text);
  EXPECT_EQ(text_of("E1"), long_text);
}

TEST(WorksheetCells, IsoDates) {
  struct Case {
    std::string text;
    bool date1904;
    std::optional<double> serial;
  };
  const auto date = [](bool d1904, int y, int m, int d) {
    return static_cast<double>(*core::date_serial(d1904, y, m, d));
  };
  const std::vector<Case> cases = {
      {"", false, 0.0},
      {"12:00", false, 0.5},
      {"T06:00:00", false, 0.25},
      {"2024-02-30T12:00:00Z", false, date(false, 2024, 3, 1) + 0.5},
      {"24-01-01", false, std::nullopt},
      {"1850-06-01", false, std::nullopt},
      {"1904-01-02", true, 1.0},
      {"1903-12-31", true, std::nullopt},
      {"2024-01-01T10:30+02:00", false, date(false, 2024, 1, 1) + 10.5 / 24},
      {"2024-01-01T24:00", false, std::nullopt},
      {"2024-01-01T10:60", false, std::nullopt},
      {"2024-01-01T10:00:60.5", false, date(false, 2024, 1, 1) + (36000 + 60.5) / 86400},
      {"2024-01-32", false, std::nullopt},
      {"10000-01-01", false, std::nullopt},
      {"-5-01-01", false, std::nullopt},
      {"-0-01-01", false, std::nullopt},
      {"+2024-01-01", false, date(false, 2024, 1, 1)},
      {"2024/01/01", false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_iso_datetime(c.text, c.date1904), c.serial) << c.text;
  // Years are taken as written: an early date is told apart from a malformed text.
  for (const char* early : {"1850-06-01", "24-01-01", "-5-01-01", "1899-12-31T12:00"})
    EXPECT_EQ(read_iso_datetime(early, false).kind, IsoDate::Kind::BeforeDateSystem) << early;
  EXPECT_EQ(read_iso_datetime("1903-12-31", true).kind, IsoDate::Kind::BeforeDateSystem);
  EXPECT_EQ(read_iso_datetime("1900-01-01", false).serial, 1.0);
}

TEST(WorksheetCells, RowRecords) {
  XlsxReadContext context;
  context.style_index_map = {0, 5};
  const model::Sheet sheet = read_sheet(
      context,
      sheet_part(
          R"(<row r="1" ht="15"/><row r="2" ht="12.75"/><row r="3" ht="15" customHeight="1"/>)"
          R"(<row r="4" ht="-3" customHeight="1"/><row r="5" hidden="1" outlineLevel="9"/>)"
          R"(<row r="6" s="1" customFormat="1"/><row r="7" s="9" customFormat="1"/>)"
          R"(<row r="8" s="1"/><row r="9" ht="1000"/>)"));
  EXPECT_EQ(sheet.rows.find(0), nullptr);
  ASSERT_NE(sheet.rows.find(1), nullptr);
  EXPECT_EQ(*sheet.rows.find(1)->size, 17.0f);
  EXPECT_FALSE(sheet.rows.find(1)->custom);
  EXPECT_EQ(*sheet.rows.find(2)->size, 20.0f);
  EXPECT_TRUE(sheet.rows.find(2)->custom);
  EXPECT_EQ(*sheet.rows.find(3)->size, 0.0f);
  EXPECT_TRUE(sheet.rows.find(4)->hidden);
  EXPECT_EQ(sheet.rows.find(4)->outline, 7);
  EXPECT_EQ(sheet.rows.find(5)->style, 5u);
  EXPECT_EQ(sheet.rows.find(6)->style, 0u);
  EXPECT_EQ(sheet.rows.find(7), nullptr);
  EXPECT_EQ(*sheet.rows.find(8)->size, 546.0f);
}

TEST(WorksheetCells, SharedFormulas) {
  XlsxReadContext context;
  const model::Sheet sheet = read_sheet(
      context,
      sheet_part(
          R"(<row r="2"><c r="B2"><f t="shared" ref="B2:B5" si="0">A1*2</f><v>2</v></c></row>)"
          R"(<row r="3"><c r="B3"><f t="shared" si="0"/><v>4</v></c></row>)"
          R"(<row r="4"><c r="B4"><f t="shared" si="0"/><v>6</v></c>)"
          R"(<c r="C4"><f t="shared" si="0"/></c></row>)"
          R"(<row r="5"><c r="B5"><f t="shared" si="0"/><v>8</v></c></row>)"
          R"(<row r="6"><c r="B6"><f t="shared" si="4"/><v>9</v></c>)"
          R"(<c r="B7"><f t="shared" si="4"/><v>10</v></c><c r="B8"><f t="shared"/><v>11</v></c></row>)"));
  EXPECT_EQ(formula_at(sheet, "B2"), "A1*2");
  EXPECT_EQ(formula_at(sheet, "B3"), "A2*2");
  EXPECT_EQ(formula_at(sheet, "B4"), "A3*2");
  EXPECT_EQ(formula_at(sheet, "C4"), "B3*2");
  EXPECT_EQ(formula_at(sheet, "B5"), "A4*2");
  EXPECT_EQ(shown(sheet, "B5"), "8");
  // Without a master the cached value stays, and the notice comes once.
  EXPECT_EQ(formula_at(sheet, "B6"), "<none>");
  EXPECT_EQ(shown(sheet, "B7"), "10");
  EXPECT_EQ(formula_at(sheet, "B8"), "<none>");
  EXPECT_EQ(shown(sheet, "B8"), "11");
  EXPECT_EQ(context.notices.items(),
            std::vector<std::string>{
                "a shared formula refers to a missing master cell; kept the cached value"});
  ASSERT_EQ(context.formula_cells.size(), 1u);
  EXPECT_EQ(context.formula_cells[0].sheet, "S");
  EXPECT_EQ(context.formula_cells[0].cells.size(), 5u);
}

TEST(WorksheetCells, SharedFormulaLimits) {
  // A long master that does not parse: its dependents keep their values.
  {
    XlsxReadContext context;
    const std::string master = "1+" + std::string(9000, 'x') + "(";
    const model::Sheet sheet =
        read_sheet(context, sheet_part(R"(<row r="1"><c r="A1"><f t="shared" si="0">)" + master +
                                       R"(</f><v>1</v></c>)"
                                       R"(<c r="B1"><f t="shared" si="0"/><v>2</v></c></row>)"));
    EXPECT_EQ(formula_at(sheet, "A1"), master);
    EXPECT_EQ(formula_at(sheet, "B1"), "<none>");
    EXPECT_EQ(shown(sheet, "B1"), "2");
    EXPECT_TRUE(has_notice(context,
                           "a shared formula is longer than 8192 characters; kept the cached "
                           "values of the cells that share it"));
  }
  // A short master that does not parse is copied as text.
  {
    XlsxReadContext context;
    const model::Sheet sheet =
        read_sheet(context, sheet_part(R"(<row r="1"><c r="A1"><f t="shared" si="0">SUM(</f></c>)"
                                       R"(<c r="B1"><f t="shared" si="0"/></c></row>)"));
    EXPECT_EQ(formula_at(sheet, "B1"), "SUM(");
  }
  // Past the expansion budget dependents keep their values; smaller masters still expand.
  {
    XlsxReadContext context;
    const std::string big = "SUM(" + std::string("A1,") + [] {
      std::string s;
      for (int i = 0; i < 60; ++i) s += "A1,";
      return s;
    }() + "A1)";
    context.limits.shared_formula_bytes = 100;
    const model::Sheet sheet = read_sheet(
        context,
        sheet_part(
            R"(<row r="1"><c r="A1"><f t="shared" si="0">)" + big +
            R"(</f></c>)"
            R"(<c r="B1"><f t="shared" si="0"/><v>3</v></c>)"
            R"(<c r="C1"><f t="shared" si="1">A2</f></c><c r="D1"><f t="shared" si="1"/></c></row>)"),
        "S");
    EXPECT_EQ(formula_at(sheet, "B1"), "<none>");
    EXPECT_EQ(shown(sheet, "B1"), "3");
    EXPECT_EQ(formula_at(sheet, "D1"), "B2");
    EXPECT_TRUE(has_notice(context,
                           "shared formulas expand to too much data; kept the cached values of "
                           "the remaining cells that share them"));
  }
}

TEST(WorksheetCells, ArrayAndDynamicFormulas) {
  XlsxReadContext context;
  const model::Sheet dynamic = read_sheet(
      context,
      sheet_part(
          R"(<row r="1"><c r="A1" cm="1"><f t="array" ref="A1:A3">_xlfn.SEQUENCE(3)</f><v>1</v></c></row>)"
          R"(<row r="2"><c r="A2" s="0"><v>2</v></c></row><row r="3"><c r="A3"><v>3</v></c></row>)"));
  const model::Cell* a1 = cell_at(dynamic, "A1");
  ASSERT_NE(a1, nullptr);
  ASSERT_TRUE(a1->formula);
  EXPECT_EQ(a1->formula->text, "SEQUENCE(3)");
  EXPECT_TRUE(a1->formula->dynamic);
  EXPECT_FALSE(a1->formula->array);
  const auto spill = dynamic.spill_areas.find({0, 0});
  ASSERT_NE(spill, dynamic.spill_areas.end());
  EXPECT_EQ(spill->second, (core::RangeRef{{0, 0}, {2, 0}}));
  EXPECT_EQ(cell_at(dynamic, "A2"), nullptr);
  EXPECT_EQ(cell_at(dynamic, "A3"), nullptr);
  EXPECT_TRUE(context.formula_cells.back().cells.empty());

  context.style_index_map = {0, 1, 2, 3};
  const model::Sheet legacy = read_sheet(
      context,
      sheet_part(
          R"(<row r="1"><c r="A1"><f t="array" ref="B2:A1">{1,2;3,4}</f><v>1</v></c>)"
          R"(<c r="B1" s="3"><v>2</v></c></row><row r="2"><c r="A2"><v>3</v></c><c r="B2"><v>4</v></c>)"
          R"(<c r="C2"><v>5</v></c></row>)"));
  const model::Cell* l1 = cell_at(legacy, "A1");
  ASSERT_TRUE(l1 && l1->formula);
  EXPECT_FALSE(l1->formula->dynamic);
  EXPECT_EQ(l1->formula->array, (core::RangeRef{{0, 0}, {1, 1}}));
  EXPECT_EQ(legacy.spill_areas.size(), 0u);
  EXPECT_EQ(cell_at(legacy, "A2"), nullptr);
  EXPECT_EQ(cell_at(legacy, "B2"), nullptr);
  ASSERT_NE(cell_at(legacy, "B1"), nullptr);  // its style stays
  EXPECT_TRUE(cell_at(legacy, "B1")->value.is_empty());
  EXPECT_EQ(shown(legacy, "C2"), "5");
}

TEST(WorksheetCells, PythonCellSpills) {
  XlsxReadContext context;
  const model::Sheet sheet = read_sheet(
      context,
      sheet_part(
          R"x(<row r="1"><c r="A1"><f t="array" ref="A1:A3">_xlfn._xlws.PY("[1,2,3]",0)</f>)x"
          R"(<v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c></row>)"
          R"(<row r="3"><c r="A3"><v>3</v></c></row>)"));
  const model::Cell* a1 = cell_at(sheet, "A1");
  ASSERT_NE(a1, nullptr);
  EXPECT_FALSE(a1->formula);
  ASSERT_TRUE(a1->py);
  EXPECT_EQ(a1->py->code, "[1,2,3]");
  const auto spill = sheet.spill_areas.find({0, 0});
  ASSERT_NE(spill, sheet.spill_areas.end());
  EXPECT_EQ(spill->second, (core::RangeRef{{0, 0}, {2, 0}}));
  EXPECT_EQ(cell_at(sheet, "A2"), nullptr);
  const auto a3 = sheet.spill_values.find({2, 0});
  ASSERT_NE(a3, sheet.spill_values.end());
  EXPECT_EQ(a3->second.as_number(), 3);
}

TEST(WorksheetCells, SpillsClearedOnceSearchesAreGivenUp) {
  model::Sheet sheet = model::new_sheet("S");
  sheet.spill_areas.insert_or_assign({0, 0}, core::RangeRef{{0, 0}, {2, 0}});
  sheet.spill_values.insert_or_assign({1, 0}, core::Value::number(2));
  clear_spills_over_limit(ArrayRangeList::kMaxSearchSteps, sheet);
  EXPECT_EQ(sheet.spill_areas.size(), 1u);
  clear_spills_over_limit(ArrayRangeList::kMaxSearchSteps + 1, sheet);
  EXPECT_EQ(sheet.spill_areas.size(), 0u);
  EXPECT_EQ(sheet.spill_values.size(), 0u);
}

// Every search of the array ranges is counted before it runs; the one that passes the budget
// is skipped like those after it, so the cell it would have emptied keeps its value.
TEST(WorksheetCells, ArraySearchesStopAtTheirBudget) {
  const std::uint64_t ranges = ArrayRangeList::kMaxRanges;
  const std::uint64_t searches_within = ArrayRangeList::kMaxSearchSteps / ranges;  // 244
  std::string rows;
  for (std::uint64_t r = 1; r <= ranges; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><f t=\"array\" ref=\"A" + n + ":B" + n +
            "\">1</f><v>1</v></c></row>";
  }
  for (std::uint64_t r = 1; r <= searches_within + 1; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"B" + n + "\"><v>9</v></c></row>";
  }
  XlsxReadContext context;
  const model::Sheet sheet = read_sheet(context, sheet_part(rows));
  const std::string last_searched = "B" + std::to_string(searches_within);
  const std::string first_skipped = "B" + std::to_string(searches_within + 1);
  EXPECT_EQ(cell_at(sheet, last_searched), nullptr);
  EXPECT_EQ(shown(sheet, first_skipped), "9");
}

TEST(WorksheetCells, FormulaKindsAndMetadata) {
  XlsxReadContext context;
  context.cell_pictures = {
      base::make_arc<model::CellPicture>(model::CellPicture{"image/png", "", {1}})};
  context.style_index_map = {0, 4};
  const model::Sheet sheet = read_sheet(
      context,
      sheet_part(
          R"(<row r="1"><c r="A1"><f>=_xlfn.XLOOKUP(1,B:B,C:C)</f><v>1</v></c>)"
          R"(<c r="B1"><f t="dataTable" ref="B1:B2" dt2D="0" dtr="0" r1="A1"/><v>5</v></c>)"
          R"(<c r="C1" vm="2"><v>6</v></c><c r="D1" vm="1" s="1" t="e"><v>#VALUE!</v></c>)"
          R"(<c r="E1" vm="1" t="e"><f>IMAGE("x")</f><v>#VALUE!</v></c><c r="F1"><f></f><v>1</v></c></row>)"));
  EXPECT_EQ(formula_at(sheet, "A1"), "XLOOKUP(1,B:B,C:C)");
  EXPECT_EQ(formula_at(sheet, "B1"), "<none>");
  EXPECT_EQ(shown(sheet, "B1"), "5");
  EXPECT_EQ(shown(sheet, "C1"), "6");
  EXPECT_EQ(sheet.cell_pictures.size(), 2u);
  EXPECT_EQ(cell_at(sheet, "D1")->style, 4u);
  EXPECT_EQ(formula_at(sheet, "E1"), "<none>");
  EXPECT_EQ(formula_at(sheet, "F1"), "<none>");
  EXPECT_EQ(context.notices.items(),
            (std::vector<std::string>{
                "what-if data tables are not supported; kept their values",
                "some cells have unsupported or missing value metadata; kept their scalar "
                "fallback (cell pictures may be missing)",
                "formula-generated cell pictures were imported as static pictures; their "
                "formulas were not retained"}));
}

TEST(WorksheetCells, WorkbookCellLimit) {
  EXPECT_EQ(too_many_workbook_cells(16'000'000).text, "the workbook has more than 16000000 cells");
  XlsxReadContext context;
  context.limits.workbook_cells = 16;
  std::string rows;
  for (int r = 1; r <= 3; ++r)
    rows +=
        "<row r=\"" + std::to_string(r) + "\"><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c></row>";
  ASSERT_TRUE(read_worksheet_xml(context, sheet_part(rows), {}, "A"));
  EXPECT_EQ(context.workbook_cells, 9u);
  const auto second = read_worksheet_xml(context, sheet_part(rows), {}, "B");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, XlsxReadError::Kind::TooLarge);
  EXPECT_EQ(second.error().text, "the workbook has more than 16 cells");
}

}  // namespace
}  // namespace tabulorix::xlsx
