// Worksheet elements, tables, notes and note shapes of workbooks written by other programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vexil/opc/rels.h"
#include "vexil/xlsx/comments.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/table_parts.h"
#include "vexil/xlsx/vml_notes.h"
#include "vexil/xlsx/workbook.h"
#include "vexil/xlsx/worksheet.h"
#include "vexil/xlsx/worksheet_builder.h"
#include "xlsx_test_support.h"

namespace vexil::xlsx {
namespace {

using sheetref::CellRef;
using sheetref::RangeRef;

std::vector<std::uint8_t> read_fixture(const std::string& name) {
  std::ifstream in(std::string(TBX_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SheetPartsFixtures, PeerWorksheetsReadIntoRecords) {
  struct Peer {
    const char* name;
    bool table_style;  // LibreOffice drops the table style when it saves
    bool note_boxes;   // openpyxl writes no anchor and sizes in px, which are not read
  };
  for (const Peer& peer :
       {Peer{"openpyxl_parts.xlsx", true, false}, Peer{"lo_parts.xlsx", false, true}}) {
    const char* name = peer.name;
    SCOPED_TRACE(name);
    const auto bytes = read_fixture(name);
    auto reader = xlsx_open_package(bytes, kDefaultReadLimits);
    ASSERT_TRUE(reader) << format_xlsx_error(reader.error());
    auto book = xlsx_open_workbook(*reader);
    ASSERT_TRUE(book && !book->sheets.empty() && book->sheets[0].target);

    XlsxWorksheet sheet;
    sheet.path = *book->sheets[0].target;
    auto root = xlsx_read_part_xml_or_warn(*reader, sheet.path);
    ASSERT_TRUE(root && root->has_value());
    sheet.root = std::move(**root);
    auto rels = opc::opc_read_part_rels(reader->package, sheet.path);
    ASSERT_TRUE(rels);
    sheet.rels = std::move(*rels);
    xlsx_read_worksheet_elements(sheet);

    ASSERT_EQ(sheet.cols.size(), 1u);
    EXPECT_EQ(sheet.cols[0].width, 14.0);
    EXPECT_TRUE(sheet.cols[0].custom_width);
    EXPECT_EQ(sheet.merges, (std::vector<RangeRef>{{{7, 0}, {7, 2}}}));
    const XlsxSheetElements& e = sheet.elements;
    ASSERT_EQ(e.sheet_views.size(), 1u);
    ASSERT_EQ(e.conditional_formattings.size(), 2u);
    const auto& cell_is = e.conditional_formattings[0];
    EXPECT_EQ(cell_is.sqref, (std::vector<RangeRef>{{{1, 1}, {3, 1}}}));
    ASSERT_EQ(cell_is.rules.size(), 1u);
    EXPECT_EQ(cell_is.rules[0].operator_, "greaterThan");
    EXPECT_EQ(cell_is.rules[0].formulas, (std::vector<std::string>{"4"}));
    EXPECT_TRUE(cell_is.rules[0].dxf_id);
    const auto& scale = e.conditional_formattings[1].rules.at(0).color_scale;
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->cfvos.size(), 2u);
    ASSERT_EQ(scale->colors.size(), 2u);
    EXPECT_EQ(scale->colors[0].value, 0xFFF8696Bu);
    ASSERT_TRUE(e.data_validations);
    ASSERT_EQ(e.data_validations->validations.size(), 1u);
    const XlsxDataValidation& dv = e.data_validations->validations[0];
    EXPECT_EQ(dv.type, "whole");
    EXPECT_EQ(dv.formula1, "1");
    EXPECT_EQ(dv.formula2, "10");
    EXPECT_EQ(dv.prompt, "1 to 10");
    EXPECT_EQ(dv.allow_blank, true);
    ASSERT_EQ(e.hyperlinks.size(), 2u);
    EXPECT_EQ(e.hyperlinks[0].range, (RangeRef{{3, 4}, {3, 4}}));
    EXPECT_EQ(e.hyperlinks[0].target, "https://example.com/fruit");
    EXPECT_EQ(e.print_options->grid_lines, true);
    EXPECT_EQ(e.page_margins->left, 0.5);
    EXPECT_EQ(e.page_setup->orientation, "landscape");
    EXPECT_EQ(e.page_setup->paper_size, 9u);
    EXPECT_EQ(e.header_footer->odd_header, "&CFruit list");
    ASSERT_EQ(e.row_breaks.size(), 1u);
    EXPECT_EQ(e.row_breaks[0].id, 4u);
    EXPECT_EQ(e.row_breaks[0].man, true);
    EXPECT_EQ(e.row_breaks[0].max, 16383u);
    EXPECT_TRUE(e.legacy_drawing_rid);
    EXPECT_EQ(e.table_part_rids.size(), 1u);

    auto tables = xlsx_read_sheet_tables(*reader, sheet);
    ASSERT_TRUE(tables);
    ASSERT_EQ(tables->size(), 1u);
    const XlsxTable& table = (*tables)[0].second;
    EXPECT_EQ(table.display_name, "Fruits");
    EXPECT_EQ(table.range, (RangeRef{{0, 0}, {3, 2}}));
    ASSERT_EQ(table.columns.size(), 3u);
    EXPECT_EQ(table.columns[1].name, "Qty");
    ASSERT_EQ(table.style_info.has_value(), peer.table_style);
    if (peer.table_style) {
      EXPECT_EQ(table.style_info->name, "TableStyleMedium9");
      EXPECT_EQ(table.style_info->show_row_stripes, true);
    }

    auto comments = xlsx_read_sheet_comments(*reader, sheet);
    ASSERT_TRUE(comments && comments->has_value());
    auto list = (*comments)->comments;
    ASSERT_EQ(list.size(), 2u);
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return a.cell < b.cell; });
    EXPECT_EQ(list[0].cell, (CellRef{1, 4}));
    EXPECT_EQ(list[0].text.text.view(), "Check the price");
    EXPECT_EQ(list[1].cell, (CellRef{5, 1}));
    EXPECT_EQ(list[1].text.text.view(), "Second note");
    EXPECT_TRUE(list[0].author_id);

    auto notes = xlsx_read_vml_notes(*reader, sheet);
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 2u);
    if (peer.note_boxes) {
      EXPECT_EQ((*notes)[0].size, (std::pair{107.95, 59.2}));
      EXPECT_EQ((*notes)[0].anchor, (std::array<std::uint32_t, 8>{0, 79, 0, 2, 2, 13, 4, 1}));
    }
    for (const XlsxVmlNote& note : *notes) {
      EXPECT_TRUE((note.row == 1 && note.col == 4) || (note.row == 5 && note.col == 1));
      EXPECT_EQ(note.anchor.has_value(), peer.note_boxes);
      EXPECT_EQ(note.size.has_value(), peer.note_boxes);
    }
    EXPECT_TRUE(reader->warnings.empty());

    // Built again and read again, the records hold.
    XlsxWorksheet again;
    again.root = testing::parse_part(xlsx_build_worksheet_part(sheet, {}));
    again.rels = sheet.rels;
    xlsx_read_worksheet_elements(again);
    EXPECT_EQ(again.cols, sheet.cols);
    EXPECT_EQ(again.merges, sheet.merges);
    const XlsxSheetElements& b = again.elements;
    ASSERT_EQ(b.conditional_formattings.size(), 2u);
    EXPECT_EQ(b.conditional_formattings[0].rules[0].formulas, cell_is.rules[0].formulas);
    EXPECT_EQ(b.conditional_formattings[1].rules[0].color_scale->colors, scale->colors);
    EXPECT_EQ(b.data_validations->validations[0].formula2, "10");
    ASSERT_EQ(b.hyperlinks.size(), 2u);
    EXPECT_EQ(b.hyperlinks[0].target, e.hyperlinks[0].target);
    EXPECT_EQ(b.hyperlinks[1].location, e.hyperlinks[1].location);
    EXPECT_EQ(b.page_setup->other_attributes, e.page_setup->other_attributes);
    EXPECT_EQ(b.header_footer->odd_header, e.header_footer->odd_header);
    EXPECT_EQ(b.row_breaks[0].max, 16383u);
    EXPECT_EQ(b.legacy_drawing_rid, e.legacy_drawing_rid);
    EXPECT_EQ(b.table_part_rids, e.table_part_rids);
  }
}

}  // namespace
}  // namespace vexil::xlsx
