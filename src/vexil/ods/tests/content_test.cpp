#include "vexil/ods/content.h"

#include <gtest/gtest.h>

#include "ods_fixture.h"

namespace vexil::ods {
namespace {

using testing::as_bytes;
using testing::content_xml;

std::expected<OdsDocument, OdsError> read(std::string_view tables, OdsOptions options = {}) {
  const std::string xml = content_xml(tables);
  return read_ods_content(as_bytes(xml), options);
}

std::string error_of(std::string_view tables, OdsOptions options = {}) {
  auto doc = read(tables, options);
  return doc ? "ok" : doc.error().message;
}

const OdsCell* at(const OdsSheet& s, std::uint32_t row, std::uint32_t col) {
  for (const OdsCellEntry& e : s.cells)
    if (e.row == row && e.col == col) return &e.cell;
  return nullptr;
}

TEST(OdsContent, RepeatedEmptyRowsCostNothing) {
  auto doc = read(
      R"(<table:table table:name="S"><table:table-row><table:table-cell office:value-type="float" office:value="1"/></table:table-row>)"
      R"(<table:table-row table:number-rows-repeated="1048000"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
      R"(<table:table-row table:number-rows-repeated="1048576"><table:table-cell/></table:table-row></table:table>)");
  ASSERT_TRUE(doc) << doc.error().message;
  ASSERT_EQ(doc->sheets.size(), 1u);
  EXPECT_EQ(doc->sheets[0].name, "S");
  EXPECT_EQ(doc->sheets[0].cells.size(), 1u);
}

TEST(OdsContent, RepeatAndSpanCounts) {
  const std::string wide =
      R"(<table:table><table:table-row><table:table-cell table:number-columns-repeated="20000" office:value-type="float" office:value="1"/></table:table-row></table:table>)";
  EXPECT_EQ(error_of(wide), "a row is wider than the grid");
  const std::string clamped =
      R"(<table:table><table:table-row><table:table-cell table:number-columns-repeated="20000"/><table:table-cell office:value-type="string"/></table:table-row></table:table>)";
  EXPECT_EQ(error_of(clamped), "a row is wider than the grid");  // the next cell is beyond the grid
  struct Case {
    const char* repeat;
    const char* error;
  } cases[] = {
      {"0", "ODS repeat or span exceeds worksheet bounds"},
      {"-1", "invalid ODS repeat or span count"},
      {"2.0", "invalid ODS repeat or span count"},
      {"4294967296", "invalid ODS repeat or span count"},
      {" 3", "invalid ODS repeat or span count"},
      {"+", "invalid ODS repeat or span count"},
  };
  for (const Case& c : cases) {
    const std::string t =
        std::string(R"(<table:table><table:table-row table:number-rows-repeated=")") + c.repeat +
        R"("/></table:table>)";
    EXPECT_EQ(error_of(t), c.error) << c.repeat;
  }
  auto plus = read(
      R"(<table:table><table:table-row table:number-rows-repeated="+3"/><table:table-row><table:table-cell office:value-type="string"/></table:table-row></table:table>)");
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->sheets[0].cells[0].row, 3u);
  EXPECT_EQ(
      error_of(
          R"(<table:table><table:table-row><table:table-cell table:number-columns-spanned="2" table:number-columns-repeated="2"/></table:table-row></table:table>)"),
      "repeated cells have overlapping merges");
  EXPECT_EQ(
      error_of(
          R"(<table:table><table:table-row table:number-rows-repeated="1048576"><table:table-cell/></table:table-row><table:table-row><table:table-cell office:value-type="string"/></table:table-row></table:table>)"),
      "the sheet is taller than the grid");
  EXPECT_EQ(
      error_of(
          R"(<table:table><table:table-row><table:table-cell table:number-rows-spanned="2"/></table:table-row></table:table><table:table><table:table-row table:number-rows-repeated="1048575"/><table:table-row><table:table-cell table:number-rows-spanned="2"/></table:table-row></table:table>)"),
      "a merged cell reaches outside the grid");
}

TEST(OdsContent, MergesCoveredCellsAndSpans) {
  auto doc = read(
      R"(<table:table><table:table-row table:number-rows-repeated="3"><table:table-cell table:number-columns-spanned="2"/><table:covered-table-cell/><table:covered-table-cell office:value-type="float" office:value="7"/><table:table-cell table:style-name="ce1"/></table:table-row></table:table>)");
  ASSERT_TRUE(doc) << doc.error().message;
  const OdsSheet& s = doc->sheets[0];
  ASSERT_EQ(s.merges.size(), 3u);
  EXPECT_EQ(s.merges[2], (OdsMergedRange{2, 0, 2, 1}));
  ASSERT_EQ(s.cells.size(), 6u);  // the spanned cell and the covered cell with a value, 3 times
  EXPECT_TRUE(at(s, 1, 2)->covered);
  EXPECT_EQ(at(s, 1, 1), nullptr);  // an empty covered cell
  EXPECT_EQ(at(s, 1, 3), nullptr);  // style alone
}

TEST(OdsContent, ParagraphText) {
  auto doc = read(
      R"(<table:table><table:table-row>)"
      R"(<table:table-cell><text:p>  a  <text:s text:c="2"/> b</text:p></table:table-cell>)"
      R"(<table:table-cell><text:p>12</text:p><text:p>3<text:span>4</text:span><text:note><text:p>x</text:p></text:note></text:p></table:table-cell>)"
      R"(<table:table-cell><text:p>a<text:tab/>b<text:line-break/>c&amp;<text:s/></text:p></table:table-cell>)"
      R"(<table:table-cell><office:annotation><text:p>note</text:p></office:annotation></table:table-cell>)"
      R"(</table:table-row></table:table>)");
  ASSERT_TRUE(doc) << doc.error().message;
  const OdsSheet& s = doc->sheets[0];
  EXPECT_EQ(at(s, 0, 0)->text, "a    b");
  EXPECT_EQ(at(s, 0, 1)->text, "12\n34");
  EXPECT_EQ(at(s, 0, 1)->paragraphs, 2u);
  EXPECT_EQ(at(s, 0, 2)->text, "a\tb\nc& ");
  EXPECT_EQ(at(s, 0, 3), nullptr);

  OdsOptions small;
  small.max_cell_text_bytes = 4;
  EXPECT_EQ(
      error_of(
          R"(<table:table><table:table-row><table:table-cell><text:p>abcde</text:p></table:table-cell></table:table-row></table:table>)",
          small),
      "a cell's text is longer than 4 bytes");
  EXPECT_EQ(
      error_of(
          R"(<table:table><table:table-row><table:table-cell><text:p>a<text:s text:c="18446744073709551615"/></text:p></table:table-cell></table:table-row></table:table>)"),
      "a cell's text is longer than 1048576 bytes");
  EXPECT_EQ(
      error_of(
          R"(<table:table><table:table-row><table:table-cell><text:p><text:s text:c="x"/></text:p></table:table-cell></table:table-row></table:table>)"),
      "ODS: invalid digit found in string");
  EXPECT_EQ(
      error_of(
          R"(<table:table><table:table-row><table:table-cell><text:p><text:s text:c=""/></text:p></table:table-cell></table:table-row></table:table>)"),
      "ODS: cannot parse integer from empty string");
  EXPECT_EQ(
      error_of(
          R"(<table:table><table:table-row><table:table-cell><text:p><text:s text:c="99999999999999999999"/></text:p></table:table-cell></table:table-row></table:table>)"),
      "ODS: number too large to fit in target type");
}

TEST(OdsContent, DocumentStructureAndBudgets) {
  const std::string no_spreadsheet =
      R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"><office:body/></office:document-content>)";
  auto a = read_ods_content(as_bytes(no_spreadsheet), {});
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), (OdsError{OdsError::Kind::Malformed, "ODS: incomplete ODS document"}));
  EXPECT_EQ(error_of(""), "the spreadsheet has no tables");
  EXPECT_EQ(read_ods_content(as_bytes("<a/>"), {}).error().message,
            "ODS: expected one office:document-content root");
  EXPECT_EQ(read_ods_content(as_bytes("<a"), {}).error().kind, OdsError::Kind::Malformed);

  std::string many;
  for (int i = 0; i < 1025; ++i) many += "<table:table/>";
  EXPECT_EQ(error_of(many), "more than 1024 sheets");

  auto unnamed =
      read(R"(<table:table/><table:table table:name="x"/><table:table table:name="x"/>)");
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->sheets[0].name, "");
  EXPECT_EQ(unnamed->sheets[2].name, "x");

  OdsOptions budget;
  budget.max_cells = 5;
  EXPECT_EQ(
      error_of(
          R"(<table:table><table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="3" office:value-type="float" office:value="1"/></table:table-row></table:table>)",
          budget),
      "more than 5 cells, 100000 merged ranges or 64 MiB of text");
  OdsOptions text;
  text.max_text_bytes = 2 * 1'048'576;
  const std::string kb(1'000, 'x');
  EXPECT_EQ(
      error_of(
          R"(<table:table><table:table-row><table:table-cell table:number-columns-repeated="3000" office:value-type="string" office:string-value=")" +
              kb + R"("/></table:table-row></table:table>)",
          text),
      "more than 2 MiB of text");
}

TEST(OdsContent, SelectSheetAndTruncate) {
  const std::string three =
      R"(<table:table table:name="a"><table:table-row><table:table-cell office:value-type="float" office:value="1"/></table:table-row></table:table>)"
      R"(<table:table table:name="b"><table:table-row><table:table-cell office:value-type="float" office:value="2"/></table:table-row></table:table>)"
      R"(<table:table table:name="c"><table:table-row><table:table-cell office:value-type="float" office:value="3"/></table:table-row></table:table>)";
  OdsOptions one;
  one.select_sheet = true;
  one.sheet_index = 1;
  auto doc = read(three, one);
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->sheets.size(), 3u);
  EXPECT_TRUE(doc->sheets[0].cells.empty());
  EXPECT_EQ(doc->sheets[1].cells.size(), 1u);
  EXPECT_TRUE(doc->sheets[2].cells.empty());

  // 10 bytes of budget, 3 bytes a copy: the first row's 3 copies, then one more partial copy.
  OdsOptions cut;
  cut.truncate = true;
  cut.max_text_bytes = 10;
  auto t = read(
      R"(<table:table><table:table-row table:number-rows-repeated="5"><table:table-cell table:number-columns-repeated="2" office:value-type="string" office:string-value="abc"/></table:table-row>)"
      R"(<table:table-row><table:table-cell office:value-type="string" office:string-value="z"/></table:table-row></table:table>)",
      cut);
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_TRUE(t->truncated);
  // Row 0 (2 cells charged at close: 6 bytes), 4 left: no full copy more, 1 partial cell.
  EXPECT_EQ(t->sheets[0].cells.size(), 3u);
  EXPECT_EQ(t->sheets[0].cells.back().row, 1u);
}

}  // namespace
}  // namespace vexil::ods

namespace vexil::ods {
namespace {

TEST(OdsContent, PackageErrorsKeepLimitsApart) {
  using K = OdfPackageError::Kind;
  struct Case {
    OdfPackageError error;
    OdsError::Kind kind;
  } cases[] = {
      {{K::Message, "the package declares 20001 entries, more than 20000", 0},
       OdsError::Kind::TooLarge},
      {{K::Message, "the package has 20001 entries, more than 20000", 0}, OdsError::Kind::TooLarge},
      {{K::Message, "more than 16 end of central directory records", 0}, OdsError::Kind::Invalid},
      {{K::MemberTooLarge, "content.xml", 8}, OdsError::Kind::TooLarge},
      {{K::PackageTooLarge, "", 8}, OdsError::Kind::TooLarge},
      {{K::InvalidPackage, "two files of the package share a name", 0}, OdsError::Kind::Invalid},
  };
  for (const Case& c : cases) {
    const OdsError e = ods_error_from_package(c.error);
    EXPECT_EQ(e.kind, c.kind) << e.message;
    EXPECT_EQ(e.message, format_odf_package_error(c.error));
  }
  EXPECT_EQ(ods_open(testing::as_bytes("PK\x05\x06"), {}).error().kind, OdsError::Kind::Invalid);
}

}  // namespace
}  // namespace vexil::ods
