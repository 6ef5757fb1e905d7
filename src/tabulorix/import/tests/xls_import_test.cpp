#include "tabulorix/import/xls_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "tabulorix/core/references.h"
#include "tabulorix/core/value.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"
#include "vexil/cfb/tests/cfb_builder.h"

namespace tabulorix::import {
namespace {

namespace xls = vexil::xls;

xls::XlsSheet sheet_named(std::string name) {
  xls::XlsSheet s;
  s.name = std::move(name);
  return s;
}

xls::XlsCell cell_at(std::uint32_t row, std::uint32_t col, xls::XlsValue value) {
  xls::XlsCell c;
  c.row = row;
  c.col = col;
  c.value = std::move(value);
  return c;
}

// SUM is known and takes ranges, so a plain SUM formula is no older array formula.
xlsx::ArrayFunctionRegistry sum_registry() {
  xlsx::ArrayFunctionRegistry registry;
  registry.function_is_registered = [](std::string_view name) { return name == "SUM"; };
  registry.registry_argument_is_scalar = [](std::string_view, std::size_t) { return false; };
  return registry;
}

WorkbookRead imported(xls::XlsWorkbook book) {
  auto read = import_xls_workbook(std::move(book), sum_registry());
  EXPECT_TRUE(read) << (read ? "" : read.error().text);
  return read ? std::move(*read) : WorkbookRead{model::new_workbook(), {}};
}

std::vector<std::uint8_t> file_bytes(const std::string& name) {
  std::ifstream in(std::string(TBX_XLS_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(XlsImport, ValuesErrorsAndFormulas) {
  xls::XlsWorkbook book;
  xls::XlsSheet s = sheet_named("Data");
  s.cells.push_back(cell_at(0, 0, std::numeric_limits<double>::infinity()));
  s.cells.push_back(cell_at(0, 1, std::numeric_limits<double>::quiet_NaN()));
  s.cells.push_back(cell_at(0, 2, -0.0));
  s.cells.push_back(cell_at(0, 3, base::SharedText("t")));
  s.cells.push_back(cell_at(0, 4, true));
  // The file's codes in their order: no #CIRC! among them.
  static constexpr std::string_view kLiterals[] = {
      "#NULL!",        "#DIV/0!", "#VALUE!", "#REF!",     "#NAME?",   "#NUM!",  "#N/A",
      "#GETTING_DATA", "#SPILL!", "#CALC!",  "#BLOCKED!", "#PYTHON!", "#BUSY!", "#TIMEOUT!"};
  for (std::uint8_t e = 0; e < 14; ++e)
    s.cells.push_back(cell_at(1, e, static_cast<xls::XlsErrorValue>(e)));
  xls::XlsCell good = cell_at(2, 0, 3.0);
  good.formula = base::SharedText("SUM(A4:B4)");
  xls::XlsCell bad = cell_at(2, 1, 7.0);
  bad.formula = base::SharedText("SUM(((");
  xls::XlsCell bad2 = cell_at(2, 2, 8.0);
  bad2.formula = base::SharedText("1+)");
  xls::XlsCell array = cell_at(2, 3, 1.0);
  array.formula = base::SharedText("A1:A2*2");
  array.array = 0;
  s.array_ranges.push_back({3, 4, 2, 3});
  for (auto* c : {&good, &bad, &bad2, &array}) s.cells.push_back(*c);
  book.sheets.push_back(std::move(s));
  const WorkbookRead read = imported(std::move(book));
  const model::Sheet& sheet = *read.workbook.sheets[0];

  for (std::uint32_t col : {0u, 1u})
    EXPECT_EQ(core::value_display_text(*model::cell_value_ref(sheet, 0, col)), "#NUM!");
  const core::Value* zero = model::cell_value_ref(sheet, 0, 2);
  ASSERT_TRUE(zero && zero->is_number());
  EXPECT_FALSE(std::signbit(zero->as_number()));
  EXPECT_EQ(core::value_display_text(*model::cell_value_ref(sheet, 0, 3)), "t");
  EXPECT_EQ(core::value_display_text(*model::cell_value_ref(sheet, 0, 4)), "TRUE");
  for (std::uint32_t e = 0; e < 14; ++e)
    EXPECT_EQ(core::value_display_text(*model::cell_value_ref(sheet, 1, e)), kLiterals[e]);

  const model::Cell* kept = model::cell_store_get(sheet.cells, 2, 0);
  ASSERT_TRUE(kept && kept->formula);
  EXPECT_EQ(kept->formula->text, "SUM(A4:B4)");
  EXPECT_EQ(core::value_display_text(kept->value), "3");
  for (std::uint32_t col : {1u, 2u}) {
    const model::Cell* dropped = model::cell_store_get(sheet.cells, 2, col);
    ASSERT_TRUE(dropped);
    EXPECT_FALSE(dropped->formula);
    EXPECT_TRUE(dropped->value.is_number());
  }
  const model::Cell* arr = model::cell_store_get(sheet.cells, 2, 3);
  ASSERT_TRUE(arr && arr->formula && arr->formula->array);
  EXPECT_EQ(core::range_to_a1(*arr->formula->array), "D3:E4");  // corners put in order

  const std::string formula_notice =
      "Some formulas use syntax Tabulorix can't parse yet; their saved results were kept as "
      "values.";
  EXPECT_EQ(std::count(read.notices.begin(), read.notices.end(), formula_notice), 1);
  EXPECT_EQ(read.notices.front(), kXlsSummaryNotice);
}

TEST(XlsImport, SheetNameChecks) {
  struct Case {
    std::vector<std::string> names;
    std::string error;  // empty: opens
  } cases[] = {
      {{"Data", "DATA"}, "XLS: That name is already taken. Try a different one."},
      {{"\xC3\x89", "\xC3\xA9"}, ""},
      {{std::string(32, 'x')}, "XLS: "},
  };
  for (const Case& c : cases) {
    xls::XlsWorkbook book;
    for (const auto& n : c.names) book.sheets.push_back(sheet_named(n));
    auto read = import_xls_workbook(std::move(book));
    if (c.error.empty()) {
      ASSERT_TRUE(read) << read.error().text;
      EXPECT_EQ(read->workbook.sheets.size(), c.names.size());
    } else {
      ASSERT_FALSE(read) << c.names[0];
      EXPECT_EQ(read.error().kind, XlsxError::Kind::Invalid);
      EXPECT_TRUE(read.error().text.starts_with(c.error)) << read.error().text;
      EXPECT_GT(read.error().text.size(), 5u);
    }
  }
}

TEST(XlsImport, SizesInPixels) {
  EXPECT_EQ(xls_column_width_px(2158), 59);
  EXPECT_EQ(xls_column_width_px(0), 0);
  EXPECT_EQ(xls_column_width_px(65535), std::trunc(((255.0 * 256 + 18) / 256) * 7));
  EXPECT_FLOAT_EQ(xls_row_height_px(300), 20);
  EXPECT_FLOAT_EQ(xls_row_height_px(12000), 546);
  EXPECT_EQ(xls_row_height_px(0), 0);

  xls::XlsWorkbook book;
  xls::XlsSheet s = sheet_named("S");
  xls::XlsColumnInfo zero_width;
  xls::XlsColumnInfo default_width;
  default_width.size = 2340;  // 64 px: the default, so no record
  xls::XlsColumnInfo hidden = default_width;
  hidden.hidden = true;
  s.columns = {{0, zero_width}, {1, default_width}, {2, hidden}};
  xls::XlsRowInfo plain;
  plain.size = 300;
  xls::XlsRowInfo tall;
  tall.size = 12000;
  tall.custom_size = true;
  s.rows = {{0, plain}, {1, tall}};
  book.sheets.push_back(std::move(s));
  const WorkbookRead read = imported(std::move(book));
  const model::Sheet& sheet = *read.workbook.sheets[0];
  ASSERT_TRUE(sheet.cols.find(0));
  EXPECT_EQ(*sheet.cols.find(0)->size, 0);
  EXPECT_FALSE(sheet.cols.find(1));
  ASSERT_TRUE(sheet.cols.find(2));
  EXPECT_TRUE(sheet.cols.find(2)->hidden);
  EXPECT_FALSE(sheet.cols.find(2)->size);
  EXPECT_FALSE(sheet.rows.find(0));
  ASSERT_TRUE(sheet.rows.find(1));
  EXPECT_FLOAT_EQ(*sheet.rows.find(1)->size, 546);
  EXPECT_TRUE(sheet.rows.find(1)->custom);
}

TEST(XlsImport, CalcSettingsActiveSheetAndNotices) {
  struct Case {
    std::optional<std::uint16_t> count;
    std::uint32_t expected;
  } cases[] = {{0, 1}, {40000, 32767}, {std::nullopt, 100}, {7, 7}};
  for (const Case& c : cases) {
    xls::XlsWorkbook book;
    book.calc.iteration_count = c.count;
    book.sheets.push_back(sheet_named("A"));
    const WorkbookRead read = imported(std::move(book));
    EXPECT_EQ(read.workbook.calc.max_iterations, c.expected);
    EXPECT_EQ(read.workbook.calc.max_change, 0.001);
  }

  xls::XlsWorkbook book;
  for (const char* n : {"A", "B", "C"}) book.sheets.push_back(sheet_named(n));
  book.sheets[0].visibility = 1;
  book.sheets[1].visibility = 2;
  book.active_sheet = 1;
  for (auto& s : book.sheets) s.conditional_formats.emplace_back();
  for (std::uint64_t i = 0; i < 1000; ++i)
    book.warnings.push_back({xls::XlsWarningKind::CellsOutsideGrid, i + 1, {}});
  const WorkbookRead read = imported(std::move(book));
  EXPECT_EQ(read.workbook.active_sheet, 2u);
  // The summary leads even a full list; the rules notice found no room.
  ASSERT_EQ(read.notices.size(), 1001u);
  EXPECT_EQ(read.notices[0], kXlsSummaryNotice);
  EXPECT_EQ(read.notices[1], "1 cells outside the grid were skipped.");

  xls::XlsWorkbook rules;
  for (const char* n : {"A", "B"}) {
    rules.sheets.push_back(sheet_named(n));
    rules.sheets.back().conditional_formats.emplace_back();
  }
  const WorkbookRead two = imported(std::move(rules));
  EXPECT_EQ(two.notices,
            (std::vector<std::string>{std::string(kXlsSummaryNotice),
                                      "Some conditional formatting in .xls files was not "
                                      "imported."}));
}

TEST(XlsImport, ValidationsAndStyles) {
  xls::XlsDataValidation list;
  list.type = 3;
  list.ranges = {{4, 1, 0, 0}};
  list.formula1 = "$A$1:$A$5";
  auto v = xls_validation_to_model(list);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->f1, "=$A$1:$A$5");
  EXPECT_EQ(core::range_to_a1(v->ranges[0]), "A1:B5");
  list.formula1 = "\"a,b\"";
  EXPECT_EQ(xls_validation_to_model(list)->f1, "\"a,b\"");
  list.ranges.clear();
  EXPECT_FALSE(xls_validation_to_model(list));

  xls::XlsCellStyle xf;
  xf.number_format = "GENERAL";
  xf.fill_pattern = 17;
  xf.foreground = 0xFF0000;
  xf.background = 0x00FF00;
  xf.left.style = 5;
  xf.top.style = 3;
  xf.font.underline = 4;
  const model::Style s = xls_xf_to_style(xf);
  EXPECT_EQ(s.num_fmt, model::general_format_text());
  EXPECT_EQ(s.fill.pattern, model::PatternType::Gray125);
  EXPECT_EQ(s.fill.bg, model::Color::from_rgb(0x00FF00));
  EXPECT_EQ(s.borders.left.style, model::BorderStyle::Thick);
  EXPECT_EQ(s.borders.top.style, model::BorderStyle::Dashed);
  EXPECT_EQ(s.font.underline, model::Underline::DoubleAccounting);
  EXPECT_EQ(s.font.name, "Calibri");
  xf.fill_pattern = 1;
  EXPECT_TRUE(xls_xf_to_style(xf).fill.bg.is_auto());  // solid takes no background
}

TEST(XlsImport, RefusedFiles) {
  const auto encrypted = import_xls(file_bytes("lo_encrypted.xls"));
  ASSERT_FALSE(encrypted);
  EXPECT_EQ(encrypted.error().text,
            "XLS: this .xls workbook is password-protected (encrypted). Tabulorix can't open "
            "encrypted .xls files; remove the password in the program that made the file and try "
            "again.");
  const std::vector<std::uint8_t> stream(64, 0);
  const auto biff5 = import_xls(vexil::cfb::testing::build_cfb({{"Book", 2, stream}}).bytes);
  ASSERT_FALSE(biff5);
  EXPECT_EQ(biff5.error().text,
            "XLS: BIFF5 workbooks (5.0/95) are not supported; save the file as .xlsx in the "
            "program that made it and try again.");
  vexil::xls::XlsReadLimits limits;
  limits.max_cells = 3;
  const auto large = import_xls(file_bytes("lo_features.xls"), limits);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().kind, XlsxError::Kind::TooLarge);
  EXPECT_TRUE(large.error().text.starts_with("XLS: "));
}

TEST(XlsImport, PeerWrittenFile) {
  const auto read = import_xls(file_bytes("lo_features.xls"));
  ASSERT_TRUE(read) << read.error().text;
  const model::Workbook& wb = read->workbook;
  ASSERT_GE(wb.sheets.size(), 2u);
  EXPECT_EQ(wb.sheets[0]->name, "Data");
  EXPECT_EQ(read->notices.front(), kXlsSummaryNotice);
  const model::Cell* total = model::cell_store_get(wb.sheets[0]->cells, 6, 3);
  ASSERT_TRUE(total && total->formula);
  EXPECT_EQ(core::value_display_text(total->value), "7.5");
  EXPECT_FALSE(wb.sheets[0]->merges.empty());
}

}  // namespace
}  // namespace tabulorix::import
