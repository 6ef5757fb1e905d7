#include "vexil/cfb/read.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "vexil/cfb/tests/cfb_builder.h"

namespace vexil::cfb {
namespace {

using testing::build_cfb;
using testing::BuiltCfb;
using testing::pattern;
using testing::put16;
using testing::put32;

constexpr CfbLimits kLimits = kDefaultCfbLimits;

std::string open_error(const std::vector<std::uint8_t>& bytes, CfbLimits limits = kLimits) {
  auto f = cfb_open(bytes, limits);
  return f ? "opened" : format_cfb_error(f.error());
}

std::string read_text(const CompoundFile& f, std::string_view name,
                      std::uint64_t max = UINT64_MAX) {
  auto e = cfb_find_entry(f, 0, name);
  if (!e) return "not found";
  auto data = cfb_read_stream(f, *e, max);
  return data ? "ok " + std::to_string(data->size()) : format_cfb_error(data.error());
}

TEST(CfbHeader, RefusedHeaders) {
  BuiltCfb good = build_cfb({{"A", 2, pattern(10)}});
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string expected;
  };
  const Case cases[] = {
      {"511 bytes", [](auto& b) { b.resize(511); }, "not a compound file"},
      {"signature", [](auto& b) { b[7] = 0xE0; }, "not a compound file"},
      {"byte order", [](auto& b) { put16(b, 28, 0xFEFF); }, "not a compound file"},
      {"sector shift", [](auto& b) { put16(b, 30, 10); }, "invalid compound file: sector shift 10"},
      {"mini shift", [](auto& b) { put16(b, 32, 7); },
       "invalid compound file: mini sector shift 7"},
      {"FAT count", [](auto& b) { put32(b, 44, 9); },
       "invalid compound file: 9 FAT sectors in a 2560-byte file"},
      {"FAT twice", [](auto& b) { put32(b, 44, 2), put32(b, 80, 0); },
       "invalid compound file: FAT sector 0 is listed twice"},
      {"FAT outside", [](auto& b) { put32(b, 76, 40); },
       "invalid compound file: sector 40 is outside the file"},
      {"DIFAT sector cut short",
       [](auto& b) { put32(b, 44, 2), put32(b, 68, 3), b.resize(b.size() - 1); },
       "invalid compound file: sector 3 is outside the file"},
      {"DIFAT loop",
       [](auto& b) {
         std::fill(b.begin() + 2048, b.end(), 0xFF);  // a DIFAT sector listing nothing
         put32(b, 44, 3), put32(b, 68, 3), put32(b, 2556, 3);
       },
       "invalid compound file: DIFAT chain loops: more than 6 sectors in a 2560-byte file"},
  };
  ASSERT_EQ(good.bytes.size(), 2560u);
  for (const Case& c : cases) {
    auto bytes = good.bytes;
    c.damage(bytes);
    EXPECT_EQ(open_error(bytes), c.expected) << c.what;
  }
}

TEST(CfbHeader, VersionThreeWithLargeSectorsOpens) {
  BuiltCfb b = build_cfb({{"Big", 2, pattern(5000)}, {"Small", 2, pattern(100, 3)}}, 12, 3);
  auto f = cfb_open(b.bytes, kLimits);
  ASSERT_TRUE(f) << format_cfb_error(f.error());
  EXPECT_EQ(f->sector_size, 4096u);
  EXPECT_EQ(f->major_version, 3);
  EXPECT_EQ(cfb_read_stream(*f, *cfb_find_entry(*f, 0, "Big"), UINT64_MAX).value(), pattern(5000));
  EXPECT_EQ(cfb_read_stream(*f, *cfb_find_entry(*f, 0, "Small"), UINT64_MAX).value(),
            pattern(100, 3));
}

TEST(CfbHeader, FatSectorListSkipsFreeSlotsAndAcceptsShortLists) {
  // 70,000 bytes need more than the 128 sectors one FAT sector describes.
  BuiltCfb b = build_cfb({{"Big", 2, pattern(70000)}});
  ASSERT_EQ(testing::get32(b.bytes, 44), 2u);
  auto bytes = b.bytes;
  put32(bytes, 84, testing::get32(bytes, 80));  // FAT sectors 0, -, 1
  put32(bytes, 80, 0xFFFFFFFF);
  auto f = cfb_open(bytes, kLimits);
  ASSERT_TRUE(f) << format_cfb_error(f.error());
  EXPECT_EQ(cfb_read_stream(*f, 1, UINT64_MAX).value(), pattern(70000));

  // More FAT sectors declared than listed: the listed ones are used.
  bytes = build_cfb({{"A", 2, pattern(5000)}}).bytes;
  put32(bytes, 44, 3);
  f = cfb_open(bytes, kLimits);
  ASSERT_TRUE(f) << format_cfb_error(f.error());
  EXPECT_EQ(f->fat.size(), 128u);
}

TEST(CfbChains, BrokenChainsFailTheOpen) {
  BuiltCfb good = build_cfb({{"A", 2, pattern(10)},
                             {"B", 2, pattern(10)},
                             {"C", 2, pattern(10)},
                             {"D", 2, pattern(10)}});  // two directory sectors
  const std::uint32_t dir = good.dir_start;
  struct Case {
    const char* what;
    std::function<void(BuiltCfb&)> damage;
    std::string expected;
  };
  const Case cases[] = {
      {"directory loops back", [&](BuiltCfb& b) { b.set_fat(dir + 1, dir); },
       "invalid compound file: sector chain loops: more than 7 sectors in a 3072-byte file"},
      {"bad sector in chain", [&](BuiltCfb& b) { b.set_fat(dir, 0xFFFFFFFD); },
       "invalid compound file: bad sector 0xfffffffd in a chain"},
      {"no FAT entry", [&](BuiltCfb& b) { b.set_fat(dir, 300); },
       "invalid compound file: sector 300 has no FAT entry"},
      {"sector cut short inside the chain",
       [&](BuiltCfb& b) { b.set_fat(dir, 4), b.set_fat(4, dir + 1), b.bytes.resize(2900); },
       "invalid compound file: sector 4 is cut short inside a chain (the file may be truncated)"},
      {"chain starts at end", [&](BuiltCfb& b) { put32(b.bytes, 48, 0xFFFFFFFE); },
       "invalid compound file: empty directory"},
      {"root missing", [&](BuiltCfb& b) { b.bytes[b.entry_offset(0) + 66] = 1; },
       "invalid compound file: first directory entry is not the root"},
      {"child link to the root", [&](BuiltCfb& b) { put32(b.bytes, b.entry_offset(2) + 72, 0); },
       "invalid compound file: directory entry 0 is referenced twice"},
      {"sibling cycle", [&](BuiltCfb& b) { put32(b.bytes, b.entry_offset(3) + 68, 1); },
       "invalid compound file: directory entry 1 is referenced twice"},
      {"too many entries", [&](BuiltCfb&) {},
       "compound file limit exceeded: 8 directory entries, the limit is 7"},
  };
  for (const Case& c : cases) {
    BuiltCfb b = good;
    c.damage(b);
    CfbLimits limits = kLimits;
    if (std::string_view(c.what) == "too many entries") limits.max_directory_entries = 7;
    EXPECT_EQ(open_error(b.bytes, limits), c.expected) << c.what;
  }
  EXPECT_EQ(open_error(good.bytes), "opened");
}

TEST(CfbChains, DirectoryCutBelowOneRecordIsEmpty) {
  BuiltCfb b = build_cfb({});
  b.bytes.resize(b.sector_offset(b.dir_start) + 100);  // the directory is the last sector
  EXPECT_EQ(open_error(b.bytes), "invalid compound file: empty directory");
}

TEST(CfbStreams, CutoffDecidesWhereAStreamLives) {
  BuiltCfb b = build_cfb({{"Regular", 2, pattern(4096, 5)},
                          {"Mini", 2, pattern(4095, 6)},
                          {"Tiny", 2, pattern(10, 7)}});
  auto f = cfb_open(b.bytes, kLimits);
  ASSERT_TRUE(f);
  EXPECT_EQ(cfb_read_stream(*f, 1, UINT64_MAX).value(), pattern(4096, 5));
  EXPECT_EQ(cfb_read_stream(*f, 2, UINT64_MAX).value(), pattern(4095, 6));
  EXPECT_EQ(cfb_read_stream(*f, 3, UINT64_MAX).value(), pattern(10, 7));

  // A broken mini stream chain leaves the file open: regular streams read, small ones fail.
  b.set_fat(b.mini_start, 0xFFFFFFFB);
  f = cfb_open(b.bytes, kLimits);
  ASSERT_TRUE(f) << format_cfb_error(f.error());
  EXPECT_EQ(cfb_read_stream(*f, 1, UINT64_MAX).value(), pattern(4096, 5));
  for (CfbEntryIndex small : {2, 3}) {
    auto r = cfb_read_stream(*f, small, UINT64_MAX);
    ASSERT_FALSE(r);
    EXPECT_EQ(format_cfb_error(r.error()),
              "invalid compound file: bad sector 0xfffffffb in a chain");
  }
}

TEST(CfbStreams, ReadErrors) {
  BuiltCfb good = build_cfb(
      {{"Store", 1, {}}, {"Mini", 2, pattern(200)}, {"Big", 2, pattern(5000)}, {"Empty", 2, {}}});
  struct Case {
    const char* what;
    std::function<void(BuiltCfb&)> damage;
    std::string name;
    std::string expected;
    std::uint64_t max = UINT64_MAX;
  };
  const auto start = [&](std::size_t i) { return good.start[i]; };
  const Case cases[] = {
      {"storage", {}, "Store", "invalid compound file: \"Store\" is not a stream"},
      {"caller limit",
       {},
       "Big",
       "compound file limit exceeded: stream \"Big\" is 5000 bytes, the limit is 4999",
       4999},
      {"size zero ignores start",
       [&](BuiltCfb& b) { put32(b.bytes, b.entry_offset(4) + 116, 0xFFFFFFFD); }, "Empty", "ok 0"},
      {"larger than file", [&](BuiltCfb& b) { put32(b.bytes, b.entry_offset(3) + 120, 100000); },
       "Big", "invalid compound file: stream \"Big\" is larger than the file"},
      {"v3 ignores high size word",
       [&](BuiltCfb& b) { put32(b.bytes, b.entry_offset(3) + 124, 1); }, "Big", "ok 5000"},
      {"v4 counts high size word",
       [&](BuiltCfb& b) { put16(b.bytes, 26, 4), put32(b.bytes, b.entry_offset(3) + 124, 1); },
       "Big",
       "compound file limit exceeded: stream \"Big\" is 4294972296 bytes, the limit is 1073741824"},
      {"regular chain ends early", [&](BuiltCfb& b) { b.set_fat(start(3) + 4, 0xFFFFFFFE); }, "Big",
       "invalid compound file: stream is truncated"},
      {"mini chain ends early",
       [&](BuiltCfb& b) { put32(b.bytes, b.sector_offset(b.minifat_start) + 4, 0xFFFFFFFE); },
       "Mini", "invalid compound file: mini stream chain ends early"},
      {"mini chain loops",
       [&](BuiltCfb& b) { put32(b.bytes, b.sector_offset(b.minifat_start) + 4, 0); }, "Mini",
       "invalid compound file: mini sector chain loops"},
      {"mini FAT entry missing",
       [&](BuiltCfb& b) { put32(b.bytes, b.entry_offset(2) + 116, 5000); }, "Mini",
       "invalid compound file: mini sector has no mini FAT entry"},
      {"mini sector outside",
       [&](BuiltCfb& b) { put32(b.bytes, b.sector_offset(b.minifat_start) + 8, 20); }, "Mini",
       "invalid compound file: mini sector outside the mini stream"},
  };
  for (const Case& c : cases) {
    BuiltCfb b = good;
    if (c.damage) c.damage(b);
    auto f = cfb_open(b.bytes, kLimits);
    ASSERT_TRUE(f) << c.what << ": " << format_cfb_error(f.error());
    EXPECT_EQ(read_text(*f, c.name, c.max), c.expected) << c.what;
  }

  auto f = cfb_open(good.bytes, CfbLimits{4000, 100});
  ASSERT_TRUE(f);
  EXPECT_EQ(read_text(*f, "Big"),
            "compound file limit exceeded: stream \"Big\" is 5000 bytes, the limit is 4000");
  auto bad = cfb_read_stream(*f, 99, UINT64_MAX);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), (CfbError{CfbError::Kind::NoEntry, "entry 99"}));
  EXPECT_EQ(format_cfb_error(bad.error()), "no entry \"entry 99\"");
}

TEST(CfbStreams, LastSectorCutByEndOfFile) {
  // "Big" is the last stream; its tenth sector holds 392 bytes.
  BuiltCfb b = build_cfb({{"Big", 2, pattern(5000)}});
  const std::size_t data_end = b.sector_offset(b.start[1]) + 5000;
  std::vector<std::uint8_t> exact(b.bytes.begin(), b.bytes.begin() + data_end);
  auto f = cfb_open(exact, kLimits);
  ASSERT_TRUE(f);
  EXPECT_EQ(cfb_read_stream(*f, 1, UINT64_MAX).value(), pattern(5000));
  exact.pop_back();
  f = cfb_open(exact, kLimits);
  ASSERT_TRUE(f);
  EXPECT_EQ(read_text(*f, "Big"), "invalid compound file: stream is truncated");
  // A one-sector-short chain in the middle of a file is a cut-short sector, not a truncation.
  exact.resize(data_end - 600);
  f = cfb_open(exact, kLimits);
  ASSERT_TRUE(f);
  EXPECT_EQ(read_text(*f, "Big"),
            "invalid compound file: sector 10 is cut short inside a chain (the file may be "
            "truncated)");
}

TEST(CfbNames, LookupFollowsTheNameOrder) {
  BuiltCfb b = build_cfb({{"Workbook", 2, pattern(10)},
                          {"\xC3\xA9t\xC3\xA9", 2, pattern(11)},  // été
                          {"\xC3\x9F", 2, pattern(12)},           // ß
                          {"Dup", 2, pattern(13)},
                          {"DUP", 2, pattern(14)},
                          {"Sub", 1, {}},
                          {"Inner", 2, pattern(15), 6}});
  auto f = cfb_open(b.bytes, kLimits);
  ASSERT_TRUE(f);
  struct Case {
    CfbEntryIndex parent;
    const char* name;
    std::optional<CfbEntryIndex> found;
  };
  const Case cases[] = {
      {0, "workbook", 1},
      {0, "WORKBOOK", 1},
      {0, "\xC3\x89T\xC3\x89", 2},  // ÉTÉ
      {0, "SS", std::nullopt},
      {0, "\xC3\x9F", 3},
      {0, "dup", 4},  // equal names: the earlier in tree order
      {0, "Inner", std::nullopt},
      {6, "inner", 7},
      {7, "x", std::nullopt},
      {99, "Workbook", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cfb_find_entry(*f, c.parent, c.name), c.found) << c.name;
  EXPECT_EQ(f->entries[7].parent, 6u);
  EXPECT_EQ(f->entries[0].children.size(), 6u);
}

TEST(CfbNames, CompareNames) {
  struct Case {
    const char* a;
    const char* b;
    std::strong_ordering expected;
  };
  const Case cases[] = {
      {"b", "AA", std::strong_ordering::less},  // fewer units first
      {"abc", "ABC", std::strong_ordering::equal},
      {"\xC2\xB5", "\xCE\x9C", std::strong_ordering::equal},    // µ and Μ
      {"\xC3\xBF", "\xC5\xB8", std::strong_ordering::equal},    // ÿ and Ÿ
      {"\xC3\xB7", "\xC3\x97", std::strong_ordering::greater},  // ÷ is not a letter
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", std::strong_ordering::greater},  // surrogates kept
      {"a", "_", std::strong_ordering::less},
  };
  for (const Case& c : cases) EXPECT_EQ(cfb_compare_names(c.a, c.b), c.expected) << c.a;
}

TEST(CfbNames, EntryNameAndQuoting) {
  auto record = [](std::u16string units, std::uint16_t len) {
    std::vector<std::uint8_t> r(128, 0);
    for (std::size_t i = 0; i < units.size() && i < 32; ++i) put16(r, 2 * i, units[i]);
    put16(r, 64, len);
    return cfb_entry_name(r);
  };
  EXPECT_EQ(record(u"Workbook", 18), "Workbook");
  EXPECT_EQ(record(u"Workbook", 7), "Wor");                   // odd count loses its last byte
  EXPECT_EQ(record(std::u16string(u"Wo\0rk", 5), 12), "Wo");  // stops at a zero unit
  EXPECT_EQ(record(u"Workbook", 1), "");
  EXPECT_EQ(record(std::u16string(40, u'x'), 200), std::string(32, 'x'));  // capped at 64 bytes
  EXPECT_EQ(record(u"a\xD800"
                   u"b",
                   8),
            "a\xEF\xBF\xBD"
            "b");  // lone surrogate

  EXPECT_EQ(cfb_quote_name("Workbook"), "\"Workbook\"");
  EXPECT_EQ(cfb_quote_name(std::string("a\"b\\c\t\r\n\0\x01\x7f", 11)),
            "\"a\\\"b\\\\c\\t\\r\\n\\0\\u{1}\\u{7f}\"");
  EXPECT_EQ(cfb_quote_name("\x05SummaryInformation"), "\"\\u{5}SummaryInformation\"");
}

TEST(CfbPeer, LegacyWorkbookFromLibreOffice) {
  std::ifstream in(std::string(TBX_TEST_DATA) + "/libreoffice.xls", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto f = cfb_open(bytes, kLimits);
  ASSERT_TRUE(f) << format_cfb_error(f.error());
  struct Case {
    const char* name;
    std::size_t size;
    std::vector<std::uint8_t> head;  // as another reader (olefile) sees them
  };
  const Case cases[] = {
      {"\x01"
       "CompObj",
       73,
       {0x01, 0x00, 0xfe, 0xff}},
      {"\x05"
       "SummaryInformation",
       172,
       {0xfe, 0xff, 0x00, 0x00}},
      {"\x05"
       "DocumentSummaryInformation",
       116,
       {0xfe, 0xff, 0x00, 0x00}},
      {"workbook", 1758, {0x09, 0x08, 0x10, 0x00}},
  };
  for (const Case& c : cases) {
    auto e = cfb_find_entry(*f, 0, c.name);
    ASSERT_TRUE(e) << c.name;
    ASSERT_EQ(f->entries[*e].kind, CfbEntryKind::Stream);
    auto data = cfb_read_stream(*f, *e, UINT64_MAX);
    ASSERT_TRUE(data) << format_cfb_error(data.error());
    EXPECT_EQ(data->size(), c.size) << c.name;
    EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), data->begin())) << c.name;
  }
}

}  // namespace
}  // namespace vexil::cfb
