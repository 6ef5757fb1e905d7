// A worksheet written by LibreOffice: its cached values match the CSV LibreOffice wrote for it,
// and its layout, array formula and print settings are read.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/xlsx/read/package_reader.h"

namespace tabulorix::xlsx {
namespace {

std::string file_text(const std::string& name) {
  std::ifstream in(std::string(TBX_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string shown(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  const model::Cell* c = model::cell_store_get(sheet.cells, row, col);
  if (!c || c->value.is_empty()) return "";
  if (c->value.is_number()) return base::format_shortest(c->value.as_number());
  return std::string(c->value.as_text());
}

TEST(WorksheetFixture, LibreOfficeWorksheet) {
  const std::string bytes = file_text("worksheet_libreoffice.xlsx");
  ASSERT_FALSE(bytes.empty());
  auto read =
      read_workbook_package({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_TRUE(read) << read.error().text;
  const model::Sheet& sheet = *read->workbook.sheets.at(0);

  // Cached values, except inside the array formula's result, which its anchor fills again.
  std::istringstream csv(file_text("worksheet_libreoffice.csv"));
  std::string line;
  for (std::uint32_t row = 0; std::getline(csv, line); ++row) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string f; std::getline(parts, f, ',');) fields.push_back(f);
    for (std::uint32_t col = 0; col < fields.size(); ++col) {
      const bool array_result = col == 3 && (row == 2 || row == 3);
      EXPECT_EQ(shown(sheet, row, col), array_result ? "" : fields[col]) << row << "," << col;
    }
  }
  const model::Cell* array = model::cell_store_get(sheet.cells, 1, 3);
  ASSERT_TRUE(array && array->formula);
  EXPECT_EQ(array->formula->text, "A2:A4*10");
  EXPECT_EQ(array->formula->array, (core::RangeRef{{1, 3}, {3, 3}}));
  EXPECT_EQ(model::cell_store_get(sheet.cells, 2, 2)->formula->text, "C2+B3");

  EXPECT_EQ(*sheet.cols.find(0)->size, 140.0f);
  EXPECT_TRUE(sheet.cols.find(2)->hidden);
  EXPECT_EQ(*sheet.rows.find(2)->size, 40.0f);
  EXPECT_EQ(sheet.merges, (std::vector<core::RangeRef>{{{2, 5}, {3, 6}}}));
  EXPECT_EQ(sheet.print.orientation, model::Orientation::Landscape);
  EXPECT_EQ(sheet.print.paper, "A4");
  EXPECT_EQ(sheet.print.header, "&CReport");
  EXPECT_TRUE(sheet.print.gridlines);
  EXPECT_EQ(sheet.print.margins.left, 1.0f);
  EXPECT_FALSE(sheet.print.fit_to);
}

}  // namespace
}  // namespace tabulorix::xlsx
