#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "vexil/xlsx/cell_scalar.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/shared_strings.h"
#include "vexil/xlsx/sheet_data.h"
#include "vexil/xlsx/workbook.h"

namespace vexil::xlsx {
namespace {

std::vector<std::uint8_t> read_fixture(const std::string& name) {
  std::ifstream in(std::string(TBX_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Workbooks saved by other programs from the same small table: both sheet-data readers agree,
// and the values come out as the table holds them.
TEST(Fixtures, PeerWorkbooksReadThroughEveryPart) {
  for (const char* name : {"lo_basic.xlsx", "gnumeric_basic.xlsx", "openpyxl_basic.xlsx"}) {
    SCOPED_TRACE(name);
    const auto bytes = read_fixture(name);
    auto reader = xlsx_open_package(bytes, kDefaultReadLimits);
    ASSERT_TRUE(reader) << format_xlsx_error(reader.error());
    auto book = xlsx_open_workbook(*reader);
    ASSERT_TRUE(book) << format_xlsx_error(book.error());
    ASSERT_FALSE(book->sheets.empty());
    ASSERT_TRUE(book->sheets[0].target);
    auto strings = xlsx_read_shared_strings(*reader);
    ASSERT_TRUE(strings);
    auto part = opc::opc_read_part(reader->package, *book->sheets[0].target, 1 << 20);
    ASSERT_TRUE(part && part->has_value());
    const std::string_view text(reinterpret_cast<const char*>((*part)->data()), (*part)->size());

    const auto options = xlsx_part_xml_options(reader->limits);
    std::vector<XlsxRow> fast, simple;
    XlsxSheetDataTally fast_tally, simple_tally;
    const std::function<void(XlsxRow &&)> to_fast = [&](XlsxRow&& r) {
      fast.push_back(std::move(r));
    };
    const std::function<void(XlsxRow &&)> to_simple = [&](XlsxRow&& r) {
      simple.push_back(std::move(r));
    };
    EXPECT_FALSE(xlsx_stream_sheet_rows(text, options, fast_tally, to_fast).error);
    EXPECT_FALSE(xlsx_stream_sheet_rows_simple(text, options, simple_tally, to_simple).error);
    EXPECT_EQ(fast, simple);
    EXPECT_EQ(fast_tally, simple_tally);
    EXPECT_TRUE(reader->warnings.empty());

    std::map<std::string, XlsxScalar> cells;
    for (const auto& row : fast)
      for (const auto& c : row.cells) {
        std::string ref;
        sheetref::sheetref_push_cell_a1(c.row, c.col, ref);
        cells[ref] = xlsx_cell_scalar(c.value, *strings, book->date1904);
      }
    using S = XlsxScalar;
    EXPECT_EQ(cells["A2"], S{S::Text{base::SharedText::from("Apples")}});
    EXPECT_EQ(cells["B2"], S{S::Number{3}});
    EXPECT_EQ(cells["B3"], S{S::Number{-2.5}});
  }
}

}  // namespace
}  // namespace vexil::xlsx
