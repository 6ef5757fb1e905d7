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
#include "vexil/xlsx/worksheet.h"
#include "vexil/xlsx/worksheet_builder.h"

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

struct ReadSheet {
  XlsxWorksheet sheet;
  std::vector<XlsxRow> rows;
};

ReadSheet read_sheet(std::string_view text) {
  ReadSheet out;
  XlsxSheetDataTally tally;
  const std::function<void(XlsxRow &&)> sink = [&](XlsxRow&& r) {
    out.rows.push_back(std::move(r));
  };
  auto streamed =
      xlsx_stream_sheet_rows(text, xlsx_part_xml_options(kDefaultReadLimits), tally, sink);
  EXPECT_FALSE(streamed.error);
  if (streamed.root) out.sheet.root = std::move(*streamed.root);
  xlsx_read_worksheet_elements(out.sheet);
  return out;
}

// A peer-written worksheet read, built and read again gives the same records.
TEST(Fixtures, WorksheetsRebuildToTheSameRecords) {
  for (const char* name : {"lo_basic.xlsx", "gnumeric_basic.xlsx", "openpyxl_basic.xlsx"}) {
    SCOPED_TRACE(name);
    const auto bytes = read_fixture(name);
    auto reader = xlsx_open_package(bytes, kDefaultReadLimits);
    ASSERT_TRUE(reader);
    auto part = opc::opc_read_part(reader->package, "xl/worksheets/sheet1.xml", 1 << 20);
    ASSERT_TRUE(part && part->has_value());
    const ReadSheet first = read_sheet(
        std::string_view(reinterpret_cast<const char*>((*part)->data()), (*part)->size()));
    const std::string built = xlsx_build_worksheet_part(first.sheet, first.rows);
    const ReadSheet second = read_sheet(built);
    EXPECT_EQ(second.rows, first.rows);
    EXPECT_EQ(second.sheet.cols, first.sheet.cols);
    EXPECT_EQ(second.sheet.merges, first.sheet.merges);
    EXPECT_EQ(second.sheet.elements.format, first.sheet.elements.format);
    ASSERT_EQ(second.sheet.elements.sheet_views.size(), first.sheet.elements.sheet_views.size());
    for (std::size_t i = 0; i < first.sheet.elements.sheet_views.size(); ++i) {
      const auto& a = first.sheet.elements.sheet_views[i];
      const auto& b = second.sheet.elements.sheet_views[i];
      EXPECT_EQ(b.selections, a.selections);
      EXPECT_EQ(b.pane, a.pane);
      EXPECT_EQ(b.other_attributes, a.other_attributes);
      EXPECT_EQ(b.tab_selected, a.tab_selected);
      EXPECT_EQ(b.zoom_scale_page_layout_view, a.zoom_scale_page_layout_view);
    }
    EXPECT_EQ(xlsx_build_worksheet_part(second.sheet, second.rows), built);
  }
}

}  // namespace
}  // namespace vexil::xlsx
