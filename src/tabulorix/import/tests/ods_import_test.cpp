#include "tabulorix/import/ods_import.h"

#include <gtest/gtest.h>

#include <string>

#include "tabulorix/core/references.h"
#include "tabulorix/model/sheet_access.h"
#include "vexil/ods/tests/ods_fixture.h"

namespace tabulorix::import {
namespace {

using vexil::ods::testing::make_ods;
using vexil::ods::testing::make_zip;

constexpr std::string_view kDataOnly =
    "ODS data-only import: formulas become their saved results and will not recalculate. Source "
    "formatting, charts, images and other features are not imported. Save a new .xlsx file; ODS "
    "saving is not supported.";
constexpr std::string_view kRenamed =
    "Some ODS sheet names were shortened or renamed to valid, unique XLSX sheet names.";
constexpr std::string_view kValues =
    "Some ODS values or formula caches were unsupported or missing; their displayed text (or raw "
    "value) was kept as text. A formula without either is marked [Unavailable ODS formula result].";

std::string table(std::string_view name, std::string_view rows = "") {
  return "<table:table table:name=\"" + std::string(name) + "\">" + std::string(rows) +
         "</table:table>";
}

std::string cell_text(const model::Workbook& wb, std::size_t sheet, std::uint32_t row,
                      std::uint32_t col) {
  const core::Value* v = model::cell_value_ref(*wb.sheets[sheet], row, col);
  return v ? core::value_display_text(*v) : "<none>";
}

std::string format_of(const model::Workbook& wb, std::uint32_t row, std::uint32_t col) {
  const model::Cell* c = model::cell_store_get(wb.sheets[0]->cells, row, col);
  return c ? std::string(model::style_at(wb.styles, c->style).num_fmt.view()) : "<none>";
}

TEST(OdsImport, SheetNames) {
  auto read =
      import_ods(make_ods(table("Data") + table("data") + table("Data") + table("'History'") +
                          table("Q1/Q2") + table("***") + table(std::string(40, 'x'))));
  ASSERT_TRUE(read) << read.error().text;
  std::vector<std::string> names;
  for (const auto& s : read->workbook.sheets) names.push_back(s->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Data", "data (2)", "Data (3)", "Sheet1", "Q1Q2",
                                             "Sheet6", std::string(31, 'x')}));
  EXPECT_EQ(read->notices,
            (std::vector<std::string>{std::string(kDataOnly), std::string(kRenamed)}));
}

TEST(OdsImport, CellValuesAndFormats) {
  const std::string rows =
      R"(<table:table-row>)"
      R"(<table:table-cell office:value-type="percentage" office:value="0.125"/>)"
      R"(<table:table-cell office:value-type="date" office:date-value="2024-03-01T12:30:00"/>)"
      R"(<table:table-cell office:value-type="date" office:date-value="2024-03-01"/>)"
      R"(<table:table-cell office:value-type="currency" office:currency="EUR" office:value="2.5"/>)"
      R"(<table:table-cell office:value-type="time" office:time-value="PT36H"/>)"
      R"(<table:table-cell table:formula="of:=A1" office:value-type="string"/>)"
      R"(<table:table-cell office:value-type="string"><text:p>12</text:p><text:p>34</text:p></table:table-cell>)"
      R"(<table:table-cell table:formula="of:=1+2" office:value-type="float" office:value="3"/>)"
      R"(<table:table-cell calcext:value-type="error" office:value-type="float" office:value="0"><text:p>#DIV/0!</text:p></table:table-cell>)"
      R"(<table:table-cell office:value-type="boolean" office:boolean-value="yes"/>)"
      R"(<table:table-cell office:value-type="boolean" office:boolean-value="true"/>)"
      R"(</table:table-row>)";
  auto read = import_ods(make_ods(
      table("S", rows) +
      table(
          "T",
          R"(<table:table-row><table:table-cell office:value-type="float" office:value="x"/></table:table-row>)")));
  ASSERT_TRUE(read) << read.error().text;
  const model::Workbook& wb = read->workbook;
  struct Case {
    std::uint32_t col;
    std::string text;
    std::string format;
  } cases[] = {
      {0, "0.125", "0.00%"},       {1, "45352.5208333333", "yyyy-mm-dd hh:mm:ss.000"},
      {2, "45352", "yyyy-mm-dd"},  {3, "2.5", "#,##0.00"},
      {4, "1.5", "[h]:mm:ss.000"}, {5, "[Unavailable ODS formula result]", "General"},
      {6, "12\n34", "General"},    {7, "3", "General"},
      {8, "#DIV/0!", "General"},   {9, "yes", "General"},
      {10, "TRUE", "General"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cell_text(wb, 0, 0, c.col), c.text) << c.col;
    EXPECT_EQ(format_of(wb, 0, c.col), c.format) << c.col;
  }
  EXPECT_FALSE(model::cell_store_get(wb.sheets[0]->cells, 0, 7)->formula);
  EXPECT_EQ(cell_text(wb, 1, 0, 0), "x");
  EXPECT_EQ(read->notices,
            (std::vector<std::string>{std::string(kDataOnly), std::string(kValues)}));
}

TEST(OdsImport, MergesAndRefusals) {
  auto merged = import_ods(make_ods(table(
      "M",
      R"(<table:table-row><table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="3"/></table:table-row>)")));
  ASSERT_TRUE(merged);
  ASSERT_EQ(merged->workbook.sheets[0]->merges.size(), 1u);
  EXPECT_EQ(core::range_to_a1(merged->workbook.sheets[0]->merges[0]), "A1:B3");

  const auto error_of = [](const std::vector<std::uint8_t>& bytes) {
    auto read = import_ods(bytes);
    return read ? std::string("ok") : xlsx::format_open_error(read.error());
  };
  EXPECT_EQ(error_of(make_zip({{"content.xml", "<x/>"}})),
            "the file is not a valid spreadsheet: missing or invalid ODS mimetype");
  EXPECT_EQ(
      error_of(make_ods(table("S"), "application/vnd.oasis.opendocument.spreadsheet-template")),
      "ok");
  EXPECT_EQ(
      error_of(make_ods(
          table("S"), "application/vnd.oasis.opendocument.spreadsheet",
          R"(<manifest:file-entry manifest:full-path="content.xml"><manifest:encryption-data/></manifest:file-entry>)")),
      "the file is not a valid spreadsheet: encrypted ODS files are not supported");
  std::string many;
  for (int i = 0; i < 1025; ++i) many += "<table:table/>";
  EXPECT_EQ(error_of(make_ods(many)), "the file is too large: more than 1024 sheets");
  EXPECT_EQ(error_of(make_ods("")),
            "the file is not a valid spreadsheet: the spreadsheet has no tables");
  EXPECT_EQ(error_of(make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                               {"content.xml", "<office:document-content"}}))
                .rfind("the file contains invalid XML: ODS: ", 0),
            0u);
}

}  // namespace
}  // namespace tabulorix::import
