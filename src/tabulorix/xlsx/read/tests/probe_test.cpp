#include "tabulorix/xlsx/read/probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabulorix/xlsx/read/tests/frame_test_support.h"
#include "vexil/cfb/tests/cfb_builder.h"

namespace tabulorix::xlsx {
namespace {

using testing::make_zip;

std::vector<std::uint8_t> text_with_controls(std::size_t controls) {
  std::vector<std::uint8_t> b(4096, 'a');
  for (std::size_t i = 0; i < controls; ++i) b[i * 2] = 0x01;
  return b;
}

std::vector<std::uint8_t> cfb_with(const std::vector<std::string>& streams) {
  std::vector<vexil::cfb::testing::CfbSpecEntry> entries;
  for (const auto& s : streams) entries.push_back({s, 2, vexil::cfb::testing::pattern(8), 0});
  return vexil::cfb::testing::build_cfb(entries).bytes;
}

TEST(ProbeFileKind, Cases) {
  const std::string ods_mime = "application/vnd.oasis.opendocument.spreadsheet";
  std::vector<std::uint8_t> late_nul = text_with_controls(0);
  late_nul.push_back(0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    FileKind kind;
  };
  const std::vector<Case> cases = {
      {"empty", {}, FileKind::Unknown},
      {"one letter", {'A'}, FileKind::TextFile},
      {"one control byte", {0x01}, FileKind::Unknown},
      {"204 controls in 4096", text_with_controls(204), FileKind::TextFile},
      {"205 controls in 4096", text_with_controls(205), FileKind::Unknown},
      {"NUL after the first 4096 bytes", late_nul, FileKind::TextFile},
      {"UTF-16 with a mark", {0xFF, 0xFE, 'a', 0, 'b', 0}, FileKind::TextFile},
      {"UTF-8 mark", {0xEF, 0xBB, 0xBF}, FileKind::TextFile},
      {"empty archive", {0x50, 0x4B, 0x05, 0x06}, FileKind::Package},
      {"package", make_zip({{"xl/workbook.xml", "<workbook/>"}}), FileKind::Package},
      {"spreadsheet document", make_zip({{"mimetype", ods_mime}, {"content.xml", "<x/>"}}),
       FileKind::OpenDocument},
      // The probe accepts what the OpenDocument reader opens.
      {"mimetype with a line break", make_zip({{"mimetype", ods_mime + "\n"}}),
       FileKind::OpenDocument},
      {"template mimetype", make_zip({{"mimetype", ods_mime + "-template"}}),
       FileKind::OpenDocument},
      {"text document", make_zip({{"mimetype", "application/vnd.oasis.opendocument.text"}}),
       FileKind::Package},
      {"binary workbook",
       make_zip(
           {{"[Content_Types].xml",
             R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
             R"(<Override PartName="/xl/workbook.bin" )"
             R"(ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/></Types>)"},
            {"_rels/.rels", testing::rels_part({{"rId1", "officeDocument", "xl/workbook.bin"}})},
            {"xl/workbook.bin", "x"}}),
       FileKind::BinaryWorkbook},
      {"encryption info only", cfb_with({"EncryptionInfo"}), FileKind::EncryptedPackage},
      {"encrypted package", cfb_with({"EncryptedPackage"}), FileKind::EncryptedPackage},
      {"Book stream", cfb_with({"Book"}), FileKind::LegacyWorkbook},
      {"Workbook stream", cfb_with({"Workbook"}), FileKind::LegacyWorkbook},
      {"other compound file", cfb_with({"Contents"}), FileKind::CompoundFile},
  };
  for (const auto& c : cases) EXPECT_EQ(probe_file_kind(c.bytes), c.kind) << c.what;
}

}  // namespace
}  // namespace tabulorix::xlsx

namespace tabulorix::xlsx {
namespace {

TEST(JsonWorkbookExtension, FoldsAsciiOnly) {
  for (const char* yes : {"json", "JSON", "Json", "jSoN", "qzjson", "QZJSON", "QzJson"})
    EXPECT_TRUE(is_json_workbook_extension(yes)) << yes;
  for (const char* no :
       {".json", ".qzjson", "", "js", "jsonl", "xjson", "xxjson", "json ", " json", "jso\u017f"})
    EXPECT_FALSE(is_json_workbook_extension(no)) << no;
}

}  // namespace
}  // namespace tabulorix::xlsx
