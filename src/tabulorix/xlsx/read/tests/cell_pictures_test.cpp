// Pictures in cells: the rich-value chain of a package, and the image sniffing.

#include "tabulorix/xlsx/read/cell_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/read/tests/frame_test_support.h"

namespace tabulorix::xlsx {
namespace {

using namespace testing;

std::string png(std::uint32_t w, std::uint32_t h) {
  std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
  out += std::string(20, '\0');
  return out;
}

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(CellPictures, Sniffing) {
  EXPECT_EQ(sniff_cell_picture_image(bytes(png(10, 20)))->first, "image/png");
  EXPECT_FALSE(sniff_cell_picture_image(bytes(png(0, 0))));
  EXPECT_FALSE(sniff_cell_picture_image(bytes(png(8193, 1))));
  EXPECT_FALSE(sniff_cell_picture_image(bytes(png(5000, 5000))));
  // SOI, an APP0 segment, then a baseline frame of 3 x 2 pixels.
  const std::string jpeg(
      "\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x0B\x08\x00\x02\x00\x03\x01\x01\x11\x00\xFF"
      "\xD9",
      23);
  const auto sniffed = sniff_cell_picture_image(bytes(jpeg));
  ASSERT_TRUE(sniffed);
  EXPECT_EQ(sniffed->second, "jpeg");
  const std::string scan_first(
      "\xFF\xD8\xFF\xDA\x00\x04\x00\x00\xFF\xC0\x00\x0B\x08\x00\x02\x00\x03\x01\x01\x11\x00", 21);
  EXPECT_FALSE(sniff_cell_picture_image(bytes(scan_first)));
  EXPECT_FALSE(sniff_cell_picture_image(bytes("GIF89a")));
}

// A workbook whose sheet has cells with vm 1..3: two rich values name one image with one alt
// text, a third names a 0x0 PNG.
PartList picture_package(std::string_view second_alt) {
  const std::string metadata = R"(<metadata><metadataTypes count="2"><metadataType name="XLDAPR"/>
      <metadataType name="XLRICHVALUE"/></metadataTypes>
      <futureMetadata name="XLRICHVALUE" count="3">
        <bk><extLst><ext uri="{3E2802C4-A4D2-4D8B-9148-E3BE6C30E623}"><rvb i="0"/></ext></extLst></bk>
        <bk><extLst><ext uri="{3E2802C4-A4D2-4D8B-9148-E3BE6C30E623}"><rvb i="1"/></ext></extLst></bk>
        <bk><extLst><ext uri="{3E2802C4-A4D2-4D8B-9148-E3BE6C30E623}"><rvb i="2"/></ext></extLst></bk>
      </futureMetadata>
      <valueMetadata count="3"><bk><rc t="1" v="0"/><rc t="2" v="0"/></bk><bk><rc t="2" v="1"/></bk>
        <bk><rc t="2" v="2"/></bk></valueMetadata></metadata>)";
  const std::string values = R"(<rvData count="3"><rv s="0"><v>0</v><v>5</v><v>logo</v></rv>
      <rv s="0"><v>0</v><v>5</v><v>)" +
                             std::string(second_alt) + R"(</v></rv>
      <rv s="0"><v>1</v><v>5</v><v>empty</v></rv></rvData>)";
  const std::string structures = R"(<rvStructures count="1"><s t="_localImage">
      <k n="_rvRel:LocalImageIdentifier" t="i"/><k n="CalcOrigin" t="i"/><k n="Text" t="s"/></s></rvStructures>)";
  return {
      {"_rels/.rels", rels_part({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml", workbook_xml({{"S", "rId1"}})},
      {"xl/_rels/workbook.xml.rels",
       rels_part({{"rId1", "worksheet", "worksheets/s1.xml"},
                  {"rId2", "sheetMetadata", "metadata.xml"},
                  {"rId3", "rdRichValue", "richData/rdrichvalue.xml"},
                  {"rId4", "rdRichValueStructure", "richData/rdrichvaluestructure.xml"},
                  {"rId5", "richValueRel", "richData/richValueRel.xml"}})},
      {"xl/worksheets/s1.xml",
       worksheet_xml(
           R"(<row r="1"><c r="A1" t="e" vm="1"><v>#VALUE!</v></c><c r="B1" t="e" vm="2"><v>#VALUE!</v></c>)"
           R"(<c r="C1" t="e" vm="3"><v>#VALUE!</v></c></row>)")},
      {"xl/metadata.xml", metadata},
      {"xl/richData/rdrichvalue.xml", values},
      {"xl/richData/rdrichvaluestructure.xml", structures},
      {"xl/richData/richValueRel.xml",
       R"(<richValueRels><rel r:id="rId1"/><rel r:id="rId2"/></richValueRels>)"},
      {"xl/richData/_rels/richValueRel.xml.rels",
       rels_part(
           {{"rId1", "image", "../media/image1.png"}, {"rId2", "image", "../media/image2.png"}})},
      {"xl/media/image1.png", png(4, 4)},
      {"xl/media/image2.png", png(0, 0)}};
}

TEST(CellPictures, ChainFromCellToImage) {
  const auto r = read_workbook_package(make_zip(picture_package("logo")));
  ASSERT_TRUE(r) << r.error().text;
  const model::Sheet& s = *r->workbook.sheets.at(0);
  const auto picture = [](const model::Sheet& sheet, std::uint32_t col) {
    const auto it = sheet.cell_pictures.find(core::CellRef{0, col});
    return it == sheet.cell_pictures.end() ? base::Arc<model::CellPicture>() : it->second;
  };
  ASSERT_TRUE(picture(s, 0) && picture(s, 1));
  EXPECT_EQ(picture(s, 0)->mime, "image/png");
  EXPECT_EQ(picture(s, 0)->alt, "logo");
  EXPECT_TRUE(ptr_eq(picture(s, 0), picture(s, 1)));  // one shared picture
  EXPECT_FALSE(picture(s, 2));
  const auto has = [&](std::string_view text) {
    return std::ranges::find(r->notices, text) != r->notices.end();
  };
  EXPECT_TRUE(
      has("a cell picture is not a supported PNG/JPEG or exceeds 8192 pixels per side / 16 "
          "million pixels; kept its scalar fallback"));

  const auto other = read_workbook_package(make_zip(picture_package("other")));
  ASSERT_TRUE(other);
  const model::Sheet& o = *other->workbook.sheets.at(0);
  ASSERT_TRUE(picture(o, 0) && picture(o, 1));
  EXPECT_FALSE(ptr_eq(picture(o, 0), picture(o, 1)));
}

TEST(CellPictures, TooManyRecordsLoadsNone) {
  PartList parts = picture_package("logo");
  std::string many = "<rvData>";
  for (int i = 0; i <= 100'000; ++i) many += "<rv/>";
  many += "</rvData>";
  parts[5].second = many;
  const auto r = read_workbook_package(make_zip(parts));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->workbook.sheets.at(0)->cell_pictures.empty());
  EXPECT_NE(
      std::ranges::find(r->notices,
                        "cell-picture data could not be read (the file is too large: too many "
                        "cell-picture metadata records); scalar fallbacks were retained"),
      r->notices.end())
      << ::testing::PrintToString(r->notices);
}

}  // namespace
}  // namespace tabulorix::xlsx
