#include <gtest/gtest.h>

#include "tabulorix/xlsx/read/package.h"
#include "tabulorix/xlsx/read/tests/frame_test_support.h"

namespace tabulorix::xlsx {
namespace {

using testing::make_zip;
using testing::rels_part;
using Kind = XlsxReadError::Kind;

TEST(XlsxErrorFromOpc, Mapping) {
  using vexil::opc::OpcError;
  OpcError entries;
  entries.kind = OpcError::Kind::TooManyEntries;
  entries.count = 300000;
  entries.limit = 200000;
  OpcError xml = OpcError::xml_failed(vexil::xml::XmlError{vexil::xml::XmlErrorKind::NoRoot, 0, {}},
                                      "xl/styles.xml");
  const std::vector<std::pair<OpcError, XlsxReadError>> cases = {
      {OpcError::zip("bad.xml: crc mismatch"), {Kind::Zip, "bad.xml: crc mismatch"}},
      {entries, {Kind::TooLarge, "300000 zip entries"}},
      {OpcError::part_too_large("xl/big.xml", 536870912),
       {Kind::TooLarge, "xl/big.xml expands to more than 536870912 bytes"}},
      {OpcError::package_too_large(12345), {Kind::TooLarge, "package expands to more than 1 GB"}},
      {xml, {Kind::Xml, "xl/styles.xml: the XML has no root element"}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(xlsx_error_from_opc(in), out) << out.text;
  EXPECT_EQ(format_open_error({Kind::TooLarge, "300000 zip entries"}),
            "the file is too large: 300000 zip entries");
}

TEST(PartAccess, MissingFailedParsed) {
  const auto zip = make_zip({
      {"_rels/.rels", rels_part({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml", "<workbook/>"},
      {"xl/_rels/workbook.xml.rels", rels_part({{"rId1", "styles", "styles.xml"},
                                                {"rId2", "theme", "theme/theme1.xml"},
                                                {"rId3", "styles", "other.xml"}})},
      {"xl/styles.xml", "<styleSheet><numFmts>&#xD800;</numFmts>"},
      {"xl/bad.xml", "<a>\xFF</a>"},
  });
  auto package = open_reader_package(zip);
  ASSERT_TRUE(package) << package.error().text;
  EXPECT_EQ(package->package.workbook_part, "xl/workbook.xml");

  auto rels = xlsx_read_part_rels(*package, "xl/workbook.xml");
  ASSERT_TRUE(rels);
  ASSERT_EQ(rels->size(), 3u);
  EXPECT_EQ((*rels)[1].type, "theme");
  EXPECT_EQ((*rels)[1].target, "xl/theme/theme1.xml");
  EXPECT_EQ(find_relationship(*rels, "styles"), &(*rels)[0]);
  EXPECT_EQ(find_relationship(*rels, "Styles"), nullptr);
  auto none = xlsx_read_part_rels(*package, "xl/styles.xml");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  auto missing = xlsx_read_part_xml(*package, "xl/none.xml");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
  auto cut = xlsx_read_part_xml(*package, "xl/styles.xml");
  ASSERT_TRUE(cut);
  ASSERT_TRUE(cut->has_value());
  EXPECT_EQ((*cut)->children.at(0).name, "numFmts");
  auto bad = xlsx_read_part_xml(*package, "xl/bad.xml");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, Kind::Xml);
  EXPECT_TRUE(bad.error().text.starts_with("xl/bad.xml: cannot decode input")) << bad.error().text;

  XlsxReader context = new_xlsx_reader(std::move(*package));
  EXPECT_EQ(context.palette.size(), 64u);
  EXPECT_EQ(context.palette[16], 0x800000u);
  EXPECT_TRUE(context.part_names.contains("xl/styles.xml"));
  auto optional_missing = xlsx_read_optional_part_xml(context, "xl/none.xml");
  auto optional_bad = xlsx_read_optional_part_xml(context, "xl/bad.xml");
  ASSERT_TRUE(optional_missing && optional_bad);
  EXPECT_FALSE(optional_missing->has_value() || optional_bad->has_value());
  ASSERT_EQ(context.notices.size(), 2u);
  EXPECT_EQ(context.notices.items()[0], "missing part xl/none.xml");
  EXPECT_TRUE(context.notices.items()[1].starts_with(
      "skipped xl/bad.xml: the file contains invalid XML: xl/bad.xml: cannot decode"))
      << context.notices.items()[1];
}

TEST(PartAccess, DefaultLimits) {
  const ReadLimits& l = kDefaultReadLimits;
  const std::vector<std::uint64_t> fields = {l.xml_max_bytes,
                                             l.xml_max_depth,
                                             l.xml_max_nodes,
                                             l.xml_max_elements,
                                             l.xml_max_attributes_per_element,
                                             l.xml_max_attributes,
                                             l.xlsb_max_records,
                                             l.xlsb_max_cells,
                                             l.xlsb_max_text_bytes,
                                             l.xlsb_max_formula_text_bytes,
                                             l.package.max_entries,
                                             l.package.max_part_bytes,
                                             l.package.max_expanded_bytes,
                                             l.package.reserved_limit};
  const std::vector<std::uint64_t> expected = {
      536870912, 256,       2000000, ~std::uint64_t{0}, 1024,       4000000,   40000000, 4000000,
      268435456, 134217728, 200000,  536870912,         1073741824, 1073741824};
  EXPECT_EQ(fields, expected);
  EXPECT_FALSE(l.package.reserved_flag);
}

TEST(PartAccess, OpenErrors) {
  const std::string not_zip = "this is not an archive";
  auto e = open_reader_package(testing::bytes_of(not_zip));
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().kind, Kind::Zip);
}

}  // namespace
}  // namespace tabulorix::xlsx
