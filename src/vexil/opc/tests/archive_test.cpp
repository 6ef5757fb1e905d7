#include "vexil/opc/archive.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <limits>
#include <string>
#include <vector>

#include "vexil/opc/archive_writer.h"
#include "vexil/opc/detail/deflate.h"
#include "vexil/opc/read.h"
#include "zip_fixture.h"

namespace vexil::opc {
namespace {

using testing::as_bytes;
using testing::as_text;
using testing::build_zip;
using testing::entry;
using testing::put;

std::string check_declared(const std::string& bytes, std::uint64_t max_entries) {
  auto ok = archive_check_declared_entries(as_bytes(bytes), max_entries);
  return ok ? "ok" : format_archive_error(ok.error());
}

// An end record at the very end; `tail_pad` zero bytes are appended as its comment.
std::string end_record(std::uint64_t disk_entries, std::uint64_t total, std::uint32_t dir_size,
                       std::uint32_t dir_offset) {
  std::string out;
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  put(out, disk_entries, 2);
  put(out, total, 2);
  put(out, dir_size, 4);
  put(out, dir_offset, 4);
  put(out, 0, 2);
  return out;
}

TEST(ArchiveDeclaredEntries, ClassicEndRecord) {
  const std::string dir_sig("PK\x01\x02", 4);
  const struct {
    std::string bytes;
    std::uint64_t max;
    const char* result;
  } cases[] = {
      {dir_sig + std::string(40, '\0') + end_record(5, 7, 44, 0), 6,
       "the archive declares 7 entries, more than 6"},
      {dir_sig + std::string(40, '\0') + end_record(9, 7, 44, 0), 8,
       "the archive declares 9 entries, more than 8"},
      {dir_sig + std::string(40, '\0') + end_record(5, 7, 44, 0), 7, "ok"},
      // Data in front of the archive: the directory is found by searching forward.
      {std::string(10, 'z') + dir_sig + std::string(40, '\0') + end_record(7, 7, 44, 3), 6,
       "the archive declares 7 entries, more than 6"},
      {end_record(0, 0, 0, 0), 0, "ok"},
      {std::string(), 0, "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(check_declared(c.bytes, c.max), c.result);
}

TEST(ArchiveDeclaredEntries, Zip64RecordCountsAreChecked) {
  std::string bytes;
  put(bytes, 0x06064b50, 4);  // ZIP64 end record at 0
  put(bytes, 44, 8);
  put(bytes, 45, 4);
  put(bytes, 0, 8);
  put(bytes, 1000, 8);    // entries on this disk
  put(bytes, 300000, 8);  // total entries
  bytes.append(16, '\0');
  const std::size_t locator = bytes.size();
  put(bytes, 0x07064b50, 4);
  put(bytes, 0, 4);
  put(bytes, 0, 8);  // the ZIP64 record's offset
  put(bytes, 1, 4);
  ASSERT_EQ(bytes.size(), locator + 20);
  bytes += end_record(0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  EXPECT_EQ(check_declared(bytes, 200000), "the archive declares 300000 entries, more than 200000");
  EXPECT_EQ(check_declared(bytes, 300000), "ok");

  auto package = opc_open_package(as_bytes(bytes), kDefaultPackageLimits);
  ASSERT_FALSE(package.has_value());
  EXPECT_EQ(format_opc_error(package.error()),
            "the package declares 300000 entries, more than 200000");
}

TEST(ArchiveDeclaredEntries, GivesUpAfterSixteenEndRecords) {
  // Each signature is too close to the end to hold an end record, or declares entries without a
  // directory before it.
  const std::string sig("PK\x05\x06", 4);
  auto bogus = [&](int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) bytes += i % 2 ? sig : end_record(3, 3, 0, 0xFFFFFF);
    return bytes;
  };
  EXPECT_EQ(check_declared(bogus(17), 10), "more than 16 end of central directory records");
  EXPECT_EQ(check_declared(bogus(16), 10), "ok");
  auto package = opc_open_package(as_bytes(bogus(17)), kDefaultPackageLimits);
  ASSERT_FALSE(package.has_value());
  EXPECT_EQ(format_opc_error(package.error()), "more than 16 end of central directory records");
}

TEST(ArchiveDeclaredEntries, Zip64RecordMustStandBeforeItsLocator) {
  // ZIP64 end record declaring 300,000 entries, placed by `layout`.
  std::string record;
  put(record, 0x06064b50, 4);
  put(record, 44, 8);
  put(record, 45, 4);
  put(record, 0, 8);
  put(record, 300000, 8);
  put(record, 300000, 8);
  put(record, 0, 8);  // directory size
  put(record, 0, 8);  // directory offset
  const auto locator = [](std::uint64_t offset, std::uint32_t disks) {
    std::string out;
    put(out, 0x07064b50, 4);
    put(out, 0, 4);
    put(out, offset, 8);
    put(out, disks, 4);
    return out;
  };
  std::string end = end_record(0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  // The record in the end record's comment, after the locator.
  std::string after = locator(20 + 22, 1) + end;
  after[20 + 20] = static_cast<char>(record.size());
  after += record;
  const struct {
    std::string bytes;
    const char* result;
  } cases[] = {
      {record + locator(0, 1) + end, "the archive declares 300000 entries, more than 200000"},
      {after, "not a ZIP archive: the ZIP64 end of central directory record is missing"},
      {record + locator(0, 2) + end, "not a ZIP archive: split archives are not supported"},
      // A locator pointing at itself.
      {record + locator(record.size(), 1) + end,
       "not a ZIP archive: the ZIP64 end of central directory record is missing"},
  };
  for (const auto& c : cases) {
    auto archive = archive_open(as_bytes(c.bytes), 200000);
    ASSERT_FALSE(archive.has_value());
    EXPECT_EQ(format_archive_error(archive.error()), c.result);
  }
}

// Lookups by decoded name go through two maps; the simple model scans every entry: the raw
// name first, then the first entry whose decoded name matches.
TEST(ArchiveOpen, EntryLookupMatchesAScanOfEveryName) {
  const std::vector<std::string> raw = {
      "a.xml",  "\x80.xml",   "\xC3\x87.xml", "\x80.xml", "b/\x81\x82", "b/\xC3\xBC\xC3\xA9",
      "\x9A.x", "\xC3\x9C.x", "\xFF",         "\xC3\xBF", "c\x80",      "c\xC3\x87"};
  std::vector<testing::RawEntry> entries;
  for (const auto& n : raw) entries.push_back(entry(n, "data of " + n));
  const std::string zip = build_zip(entries);
  auto archive = archive_open(as_bytes(zip), 100);
  ASSERT_TRUE(archive.has_value()) << format_archive_error(archive.error());
  std::vector<std::string> queries = {"nothing", "", "\x80.xml"};
  for (const auto& e : archive->entries) {
    queries.push_back(e.name);
    queries.push_back(e.raw_name);
  }
  for (const auto& q : queries) {
    std::optional<std::size_t> model;
    for (std::size_t i = 0; i < archive->entries.size() && !model; ++i)
      if (archive->entries[i].raw_name == q) model = i;
    for (std::size_t i = 0; i < archive->entries.size() && !model; ++i)
      if (archive->entries[i].name == q) model = i;
    EXPECT_EQ(archive_entry_index(*archive, q), model) << q;
  }
}

TEST(ArchiveOpen, TableLargerThanLimit) {
  auto zip = build_zip({entry("a", "1"), entry("b", "2"), entry("c", "")});
  auto archive = archive_open(as_bytes(zip), 2);
  ASSERT_FALSE(archive.has_value());
  EXPECT_EQ(format_archive_error(archive.error()), "the archive declares 3 entries, more than 2");
  EXPECT_TRUE(archive_open(as_bytes(zip), 3).has_value());
}

TEST(ArchiveOpen, DataInFrontOfTheArchive) {
  const std::string zip = "#!stub\n" + build_zip({entry("x.xml", "payload", 8)});
  auto package = opc_open_package(as_bytes(zip), kDefaultPackageLimits);
  ASSERT_TRUE(package.has_value()) << format_opc_error(package.error());
  auto bytes = opc_read_part(*package, "x.xml", 100);
  ASSERT_TRUE(bytes && bytes->has_value());
  EXPECT_EQ(as_text(**bytes), "payload");
}

TEST(ArchiveOpen, TruncatedDirectoryIsRefused) {
  std::string zip = build_zip({entry("a.xml", "1"), entry("b.xml", "2")});
  // The end record claims three entries in a directory holding two.
  const std::size_t end = zip.size() - 22;
  zip[end + 8] = 3;
  zip[end + 10] = 3;
  auto archive = archive_open(as_bytes(zip), 10);
  ASSERT_FALSE(archive.has_value());
  EXPECT_TRUE(format_archive_error(archive.error()).starts_with("not a ZIP archive: "));
}

// Field access on a written archive.
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return u16(b, at) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}

// The writer's own compressor for entries of this size.
std::string raw_deflate(const std::string& data, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  std::string out(libdeflate_deflate_compress_bound(c, data.size()), '\0');
  out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

std::string raw_inflate(std::span<const std::uint8_t> data, std::size_t size) {
  std::string out(size, '\0');
  z_stream zs{};
  inflateInit2(&zs, -MAX_WBITS);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_FINISH);
  const bool whole = rc == Z_STREAM_END && zs.avail_in == 0 && zs.avail_out == 0;
  inflateEnd(&zs);
  return whole ? out : "(not one complete stream of the expected size)";
}

// Whole entries go to libdeflate and larger ones stream through zlib: both give one raw deflate
// stream of the data, appended after what the buffer already holds, at every level.
TEST(ArchiveWriter, BothDeflatePathsGiveTheData) {
  std::string xml;
  for (int i = 0; i < 20000; ++i) xml += "<c r=\"A" + std::to_string(i * 7919 % 100003) + "\"/>";
  const auto in = as_bytes(xml);
  for (const int level : {-1, 0, 1, 6, 9}) {
    for (const std::size_t limit : {xml.size(), xml.size() - 1}) {
      std::vector<std::uint8_t> out{1, 2, 3};
      ASSERT_TRUE(detail::deflate_append(out, in, level, limit).has_value()) << level;
      EXPECT_EQ(out[0] + out[1] + out[2], 6);
      EXPECT_EQ(raw_inflate(std::span(out).subspan(3), xml.size()), xml)
          << "level " << level << ", limit " << limit;
    }
  }
  for (const std::size_t limit : {xml.size(), xml.size() - 1}) {
    std::vector<std::uint8_t> out;
    auto bad = detail::deflate_append(out, in, -5, limit);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), "deflate cannot start at level -5");
  }
  EXPECT_EQ(detail::zip_crc32(as_bytes(xml)), testing::crc_of(xml));
  EXPECT_EQ(detail::zip_crc32({}), 0u);
}

TEST(ArchiveWriter, EntriesMethodsLevelsAndDates) {
  std::string xml;
  for (int i = 0; i < 3000; ++i)
    xml += "<row r=\"" + std::to_string(i * 7919 % 1000) + "\"><c/></row>";
  const struct {
    const char* name;
    std::uint32_t selector;
    int level;
    std::uint16_t method;
    int effective_level;  // -1: stored
  } cases[] = {
      {"[Content_Types].xml", kDeflateDefault, 0, 8, 6},
      {"xl/a.xml", 2, 12, 8, 9},
      {"xl/b.xml", 2, 1, 8, 1},
      // Below the range: the default level, and the writer stays usable.
      {"xl/d.xml", 2, -1, 8, 6},
      {"xl/e.xml", 2, -7, 8, 6},
      {"xl/f.xml", 2, std::numeric_limits<int>::min(), 8, 6},
      {"xl/media/c.bin", kStored, 9, 0, -1},
      {"xl/é.xml", kDeflateDefault, 0, 8, 6},
  };
  // The content must tell the levels apart for the comparison below to mean anything.
  ASSERT_NE(raw_deflate(xml, 9), raw_deflate(xml, 6));
  ASSERT_NE(raw_deflate(xml, 1), raw_deflate(xml, 6));
  ArchiveWriter writer;
  for (const auto& c : cases)
    ASSERT_TRUE(archive_add_entry(writer, c.name, as_bytes(xml), c.selector, c.level).has_value());
  auto bytes = archive_finish(std::move(writer));
  ASSERT_TRUE(bytes.has_value());
  const auto& b = *bytes;

  auto archive = archive_open(b, 100);
  ASSERT_TRUE(archive.has_value()) << format_archive_error(archive.error());
  ASSERT_EQ(archive->entries.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const ZipEntry& e = archive->entries[i];
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.method, c.method);
    const std::string expected = c.effective_level < 0 ? xml : raw_deflate(xml, c.effective_level);
    EXPECT_EQ(e.compressed_size, expected.size()) << c.name;
    const std::size_t local = static_cast<std::size_t>(e.local_header_offset);
    EXPECT_EQ(as_text(std::span(b).subspan(local + 30 + e.raw_name.size(), expected.size())),
              expected)
        << c.name;
    // Local header and directory record: time 00:00:00, date 1980-01-01.
    EXPECT_EQ(u16(b, local + 10), 0);
    EXPECT_EQ(u16(b, local + 12), 0x0021);
    auto read = archive_read_entry(*archive, i, e.name, 1 << 20);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(as_text(*read), xml);
  }
  std::size_t at = static_cast<std::size_t>(archive->central_directory_offset);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(u32(b, at), 0x02014b50u);
    EXPECT_EQ(u16(b, at + 12), 0);
    EXPECT_EQ(u16(b, at + 14), 0x0021);
    at += 46 + u16(b, at + 28) + u16(b, at + 30) + u16(b, at + 32);
  }
  EXPECT_EQ(u16(b, 6), 0);  // ASCII name: no UTF-8 flag
  const std::size_t last = static_cast<std::size_t>(archive->entries.back().local_header_offset);
  EXPECT_EQ(u16(b, last + 6), 0x0800);  // non-ASCII name: UTF-8 flag
}

TEST(ArchiveWriter, Zip64WhenFlaggedOrNeeded) {
  // A flagged entry carries ZIP64 sizes, and the archive ends with ZIP64 end records.
  ArchiveWriter writer;
  ASSERT_TRUE(
      archive_add_entry(writer, "big.xml", as_bytes("<a/>"), kDeflateDefault, 6, EntrySize::Large));
  ASSERT_TRUE(archive_add_entry(writer, "small.xml", as_bytes("<b/>"), kDeflateDefault, 6));
  auto bytes = archive_finish(std::move(writer));
  ASSERT_TRUE(bytes.has_value());
  const auto& b = *bytes;
  EXPECT_EQ(u32(b, 18), 0xFFFFFFFFu);  // sizes moved to the extra field
  EXPECT_EQ(u32(b, 22), 0xFFFFFFFFu);
  EXPECT_EQ(u32(b, b.size() - 22 - 20), 0x07064b50u);  // ZIP64 locator before the end record
  auto package = opc_open_package(b, kDefaultPackageLimits);
  ASSERT_TRUE(package.has_value()) << format_opc_error(package.error());
  for (const char* name : {"big.xml", "small.xml"}) {
    auto part = opc_read_part(*package, name, 100);
    ASSERT_TRUE(part && part->has_value()) << name;
    EXPECT_EQ(as_text(**part).size(), 4u);
  }

  // More entries than the classic end record can count switch to ZIP64 end records unasked.
  ArchiveWriter many;
  constexpr std::size_t kCount = 70000;
  for (std::size_t i = 0; i < kCount; ++i)
    ASSERT_TRUE(archive_add_entry(many, std::to_string(i), as_bytes(""), kStored, 0));
  auto many_bytes = archive_finish(std::move(many));
  ASSERT_TRUE(many_bytes.has_value());
  EXPECT_EQ(u16(*many_bytes, many_bytes->size() - 12), 0xFFFF);
  auto many_archive = archive_open(*many_bytes, 200000);
  ASSERT_TRUE(many_archive.has_value()) << format_archive_error(many_archive.error());
  EXPECT_EQ(many_archive->entries.size(), kCount);
  EXPECT_EQ(many_archive->entries.back().name, std::to_string(kCount - 1));
}

TEST(ArchiveWriter, FailureNamesTheEntryAndStopsTheArchive) {
  ArchiveWriter writer;
  ASSERT_TRUE(archive_add_entry(writer, "a.xml", as_bytes("<a/>"), kDeflateDefault, 0));
  const std::string long_name = "xl/" + std::string(70000, 'n');
  auto failed = archive_add_entry(writer, long_name, as_bytes("<s/>"), 2, 6);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, ArchiveError::Kind::WriteFailed);
  EXPECT_TRUE(failed.error().text.starts_with(long_name + ": ")) << failed.error().text;
  EXPECT_EQ(format_opc_error(opc_error_from_archive(failed.error())),
            "could not write the package: " + failed.error().text);

  auto finished = archive_finish(std::move(writer));
  ASSERT_FALSE(finished.has_value());
  EXPECT_TRUE(
      format_archive_error(finished.error()).starts_with("the ZIP archive could not be written: "));
}

TEST(ArchiveErrors, ConversionToPackageErrors) {
  const struct {
    ArchiveError in;
    const char* text;
  } cases[] = {
      {ArchiveError::not_zip("bad"), "zip: bad"},
      {ArchiveError::too_many_entries(5, 4), "the package declares 5 entries, more than 4"},
      {ArchiveError::too_many_end_records(16), "more than 16 end of central directory records"},
      {ArchiveError::entry_too_large("a.xml", 9), "zip: a.xml is larger than 9 bytes"},
      {ArchiveError::entry_failed("a.xml", "broken"), "zip: a.xml: broken"},
      {ArchiveError::write_failed("full"), "could not write the package: full"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_opc_error(opc_error_from_archive(c.in)), c.text);
  EXPECT_EQ(format_archive_error(ArchiveError::not_zip("bad")), "not a ZIP archive: bad");
}

}  // namespace
}  // namespace vexil::opc
