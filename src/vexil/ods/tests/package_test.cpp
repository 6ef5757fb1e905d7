#include "vexil/ods/package.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ods_fixture.h"

namespace vexil::ods {
namespace {

using testing::as_bytes;
using testing::make_zip;

void put_le16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
void put_le32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

std::string open_error(std::span<const std::uint8_t> bytes) {
  auto p = odf_open_package(bytes, kDefaultOdfPackageLimits);
  return p ? "ok" : format_odf_package_error(p.error());
}

// Where the central header of the entry `name` starts.
std::size_t central_header_of(const std::vector<std::uint8_t>& zip, std::string_view name) {
  for (std::size_t i = 0; i + 46 < zip.size(); ++i)
    if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2 &&
        std::memcmp(&zip[i + 46], name.data(), name.size()) == 0)
      return i;
  return 0;
}

TEST(OdfPackage, RefusesHostileDirectoriesBeforeReadingThem) {
  // An end record declaring 20,001 entries, with a central header signature before it.
  std::vector<std::uint8_t> declared = {'P', 'K', 1, 2};
  declared.resize(4 + 22);
  put_le32(declared, 4, 0x06054B50);
  put_le16(declared, 4 + 8, 20'001);
  put_le16(declared, 4 + 10, 20'001);
  EXPECT_EQ(open_error(declared), "the package declares 20001 entries, more than 20000");
  // Seventeen end-record signatures that settle nothing.
  std::vector<std::uint8_t> ends;
  for (int i = 0; i < 17; ++i) ends.insert(ends.end(), {'P', 'K', 5, 6});
  EXPECT_EQ(open_error(ends), "more than 16 end of central directory records");
  EXPECT_EQ(open_error(as_bytes("not a zip at all")).rfind("not a valid package (", 0), 0u);
  // Two central headers named content.xml.
  auto twice = make_zip({{"content.xml", "a"}, {"content.xmm", "b"}});
  const std::size_t second = central_header_of(twice, "content.xmm");
  twice[second + 46 + 10] = 'l';
  EXPECT_EQ(open_error(twice), "not a valid package (two files of the package share a name)");
}

TEST(OdfPackage, ReadsMembersUnderTheirLimits) {
  auto zip = make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet\n"},
                       {"content.xml", "<x/>"},
                       {"big.xml", "0123456789"}});
  auto p = odf_open_package(zip, OdfPackageLimits{20'000, 8, 12});
  ASSERT_TRUE(p);
  EXPECT_EQ(odf_read_mimetype(*p), "application/vnd.oasis.opendocument.spreadsheet");
  const std::uint64_t after_mimetype = p->bytes_read;
  EXPECT_EQ(after_mimetype, 47u);
  auto big = odf_read_member(*p, "big.xml");
  ASSERT_FALSE(big);
  EXPECT_EQ(format_odf_package_error(big.error()),
            "the file big.xml in the package is larger than 8 bytes");
  EXPECT_EQ(odf_read_member(*p, "missing.xml").value(), std::nullopt);
  auto over = odf_read_member(*p, "content.xml");  // 47 bytes already read of 12
  ASSERT_FALSE(over);
  EXPECT_EQ(format_odf_package_error(over.error()),
            "the package's files are larger than 12 bytes together");

  // A central directory declaring 268,435,457 bytes for content.xml.
  auto declared = make_zip({{"content.xml", "<x/>"}});
  put_le32(declared, central_header_of(declared, "content.xml") + 24, 268'435'457);
  auto q = odf_open_package(declared, kDefaultOdfPackageLimits);
  ASSERT_TRUE(q);
  auto read = odf_read_member(*q, "content.xml");
  ASSERT_FALSE(read);
  EXPECT_EQ(format_odf_package_error(read.error()),
            "the file content.xml in the package is larger than 268435456 bytes");

  // Damaged data reads as no member, and its declared size still counts.
  auto damaged = make_zip({{"content.xml", "<x/>"}});
  put_le32(damaged, central_header_of(damaged, "content.xml") + 16, 0x12345678);  // the CRC
  auto r = odf_open_package(damaged, kDefaultOdfPackageLimits);
  ASSERT_TRUE(r);
  EXPECT_EQ(odf_read_member(*r, "content.xml").value(), std::nullopt);
  EXPECT_EQ(r->bytes_read, 4u);
}

TEST(OdfPackage, MimetypeAndSpreadsheetProbe) {
  const std::string long_type(256, 'a');
  struct Case {
    std::string mimetype;
    bool spreadsheet;
  } cases[] = {
      {"application/vnd.oasis.opendocument.spreadsheet", true},
      {"application/vnd.oasis.opendocument.spreadsheet\r\n", true},
      {"application/vnd.oasis.opendocument.spreadsheet-template", true},
      {"application/vnd.oasis.opendocument.text", false},
      {long_type, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(odf_is_spreadsheet_package(make_zip({{"mimetype", c.mimetype}})), c.spreadsheet)
        << c.mimetype;
  EXPECT_FALSE(odf_is_spreadsheet_package(make_zip({{"content.xml", "x"}})));
}

TEST(OdfPackage, ManifestWithEncryptionData) {
  const std::string manifest =
      R"(<m:manifest xmlns:m="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" m:version="1.2">)"
      R"(<m:file-entry m:full-path="/" m:media-type="application/vnd.oasis.opendocument.spreadsheet"/>)"
      R"(<m:file-entry m:full-path="content.xml" m:media-type="text/xml" m:size="+120">)"
      R"(<m:encryption-data m:checksum-type="urn:sha256-1k" m:checksum="AAEC">)"
      R"(<m:algorithm m:algorithm-name="aes256-cbc" m:initialisation-vector="AwQ="/>)"
      R"(<m:start-key-generation m:key-size="32"/>)"
      R"(<m:key-derivation m:key-derivation-name="PBKDF2" m:iteration-count="abc" m:salt="!!"/>)"
      R"(</m:encryption-data></m:file-entry>)"
      R"(<m:file-entry m:media-type="no path"/>)"
      R"(<m:file-entry m:full-path="styles.xml"><m:encryption-data/></m:file-entry>)"
      R"(</m:manifest>)";
  auto zip = make_zip({{"META-INF/manifest.xml", manifest}});
  auto p = odf_open_package(zip, kDefaultOdfPackageLimits);
  ASSERT_TRUE(p);
  const OdfManifest m = odf_read_manifest(*p);
  EXPECT_EQ(m.version, "1.2");
  ASSERT_EQ(m.entries.size(), 3u);
  EXPECT_FALSE(m.entries[0].encryption);
  EXPECT_EQ(m.entries[1].size, 120u);
  const OdfEncryptionData& e = *m.entries[1].encryption;
  EXPECT_EQ(e.checksum_type, "urn:sha256-1k");
  EXPECT_EQ(e.checksum, (std::vector<std::uint8_t>{0, 1, 2}));
  EXPECT_EQ(e.algorithm_name, "aes256-cbc");
  EXPECT_EQ(e.initialisation_vector, (std::vector<std::uint8_t>{3, 4}));
  EXPECT_EQ(e.start_key_generation_name, "SHA1");
  EXPECT_EQ(e.start_key_size, 32u);
  EXPECT_EQ(e.key_derivation_name, "PBKDF2");
  EXPECT_EQ(e.iteration_count, 1024u);
  EXPECT_TRUE(e.salt.empty());
  const OdfEncryptionData& bare = *m.entries[2].encryption;
  EXPECT_EQ(bare.checksum_type, "SHA1/1K");
  EXPECT_TRUE(bare.checksum.empty());
  EXPECT_EQ(bare.algorithm_name, "");
  EXPECT_EQ(bare.start_key_generation_name, "");
  EXPECT_EQ(bare.iteration_count, 0u);

  // No manifest, or one that is not XML: empty.
  for (const std::string& text : {std::string("<m:manifest"), std::string("<other/>")}) {
    auto z = make_zip({{"META-INF/manifest.xml", text}});
    auto q = odf_open_package(z, kDefaultOdfPackageLimits);
    ASSERT_TRUE(q);
    EXPECT_TRUE(odf_read_manifest(*q).entries.empty());
  }
}

}  // namespace
}  // namespace vexil::ods
