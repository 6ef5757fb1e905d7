#include "vexil/xlsx/sheet_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vexil/xlsx/cell_scalar.h"
#include "xlsx_test_support.h"

namespace vexil::xlsx {
namespace {

using V = XlsxCellValue;

std::optional<XlsxRow> read_row(XlsxSheetDataTally& tally, const std::string& row) {
  return xlsx_read_sheet_data(tally, testing::parse_part(row));
}

V value_of(const std::string& cell) {
  XlsxSheetDataTally tally;
  auto row = read_row(tally, "<row r=\"1\">" + cell + "</row>");
  EXPECT_TRUE(row && row->cells.size() == 1);
  return row && row->cells.size() == 1 ? row->cells[0].value : V{};
}

V text(std::string_view s) { return V{V::Text{base::SharedText::from(s)}}; }

TEST(SheetData, CellValues) {
  struct Case {
    std::string cell;
    V want;
  };
  const Case cases[] = {
      {R"(<c t="b"><v>1</v></c>)", V{V::Bool{true}}},
      {R"(<c t="b"><v> TRUE </v></c>)", V{V::Bool{true}}},
      {R"(<c t="b"><v>True</v></c>)", V{V::Bool{false}}},
      {R"(<c t="b"><v/></c>)", V{V::Bool{false}}},
      {R"(<c t="b"/>)", V{}},
      {R"(<c t="e"><v> #n/a </v></c>)", V{V::Error{6}}},
      {R"(<c t="e"><v>#CIRC!</v></c>)", V{V::Error{2}}},
      {R"(<c t="e"><v>#GETTING_DATA</v></c>)", V{V::Error{7}}},
      {R"(<c t="s"><v>+7</v></c>)", V{V::SharedString{7}}},
      {R"(<c t="s"><v>-1</v></c>)", V{V::Unparsed{"-1"}}},
      {R"(<c t="s"><v></v></c>)", V{V::Unparsed{""}}},
      {R"(<c><v>1e400</v></c>)", V{V::Unparsed{"1e400"}}},
      {R"(<c t="n"><v>1e-400</v></c>)", V{V::Number{0}}},
      {R"(<c><v>-0</v></c>)", V{V::Number{0}}},
      {R"(<c><v> +2.5E1 </v></c>)", V{V::Number{25}}},
      {R"(<c><v>inf</v></c>)", V{V::Unparsed{"inf"}}},
      {R"(<c><v> </v></c>)", V{}},
      {R"(<c t="weird"><v>3</v></c>)", V{V::Number{3}}},
      {R"(<c t="str"><v> a_x0042_ </v></c>)", text(" aB ")},
      {R"(<c t="inlineStr"><v>v_x0041_</v></c>)", text("vA")},
      {R"(<c t="inlineStr"/>)", V{}},
      {R"(<c t="d"><v> 2023-01-02 </v></c>)", V{V::Date{"2023-01-02"}}},
      {R"(<c t="d"><v/></c>)", V{}},
  };
  for (const Case& c : cases) EXPECT_EQ(value_of(c.cell), c.want) << c.cell;
  const V rich =
      value_of(R"(<c t="inlineStr"><v>x</v><is><r><t>a</t></r><r><t>b</t></r></is></c>)");
  ASSERT_TRUE(std::holds_alternative<V::RichText>(rich.value));
  EXPECT_EQ(std::get<V::RichText>(rich.value).rich->text.view(), "ab");
  EXPECT_EQ(std::signbit(std::get<V::Number>(value_of("<c><v>-0</v></c>").value).value), false);
}

TEST(SheetData, RowsPositionsAndCounters) {
  XlsxSheetDataTally tally;
  auto row0 = read_row(tally, R"(<row r="0"><c/><c/><x/></row>)");
  EXPECT_FALSE(row0);
  EXPECT_EQ(tally, (XlsxSheetDataTally{1, 1, 2, 0}));

  auto row5 = read_row(
      tally, R"(<row r="5" spans="1:3" x14ac:dyDescent="0.25" )"
             R"(xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac">)"
             R"(<c/><c r=" b2 "/><c/><c r="A1:B2"/><c r="XFE1"/><c r="A0"/><c r="C5"/><c/></row>)");
  ASSERT_TRUE(row5);
  EXPECT_EQ(row5->index, 4u);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> positions;
  for (const auto& c : row5->cells) positions.emplace_back(c.row, c.col);
  EXPECT_EQ(positions, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                           {4, 0}, {1, 1}, {4, 2}, {4, 2}, {4, 3}}));
  EXPECT_EQ(row5->other_attributes, (AttributePairs{{"x14ac:dyDescent", "0.25"}}));
  EXPECT_EQ(tally, (XlsxSheetDataTally{2, 4, 5, 5}));

  auto next = read_row(tally, R"(<row r="x"><c/></row>)");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->index, 5u);
  auto back = read_row(tally, R"(<row r="2"/>)");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->index, 1u);
  EXPECT_EQ(tally.next_row, 2u);

  std::string wide = "<row>";
  for (int i = 0; i < 16'385; ++i) wide += "<c/>";
  wide += "</row>";
  XlsxSheetDataTally wide_tally;
  auto wide_row = read_row(wide_tally, wide);
  ASSERT_TRUE(wide_row);
  EXPECT_EQ(wide_row->cells.size(), 16'384u);
  EXPECT_EQ(wide_row->cells.back().col, 16'383u);
  EXPECT_EQ(wide_tally.dropped_cells, 1u);

  XlsxSheetDataTally last;
  EXPECT_TRUE(read_row(last, R"(<row r="1048576"/>)"));
  EXPECT_FALSE(read_row(last, R"(<row/>)"));
}

TEST(SheetData, CellReferences) {
  const std::pair<const char*, std::optional<std::pair<std::uint32_t, std::uint32_t>>> cases[] = {
      {"A1", std::pair{0u, 0u}},
      {"A01", std::pair{0u, 0u}},
      {"XFD1048576", std::pair{1048575u, 16383u}},
      {"$B$3", std::pair{2u, 1u}},
      {"c4", std::pair{3u, 2u}},
      {"XFE1", std::nullopt},
      {"A1048577", std::nullopt},
      {"AAAA1", std::nullopt},
      {"A12345678", std::nullopt},
      {"A0", std::nullopt},
      {"A", std::nullopt},
      {"1", std::nullopt},
      {"A1B", std::nullopt}};
  for (const auto& [ref, want] : cases) {
    XlsxSheetDataTally tally;
    auto row = read_row(tally, std::string("<row r=\"1\"><c r=\"") + ref + "\"/></row>");
    ASSERT_TRUE(row);
    if (!want) {
      EXPECT_TRUE(row->cells.empty()) << ref;
      continue;
    }
    ASSERT_EQ(row->cells.size(), 1u) << ref;
    EXPECT_EQ(std::pair(row->cells[0].row, row->cells[0].col), *want) << ref;
  }
}

TEST(SheetData, RowAttributesAndFormulas) {
  XlsxSheetDataTally tally;
  auto row =
      read_row(tally, R"(<row r="1" ht=" 15.5 " customHeight="1" hidden="true" )"
                      R"(outlineLevel="9" collapsed="x" customFormat="1" s="3">)"
                      R"(<c r="A1" s="2" vm="1" cm="x" ph="1"><f t="shared" si="0"/></c>)"
                      R"(<c r="B1"><f t="array" ref="C3:A1" aca="1"> SUM(A1) </f><v>2</v></c>)"
                      R"(<c r="C1" s="x"><f t="Shared" ref="bad">1_x0041_</f></c></row>)");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->height, 15.5);
  EXPECT_TRUE(row->custom_height && row->hidden && !row->collapsed);
  EXPECT_EQ(row->outline_level, 7);
  EXPECT_EQ(row->style, 3u);
  ASSERT_EQ(row->cells.size(), 3u);
  const XlsxCell& a = row->cells[0];
  EXPECT_EQ(a.style, 2u);
  EXPECT_EQ(a.value_metadata, 1u);
  EXPECT_FALSE(a.cell_metadata);
  EXPECT_TRUE(a.show_phonetic);
  EXPECT_EQ(
      a.formula,
      (XlsxFormula{"", XlsxFormulaKind::Shared, 0, std::nullopt, {{"t", "shared"}, {"si", "0"}}}));
  const XlsxFormula& b = *row->cells[1].formula;
  EXPECT_EQ(b.kind, XlsxFormulaKind::Array);
  EXPECT_EQ(b.text, "SUM(A1)");
  EXPECT_EQ(b.range, (sheetref::RangeRef{{0, 0}, {2, 2}}));
  EXPECT_EQ(row->cells[1].value, V{V::Number{2}});
  const XlsxFormula& c = *row->cells[2].formula;
  EXPECT_EQ(c.kind, XlsxFormulaKind::Normal);
  EXPECT_EQ(c.text, "1_x0041_");
  EXPECT_FALSE(c.range);
  EXPECT_EQ(row->cells[2].style, 0u);

  for (const char* r : {R"(<row customFormat="1"/>)", R"(<row s="4"/>)"}) {
    auto plain = read_row(tally, r);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->style) << r;
  }
}

TEST(CellScalar, IsoDates) {
  struct Case {
    const char* text;
    bool date1904;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"1900-01-01", false, 1},
      {"1900-02-28", false, 59},
      {"1900-02-29", false, 60},
      {"1900-03-01", false, 61},
      {"1970-01-01", false, 25'569},
      {"9999-12-31", false, 2'958'465},
      {"1899-12-31", false, std::nullopt},
      {"1904-01-01", true, 0},
      {"1970-01-01", true, 24'107},
      {"1903-12-31", true, std::nullopt},
      {"2023-02-31", false, 44'988},  // 2023-03-03
      {"2023-01-01T12:00:00Z", false, 44'927.5},
      {"2023-01-01T12:00:00+01:00", false, 44'927.5},
      {"2023-01-01T12:00:00-05:00", false, std::nullopt},
      {"T24:00:00", false, std::nullopt},
      {"23:59:60.5", false, (23 * 3600 + 59 * 60 + 60.5) / 86400},
      {"06:00", false, 0.25},
      {"Z", false, 0},
      {"2023-01-01T", false, std::nullopt},
      {"2023-01", false, std::nullopt},
      {"2023-01-01-01", false, std::nullopt},
      {"2023--01", false, std::nullopt},
      {"2023-13-01", false, std::nullopt},
      {" +2023-+1-01 ", false, 44'927},
  };
  for (const Case& c : cases)
    EXPECT_EQ(xlsx_parse_iso_datetime(c.text, c.date1904), c.want) << c.text;
}

TEST(CellScalar, Conversion) {
  std::vector<XlsxRichText> strings(1);
  strings[0].text = base::SharedText::from("shared");
  const auto scalar = [&](V v) { return xlsx_cell_scalar(v, strings, false); };
  using S = XlsxScalar;
  EXPECT_EQ(scalar(V{V::SharedString{0}}), S{S::Text{base::SharedText::from("shared")}});
  EXPECT_EQ(scalar(V{V::SharedString{1}}), S{});
  EXPECT_EQ(scalar(V{V::Unparsed{"x"}}), S{});
  EXPECT_EQ(scalar(V{V::Number{INFINITY}}), S{S::Error{5}});
  EXPECT_EQ(scalar(V{V::Date{"1900-01-02"}}), S{S::Number{2}});
  EXPECT_EQ(scalar(V{V::Date{"2023-13-01"}}), S{});
  EXPECT_EQ(scalar(V{V::Error{13}}), S{S::Error{13}});
  EXPECT_EQ(scalar(V{V::Bool{true}}), S{S::Bool{true}});
  // Shared texts are shared, not copied.
  const auto t = scalar(V{V::SharedString{0}});
  EXPECT_EQ(std::get<S::Text>(t.value).text.view().data(), strings[0].text.view().data());
}

}  // namespace
}  // namespace vexil::xlsx
