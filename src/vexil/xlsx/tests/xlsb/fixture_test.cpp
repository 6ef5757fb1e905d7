#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/shared_strings.h"
#include "vexil/xlsx/table_parts.h"
#include "vexil/xlsx/workbook.h"
#include "vexil/xlsx/xlsb/formula/expr.h"
#include "vexil/xlsx/xlsb/worksheet.h"

namespace vexil::xlsx {
namespace {

std::vector<std::uint8_t> read_file(const std::string& name) {
  std::ifstream in(std::string(TBX_TEST_DATA) + "/xlsb/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// LibreOffice's CSV: one line per row, cells separated by commas (no quoting in this fixture).
std::map<std::string, std::string> read_csv(const std::string& name) {
  std::ifstream in(std::string(TBX_TEST_DATA) + "/xlsb/" + name);
  std::map<std::string, std::string> cells;
  std::string line;
  for (std::uint32_t row = 0; std::getline(in, line); ++row) {
    std::uint32_t col = 0;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      const std::string value = line.substr(start, comma - start);
      if (!value.empty()) {
        std::string ref;
        sheetref::sheetref_push_cell_a1(row, col, ref);
        cells[ref] = value;
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
      ++col;
    }
  }
  return cells;
}

TEST(XlsbFixture, CachedValuesMatchAnIndependentReader) {
  const auto bytes = read_file("features.xlsb");
  ASSERT_FALSE(bytes.empty());
  auto reader = xlsx_open_package(bytes, kDefaultReadLimits);
  ASSERT_TRUE(reader);
  auto book = xlsx_open_workbook(*reader);
  ASSERT_TRUE(book) << format_xlsx_error(book.error());
  auto strings = xlsx_read_shared_strings(*reader);
  ASSERT_TRUE(strings);
  ASSERT_EQ(book->sheets.size(), 2u);
  ASSERT_EQ(book->defined_names.size(), 1u);
  EXPECT_EQ(book->defined_names[0].formula, "Data!$B$2");

  std::map<std::string, std::string> values;
  std::map<std::string, std::string> formulas;
  auto read_sheet = [&](std::size_t index) {
    auto part = opc::opc_read_part(reader->package, *book->sheets[index].target,
                                   reader->package.limits.max_part_bytes);
    EXPECT_TRUE(part && part->has_value());
    const XlsbRowSink sink = [&](XlsxRow&& row) -> std::expected<void, XlsxError> {
      for (const XlsxCell& c : row.cells) {
        std::string ref = index == 0 ? "" : book->sheets[index].name + "!";
        sheetref::sheetref_push_cell_a1(c.row, c.col, ref);
        std::string text;
        using V = XlsxCellValue;
        if (const auto* n = std::get_if<V::Number>(&c.value.value))
          text = base::format_shortest(n->value);
        if (const auto* s = std::get_if<V::SharedString>(&c.value.value))
          text = std::string((*strings)[s->index].text.view());
        if (const auto* t = std::get_if<V::Text>(&c.value.value))
          text = std::string(t->text.view());
        if (const auto* r = std::get_if<V::RichText>(&c.value.value))
          text = std::string(r->rich->text.view());
        if (const auto* b = std::get_if<V::Bool>(&c.value.value))
          text = b->value ? "TRUE" : "FALSE";
        if (const auto* e = std::get_if<V::Error>(&c.value.value))
          text = std::string(xlsb_error_literal(e->code));
        values[ref] = text;
        if (c.formula) formulas[ref] = c.formula->text;
      }
      return {};
    };
    const XlsbFormulaContext* ctx =
        reader->xlsb_formula_context ? &*reader->xlsb_formula_context : nullptr;
    auto sheet = xlsb_read_worksheet(**part, *reader->shared_string_count, ctx, reader->limits,
                                     reader->tally, reader->warnings, sink);
    EXPECT_TRUE(sheet) << format_xlsx_error(sheet.error());
    return sheet;
  };
  auto data = read_sheet(0);
  ASSERT_TRUE(data);
  std::map<std::string, std::string> sheet1(values.begin(), values.end());
  EXPECT_EQ(sheet1, read_csv("features.sheet1.csv"));
  read_sheet(1);

  EXPECT_EQ(formulas, (std::map<std::string, std::string>{{"D2", "B2*C2"},
                                                          {"D3", "B3*C3"},
                                                          {"D4", "B4*C4"},
                                                          {"B5", "SUM(B2:B4)"},
                                                          {"C5", "1/0"},
                                                          {"D5", "SUM(Sales[Qty])"},
                                                          {"B6", "\"a\"&\"b\""},
                                                          {"Other!A1", "Data!B2"},
                                                          {"Other!B1", "Rate*2"}}));
  data->worksheet.path = *book->sheets[0].target;
  auto tables = xlsx_read_sheet_tables(*reader, data->worksheet);
  ASSERT_TRUE(tables);
  ASSERT_EQ(tables->size(), 1u);
  EXPECT_EQ((*tables)[0].second.display_name, "Sales");
  EXPECT_TRUE(reader->warnings.empty()) << reader->warnings.items()[0];
}

}  // namespace
}  // namespace vexil::xlsx
