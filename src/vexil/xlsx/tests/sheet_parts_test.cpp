// Table, comments and VML note parts reached from a worksheet.
#include <gtest/gtest.h>

#include <string>

#include "vexil/xlsx/comments.h"
#include "vexil/xlsx/table_parts.h"
#include "vexil/xlsx/vml_notes.h"
#include "xlsx_test_support.h"

namespace vexil::xlsx {
namespace {

using sheetref::CellRef;
using sheetref::RangeRef;
using testing::make_rels;
using testing::make_zip;
using testing::parse_part;
using testing::RelRow;

// The reader borrows the bytes: keep `zip` alive while it is used.
XlsxPackageReader open(const std::vector<std::uint8_t>& zip) {
  auto reader = xlsx_open_package(zip, kDefaultReadLimits);
  EXPECT_TRUE(reader);
  return std::move(*reader);
}

XlsxWorksheet worksheet(const std::vector<RelRow>& rels, std::vector<std::string> table_ids = {}) {
  XlsxWorksheet sheet;
  sheet.path = "xl/worksheets/sheet1.xml";
  sheet.rels = make_rels(rels);
  sheet.elements.table_part_rids = std::move(table_ids);
  return sheet;
}

std::string deep_part() {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  for (int i = 0; i < 300; ++i) deep += "</a>";
  return deep;
}

// --- tables

TEST(TableParts, ReadsTheTableElement) {
  const auto table = xlsx_read_table(parse_part(
      R"(<table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
      R"( xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision")"
      R"( id="3" name="T" displayName="Sales" ref="D9:B2" headerRowCount=" +1 " totalsRowCount="-1")"
      R"( totalsRowShown="yes" dataDxfId="1.5" count="2" sqref="A1" xr:uid="{U}" connectionId="7">)"
      R"(<autoFilter ref="B2:D8"><filterColumn colId="0"/></autoFilter>)"
      R"(<sortState ref="B3:D8"/>)"
      R"(<tableColumns count="2">)"
      R"(<tableColumn id="1" name="Qty" totalsRowFunction="sum" dataDxfId="2" extra="e">)"
      R"(<calculatedColumnFormula/><totalsRowFormula array="true">SUM(x)</totalsRowFormula>)"
      R"(<xmlColumnPr mapId="1" xpath="/a"/></tableColumn>)"
      R"(<tableColumn id="x" uniqueName="u"><calculatedColumnFormula array="1">[@Qty]*2</calculatedColumnFormula>)"
      R"(<calculatedColumnFormula>second</calculatedColumnFormula></tableColumn>)"
      R"(</tableColumns><tableColumns><tableColumn id="9"/></tableColumns>)"
      R"(<tableStyleInfo name="TableStyleMedium9" showFirstColumn="0" showRowStripes="1" z="1"/>)"
      R"(<extLst><ext uri="x"/></extLst></table>)"));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->range, (RangeRef{{1, 1}, {8, 3}}));
  EXPECT_EQ(table->id, 3u);
  EXPECT_EQ(table->display_name, "Sales");
  EXPECT_EQ(table->header_row_count, 1u);
  EXPECT_FALSE(table->totals_row_count);
  EXPECT_FALSE(table->totals_row_shown);
  EXPECT_FALSE(table->data_dxf_id);
  EXPECT_EQ(table->connection_id, 7u);
  EXPECT_EQ(table->other_attributes, (AttributePairs{{"xr:uid", "{U}"}}));
  ASSERT_TRUE(table->auto_filter && table->sort_state && table->ext_lst);
  EXPECT_EQ(table->auto_filter->children.size(), 1u);
  ASSERT_TRUE(table->style_info);
  EXPECT_EQ(table->style_info->name, "TableStyleMedium9");
  EXPECT_EQ(table->style_info->show_first_column, false);
  EXPECT_EQ(table->style_info->show_row_stripes, true);
  EXPECT_FALSE(table->style_info->show_last_column);
  EXPECT_EQ(table->style_info->other_attributes, (AttributePairs{{"z", "1"}}));

  ASSERT_EQ(table->columns.size(), 2u);
  const XlsxTableColumn& qty = table->columns[0];
  EXPECT_EQ(qty.id, 1u);
  EXPECT_EQ(qty.name, "Qty");
  EXPECT_EQ(qty.totals_row_function, "sum");
  EXPECT_EQ(qty.data_dxf_id, 2u);
  EXPECT_EQ(qty.other_attributes, (AttributePairs{{"extra", "e"}}));
  ASSERT_TRUE(qty.calculated_column_formula && qty.totals_row_formula);
  EXPECT_EQ(qty.calculated_column_formula->text, "");
  EXPECT_FALSE(qty.calculated_column_formula->array);
  EXPECT_EQ(qty.totals_row_formula->text, "SUM(x)");
  EXPECT_TRUE(qty.totals_row_formula->array);
  ASSERT_EQ(qty.other_children.size(), 1u);
  EXPECT_EQ(qty.other_children[0].name, "xmlColumnPr");
  EXPECT_EQ(qty.other_children[0].attributes.size(), 2u);
  const XlsxTableColumn& second = table->columns[1];
  EXPECT_FALSE(second.id);
  EXPECT_EQ(second.calculated_column_formula->text, "[@Qty]*2");
  EXPECT_TRUE(second.calculated_column_formula->array);
  EXPECT_TRUE(second.other_children.empty());

  EXPECT_FALSE(xlsx_read_table(parse_part(R"(<table id="1"/>)")));
  EXPECT_FALSE(xlsx_read_table(parse_part(R"(<table ref="A"/>)")));
  const auto bare = xlsx_read_table(parse_part(R"(<x ref="C:C"/>)"));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->columns.empty());
  EXPECT_EQ(bare->range, (RangeRef{{0, 2}, {1048575, 2}}));
}

TEST(TableParts, SheetTablesFollowIdsAndWarnPerPart) {
  const auto zip = make_zip({
      {"xl/tables/table1.xml", R"(<table ref="A1:B3" name="One"/>)"},
      {"xl/tables/table2.xml", R"(<table name="NoRange"/>)"},
      {"xl/tables/table3.xml", "<table ref=\"A1\"><x></table>"},
      {"xl/other.xml", R"(<table ref="C1:C2" name="AnyType"/>)"},
  });
  auto reader = open(zip);
  const auto sheet = worksheet({{"rId1", "table", "xl/tables/table1.xml"},
                                {"rId2", "table", "xl/tables/table2.xml"},
                                {"rId3", "table", "xl/tables/table3.xml"},
                                {"rId4", "table", "xl/tables/table4.xml"},
                                {"rId5", "table", "https://example.com/t", true},
                                {"rId6", "image", "xl/other.xml"}},
                               {"rId1", "rId2", "rId3", "rId4", "rId5", "rId6", "rId9", "rId1"});
  auto tables = xlsx_read_sheet_tables(reader, sheet);
  ASSERT_TRUE(tables) << format_xlsx_error(tables.error());
  ASSERT_EQ(tables->size(), 3u);
  EXPECT_EQ((*tables)[0].first, "xl/tables/table1.xml");
  EXPECT_EQ((*tables)[0].second.name, "One");
  EXPECT_EQ((*tables)[1].first, "xl/other.xml");
  EXPECT_EQ((*tables)[2].first, "xl/tables/table1.xml");
  const auto& w = reader.warnings.items();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0], "skipped xl/tables/table2.xml: the table has no range");
  EXPECT_TRUE(w[1].starts_with("skipped xl/tables/table3.xml: the file contains invalid XML: "));
  EXPECT_EQ(w[2], "missing part xl/tables/table4.xml");

  auto none = xlsx_read_sheet_tables(reader, worksheet({}));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(TableParts, LimitEndsTheSheetsTables) {
  const auto zip = make_zip(
      {{"xl/tables/table1.xml", R"(<table ref="A1:B3"/>)"}, {"xl/tables/table2.xml", deep_part()}});
  auto reader = open(zip);
  auto tables =
      xlsx_read_sheet_tables(reader, worksheet({{"rId1", "table", "xl/tables/table1.xml"},
                                                {"rId2", "table", "xl/tables/table2.xml"}},
                                               {"rId1", "rId2"}));
  ASSERT_FALSE(tables);
  EXPECT_EQ(tables.error().kind, XlsxError::Kind::TooLarge);
}

TEST(TableParts, BinaryPackageChecksRelationshipsAndContentTypes) {
  const std::string table_type =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/table";
  const auto zip = make_zip({
      {"_rels/.rels", testing::package_rels("xl/workbook.bin")},
      {"[Content_Types].xml",
       R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
       R"(<Override PartName="/xl/workbook.bin" ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/>)"
       R"(<Override PartName="/xl/tables/table2.bin" ContentType="application/octet-stream"/></Types>)"},
      {"xl/worksheets/_rels/sheet1.bin.rels",
       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
       R"(<Relationship Id="rId1" Type="http://x/image" Target="../media/a.png"/>)"
       R"(<Relationship Id="rId2" Type=")" +
           table_type +
           R"(" Target="../tables/table2.bin"/>)"
           R"(<Relationship Id="rId3" Type=")" +
           table_type + R"(" Target="http://e/t" TargetMode="External"/></Relationships>)"},
      {"xl/tables/table2.bin", "x"},
  });
  auto reader = open(zip);
  ASSERT_TRUE(reader.content_types);
  XlsxWorksheet sheet;
  sheet.path = "xl/worksheets/sheet1.bin";
  sheet.elements.table_part_rids = {"rId1", "rId2", "rId3", "rId4"};
  auto tables = xlsx_read_sheet_tables(reader, sheet);
  ASSERT_TRUE(tables) << format_xlsx_error(tables.error());
  EXPECT_TRUE(tables->empty());
  EXPECT_EQ(reader.warnings.items(),
            (std::vector<std::string>{
                "XLSB: xl/worksheets/sheet1.bin: a table part relationship is missing",
                "skipped xl/tables/table2.bin: the file is not a valid spreadsheet: XLSB: wrong or "
                "missing content type for xl/tables/table2.bin"}));
}

// --- comments

TEST(Comments, ReadsAuthorsAndCommentsLeniently) {
  const auto comments = xlsx_read_comments_element(parse_part(
      R"(<notes xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<authors><author>Ann</author><author></author></authors><authors><author>No</author></authors>)"
      R"(<commentList>)"
      R"(<comment ref="$B$2" authorId="7" shapeId="0" guid="{G}" xr:uid="u")"
      R"( xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision">)"
      R"(<text><r><rPr><b/></rPr><t>Bold</t></r><r><t xml:space="preserve"> text</t></r></text>)"
      R"(<commentPr locked="0"><anchor/></commentPr><text><t>second</t></text></comment>)"
      R"(<comment ref="B2:C3"><text><t>range</t></text></comment>)"
      R"(<comment ref="B2X"/><comment><text><t>no ref</t></text></comment>)"
      R"(<comment ref="C4" authorId="-1"/>)"
      R"(</commentList></notes>)"));
  EXPECT_EQ(comments.authors, (std::vector<std::string>{"Ann", ""}));
  ASSERT_EQ(comments.comments.size(), 2u);
  const XlsxComment& first = comments.comments[0];
  EXPECT_EQ(first.cell, (CellRef{1, 1}));
  EXPECT_EQ(first.author_id, 7u);
  EXPECT_EQ(first.shape_id, 0u);
  EXPECT_EQ(first.guid, "{G}");
  EXPECT_EQ(first.text.text.view(), "Bold text");
  EXPECT_EQ(first.text.runs.size(), 2u);
  ASSERT_TRUE(first.comment_pr);
  EXPECT_EQ(first.comment_pr->children.size(), 1u);
  EXPECT_EQ(first.other_attributes, (AttributePairs{{"xr:uid", "u"}}));
  const XlsxComment& second = comments.comments[1];
  EXPECT_EQ(second.cell, (CellRef{3, 2}));
  EXPECT_FALSE(second.author_id);
  EXPECT_TRUE(second.text.runs.empty());
  EXPECT_EQ(second.text.text.view(), "");
  EXPECT_EQ(comments.root.name, "notes");
}

TEST(Comments, PartLevelWarningsAndLimits) {
  const auto zip =
      make_zip({{"xl/comments1.xml", deep_part()},
                {"xl/comments2.xml", "<comments><x></comments>"},
                {"xl/comments3.xml",
                 R"(<comments><commentList><comment ref="A1"/></commentList></comments>)"}});
  struct Case {
    const char* what;
    std::vector<RelRow> rels;
    std::size_t comments;  // ~0: none
    std::string warning;
  };
  constexpr std::size_t kNone = ~std::size_t{0};
  const Case cases[] = {
      {"no relationship", {{"rId1", "vmlDrawing", "xl/comments3.xml"}}, kNone, ""},
      {"first of two",
       {{"rId1", "comments", "xl/comments3.xml"}, {"rId2", "comments", "xl/comments2.xml"}},
       1,
       ""},
      {"first is external",
       {{"rId1", "comments", "xl/comments3.xml", true}, {"rId2", "comments", "xl/comments3.xml"}},
       kNone,
       ""},
      {"missing",
       {{"rId1", "comments", "xl/comments9.xml"}},
       kNone,
       "missing part xl/comments9.xml"},
      {"damaged",
       {{"rId1", "comments", "xl/comments2.xml"}},
       kNone,
       "skipped xl/comments2.xml: the file contains invalid XML: xl/comments2.xml: malformed XML "
       "at byte "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reader = open(zip);
    auto read = xlsx_read_sheet_comments(reader, worksheet(c.rels));
    ASSERT_TRUE(read);
    if (c.comments == kNone) {
      EXPECT_FALSE(read->has_value());
    } else {
      ASSERT_TRUE(read->has_value());
      EXPECT_EQ((*read)->comments.size(), c.comments);
    }
    if (c.warning.empty()) {
      EXPECT_TRUE(reader.warnings.empty());
    } else {
      ASSERT_EQ(reader.warnings.size(), 1u);
      EXPECT_TRUE(reader.warnings.items()[0].starts_with(c.warning)) << reader.warnings.items()[0];
    }
  }
  auto reader = open(zip);
  auto deep =
      xlsx_read_sheet_comments(reader, worksheet({{"rId1", "comments", "xl/comments1.xml"}}));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().kind, XlsxError::Kind::TooLarge);
  EXPECT_EQ(format_xlsx_error(deep.error()),
            "the file is too large: xl/comments1.xml: XML elements are nested deeper than 256 "
            "levels");
}

// --- VML notes

constexpr std::string_view kVmlOpen =
    R"(<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office")"
    R"( xmlns:x="urn:schemas-microsoft-com:office:excel">)";

std::vector<XlsxVmlNote> notes_of(const std::string& shapes) {
  return xlsx_read_vml_note_shapes(parse_part(std::string(kVmlOpen) + shapes + "</xml>"));
}

std::string note_shape(const std::string& style, const std::string& data,
                       const std::string& type = "Note") {
  return R"(<v:shape style=")" + style + R"("><x:ClientData ObjectType=")" + type + R"(">)" + data +
         "</x:ClientData></v:shape>";
}

TEST(VmlNotes, ShapesAnchorsSizesAndVisibility) {
  const auto notes = notes_of(
      R"(<o:shapelayout/><v:group><v:group>)" +
      note_shape("position:absolute; WIDTH:108pt;height: 59.25pt ;visibility:hidden",
                 "<x:Anchor>1, 15, 0, 2, 3, 15, 4, 16</x:Anchor><x:Row> +3 </x:Row>"
                 "<x:Column>2</x:Column><x:Visible/>") +
      R"(</v:group></v:group>)" +
      // A button first: a later Note client data does not count.
      R"(<v:shape><x:ClientData ObjectType="Button"><x:Row>0</x:Row><x:Column>0</x:Column></x:ClientData>)"
      R"(<x:ClientData ObjectType="Note"><x:Row>0</x:Row><x:Column>0</x:Column></x:ClientData></v:shape>)" +
      note_shape("width:10px;height:5pt",
                 "<x:Row>1048575</x:Row><x:Column>16383</x:Column>"
                 "<x:Anchor>1,2,3,4,5,6,7</x:Anchor>") +
      note_shape("width:0pt;height:5pt", "<x:Row>1048576</x:Row><x:Column>0</x:Column>") +
      note_shape("width:1pt;height:5pt", "<x:Row>0</x:Row><x:Column>16384</x:Column>") +
      note_shape("width:1pt;height:5pt", "<x:Row>-1</x:Row><x:Column>1</x:Column>") +
      note_shape("", "<x:Row>1</x:Row>") +
      note_shape("width:0pt;height:5pt",
                 "<x:Row>5</x:Row><x:Column>6</x:Column>"
                 "<x:Anchor>1,2,3,4,5,6,7,8,</x:Anchor>") +
      note_shape("width:1pt", "<x:Row>7</x:Row><x:Column>8</x:Column>", "Note ") +
      note_shape("width:3pt;width:4pt;height:2pt",
                 "<x:Row>7</x:Row><x:Column>8</x:Column><x:Anchor>1,2,3,4,5,6,7,8,9</x:Anchor>"));
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0].row, 3u);
  EXPECT_EQ(notes[0].col, 2u);
  ASSERT_TRUE(notes[0].anchor);
  EXPECT_EQ(*notes[0].anchor, (std::array<std::uint32_t, 8>{1, 15, 0, 2, 3, 15, 4, 16}));
  EXPECT_EQ(notes[0].size, (std::pair{108.0, 59.25}));
  EXPECT_TRUE(notes[0].visible);
  EXPECT_EQ(notes[1].row, 1048575u);
  EXPECT_EQ(notes[1].col, 16383u);
  EXPECT_FALSE(notes[1].anchor);
  EXPECT_FALSE(notes[1].size);
  EXPECT_FALSE(notes[1].visible);
  EXPECT_EQ(notes[2].row, 5u);
  EXPECT_FALSE(notes[2].anchor);
  EXPECT_FALSE(notes[2].size);
  EXPECT_EQ(notes[3].size, (std::pair{3.0, 2.0}));
  EXPECT_FALSE(notes[3].anchor);
}

TEST(VmlNotes, StyleAndNumberHelpers) {
  EXPECT_EQ(vml_style_points("a;b:1pt;; Height : 2.5 pt", "height"), 2.5);
  EXPECT_FALSE(vml_style_points("height:2PT", "height"));
  EXPECT_FALSE(vml_style_points("height:pt", "height"));
  EXPECT_FALSE(vml_style_points("height:1000000pt", "height"));
  EXPECT_FALSE(vml_style_points("height:abc;height:2pt", "height"));
  EXPECT_FALSE(vml_style_points("", "height"));
  EXPECT_EQ(parse_u32_list(" 1 ,+2,4294967295"), (std::vector<std::uint32_t>{1, 2, 4294967295u}));
  EXPECT_FALSE(parse_u32_list("1,,2"));
  EXPECT_FALSE(parse_u32_list("4294967296"));
  EXPECT_FALSE(parse_u32_list(""));
}

TEST(VmlNotes, FoundThroughTheFirstVmlRelationship) {
  const auto zip =
      make_zip({{"xl/drawings/vmlDrawing1.vml",
                 std::string(kVmlOpen) + note_shape("", "<x:Row>0</x:Row><x:Column>1</x:Column>") +
                     "</xml>"},
                {"xl/drawings/vmlDrawing2.vml", deep_part()}});
  auto reader = open(zip);
  auto none = xlsx_read_vml_notes(reader, worksheet({{"rId1", "comments", "x"}}));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  auto read = xlsx_read_vml_notes(
      reader, worksheet({{"rId1", "vmlDrawing", "xl/drawings/vmlDrawing1.vml"},
                         {"rId2", "vmlDrawing", "xl/drawings/vmlDrawing2.vml"}}));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ((*read)[0].col, 1u);
  auto missing =
      xlsx_read_vml_notes(reader, worksheet({{"rId1", "vmlDrawing", "xl/drawings/none.vml"}}));
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->empty());
  EXPECT_EQ(reader.warnings.items(),
            (std::vector<std::string>{"missing part xl/drawings/none.vml"}));
  auto deep = xlsx_read_vml_notes(
      reader, worksheet({{"rId1", "vmlDrawing", "xl/drawings/vmlDrawing2.vml"}}));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().kind, XlsxError::Kind::TooLarge);
}

}  // namespace
}  // namespace vexil::xlsx
