#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "vexil/opc/read.h"
#include "zip_fixture.h"

namespace vexil::opc {
namespace {

using testing::as_bytes;
using testing::as_text;
using testing::build_zip;
using testing::declaring;
using testing::entry;
using testing::RawEntry;
using testing::with_crc;

constexpr std::uint64_t kMiB = 1024 * 1024;

struct LogCapture {
  std::vector<std::string> lines;
  base::LogSink previous;
  LogCapture() {
    previous = base::set_log_sink(
        [this](base::LogLevel level, std::string_view target, std::string_view message) {
          lines.push_back(std::string(base::log_level_name(level)) + " " + std::string(target) +
                          " " + std::string(message));
        });
  }
  ~LogCapture() { base::set_log_sink(std::move(previous)); }
};

OpcPackage open_ok(const std::string& zip) {
  auto package = opc_open_package(as_bytes(zip), kDefaultPackageLimits);
  EXPECT_TRUE(package.has_value()) << (package ? "" : format_opc_error(package.error()));
  return package ? std::move(*package) : OpcPackage{};
}

std::string read_text(OpcPackage& package, std::string_view name) {
  auto bytes = opc_read_part(package, name, kDefaultPackageLimits.max_part_bytes);
  if (!bytes) return "error: " + format_opc_error(bytes.error());
  if (!bytes->has_value()) return "absent";
  return as_text(**bytes);
}

std::string read_error(OpcPackage& package, std::string_view name, std::uint64_t limit) {
  auto bytes = opc_read_part(package, name, limit);
  return bytes ? "no error" : format_opc_error(bytes.error());
}

TEST(OpcNames, NormalisationAndLookup) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"/XL/Workbook.xml", "xl/workbook.xml"},
               {"xl\\workbook.xml", "xl/workbook.xml"},
               {"//\\a\\B.XML", "a/b.xml"},
               {"", ""},
               {"/", ""},
               {"Ünïcode/É.xml", "Ünïcode/É.xml"}};
  for (const auto& c : cases) EXPECT_EQ(opc_normalize_part_name(c.in), c.out) << c.in;

  const std::string zip = build_zip({entry("xl/workbook.xml", "wb", 8)});
  auto package = open_ok(zip);
  for (const char* name : {"/XL/Workbook.xml", "xl\\workbook.xml", "xl/workbook.xml"}) {
    EXPECT_TRUE(opc_has_part(package, name)) << name;
    EXPECT_EQ(read_text(package, name), "wb") << name;
  }
  EXPECT_FALSE(opc_has_part(package, "xl/workbook.xm"));
  EXPECT_EQ(read_text(package, "xl/other.xml"), "absent");
}

TEST(OpcNames, EarlierOfTwoAlikeNamesWins) {
  const std::string zip = build_zip({entry("Data.xml", "first"), entry("/data.xml", "second")});
  auto package = open_ok(zip);
  EXPECT_EQ(read_text(package, "data.xml"), "first");
  EXPECT_EQ(read_text(package, "DATA.XML"), "first");
}

TEST(OpcNames, Utf8ElseCodePage437) {
  // Neither entry carries the UTF-8 flag.
  const std::string zip =
      build_zip({entry("caf\xC3\xA9.xml", "utf8"), entry("\x81\x82.xml", "cp437")});
  auto package = open_ok(zip);
  EXPECT_EQ(read_text(package, "café.xml"), "utf8");
  EXPECT_EQ(read_text(package, "üé.xml"), "cp437");
  EXPECT_EQ(archive_entry_names(package.archive), (std::vector<std::string>{"café.xml", "üé.xml"}));
}

TEST(OpcOpen, RepeatedNameWarnsOnceAndOpens) {
  LogCapture log;
  const std::string zip =
      build_zip({entry("a.xml", "one"), entry("b.xml", "b"), entry("a.xml", "two")});
  auto package = open_ok(zip);
  EXPECT_EQ(log.lines, std::vector<std::string>{
                           "WARN vexil_opc::read opc: the archive repeats an entry name; one of "
                           "the entries is read"});
  EXPECT_EQ(package.archive.entries.size(), 2u);
  EXPECT_EQ(read_text(package, "a.xml"), "one");

  log.lines.clear();
  const std::string distinct = build_zip({entry("a.xml", "one"), entry("b.xml", "b")});
  open_ok(distinct);
  EXPECT_TRUE(log.lines.empty());
}

TEST(OpcOpen, NotAZipArchive) {
  for (std::string bytes : {std::string(), std::string("PK\x05\x06"), std::string(100, 'x')}) {
    auto package = opc_open_package(as_bytes(bytes), kDefaultPackageLimits);
    ASSERT_FALSE(package.has_value());
    EXPECT_EQ(package.error().kind, OpcError::Kind::Zip);
    EXPECT_TRUE(format_opc_error(package.error()).starts_with("zip: "))
        << format_opc_error(package.error());
    EXPECT_EQ(opc_find_oversized_part(as_bytes(bytes), kDefaultPackageLimits), std::nullopt);
  }
}

TEST(OpcRead, PartCapIsTheSmallerLimit) {
  auto zip = build_zip({declaring(entry("xl/worksheets/sheet1.xml", "tiny"), 600 * kMiB),
                        entry("xl/styles.xml", "styles")});
  auto package = open_ok(zip);
  EXPECT_EQ(read_error(package, "xl/worksheets/sheet1.xml", 2048 * kMiB),
            "part xl/worksheets/sheet1.xml is larger than 536870912 bytes");
  EXPECT_EQ(read_error(package, "/XL/styles.xml", 3), "part /XL/styles.xml is larger than 3 bytes");
  EXPECT_EQ(package.expanded_bytes, 0u);  // refused before reading: the budget is untouched
  EXPECT_EQ(read_text(package, "xl/styles.xml"), "styles");

  EXPECT_EQ(opc_find_oversized_part(as_bytes(zip), kDefaultPackageLimits),
            (std::pair<std::string, std::uint64_t>{"xl/worksheets/sheet1.xml", 600 * kMiB}));
  EXPECT_EQ(opc_find_oversized_part(as_bytes(build_zip({entry("a", "b")})), kDefaultPackageLimits),
            std::nullopt);
}

TEST(OpcRead, ExpansionBudget) {
  const std::string zip = build_zip(
      {entry("a.xml", std::string(20, 'a')), entry("b.xml", "b"), entry("empty.xml", "")});
  auto package = open_ok(zip);
  const std::uint64_t limit = kDefaultPackageLimits.max_expanded_bytes;
  package.expanded_bytes = limit - 25;
  EXPECT_EQ(read_text(package, "a.xml"), std::string(20, 'a'));
  EXPECT_EQ(package.expanded_bytes, limit - 5);
  EXPECT_EQ(read_text(package, "a.xml"),
            "error: the package expands to more than 1073741824 bytes");
  EXPECT_EQ(package.expanded_bytes, limit);
  EXPECT_EQ(read_text(package, "b.xml"),
            "error: the package expands to more than 1073741824 bytes");
  EXPECT_EQ(read_text(package, "empty.xml"), "");
  EXPECT_TRUE(opc_has_part(package, "a.xml"));
}

TEST(OpcRead, DamagedEntries) {
  const std::string body(4096, 'x');
  const struct {
    RawEntry entry;
    const char* result;  // read result of xl/styles.xml
  } cases[] = {
      {declaring(entry("xl/styles.xml", body, 8), 2048),
       "error: zip: xl/styles.xml: xl/styles.xml is larger than 2048 bytes"},
      {declaring(entry("xl/styles.xml", body, 0), 4095),
       "error: zip: xl/styles.xml: xl/styles.xml is larger than 4095 bytes"},
      {declaring(entry("xl/styles.xml", "abc", 8), 0),
       "error: zip: xl/styles.xml: xl/styles.xml is larger than 0 bytes"},
      {with_crc(entry("xl/styles.xml", "abc", 8), 1),
       "error: zip: xl/styles.xml: xl/styles.xml: the data do not match their CRC-32"},
      // Declaring more than the data hold is allowed when the CRC matches.
      {declaring(entry("xl/styles.xml", "abc", 8), 100), "abc"},
      {declaring(entry("xl/styles.xml", "abc", 0), 100), "abc"},
      {entry("xl/styles.xml", "abc", 12),
       "error: zip: xl/styles.xml: xl/styles.xml: compression method 12 is not supported"},
  };
  for (const auto& c : cases) {
    const std::string zip = build_zip({c.entry, entry("b.xml", "b"), entry("e", "")});
    auto package = open_ok(zip);
    EXPECT_EQ(read_text(package, "xl/styles.xml"), c.result);
    if (std::string_view(c.result).starts_with("error: zip:")) {
      // A failed read spends the budget: later non-empty parts fail, empty ones still read.
      EXPECT_EQ(read_text(package, "b.xml"),
                "error: the package expands to more than 1073741824 bytes");
      EXPECT_EQ(read_text(package, "e"), "");
    }
  }
}

TEST(OpcRead, TruncatedAndCorruptDeflateData) {
  const std::string data(1000, 'q');
  std::string zip = build_zip({entry("a.xml", data + "tail", 8)});
  // Flip bits inside the compressed stream, just after the 30-byte header and 5-byte name.
  for (std::size_t i = 35; i < 40; ++i) zip[i] = static_cast<char>(zip[i] ^ 0x5A);
  auto package = open_ok(zip);
  const std::string result = read_text(package, "a.xml");
  EXPECT_TRUE(result.starts_with("error: zip: a.xml: a.xml: ")) << result;
}

// Whole deflated entries are inflated in one call into a buffer of their declared size; anything
// that call cannot finish is read again by the streaming inflater, so every outcome is the same.
TEST(OpcRead, DeflatedEntriesWholeOrStreamed) {
  std::string data;
  for (int i = 0; data.size() < 20000; ++i)
    data += "<c r=\"A" + std::to_string(i * 7919 % 1000) + "\"/>";
  const std::string packed = testing::deflate_raw(data);
  const auto with_payload = [](RawEntry e, std::string payload) {
    e.payload = std::move(payload);
    return e;
  };
  const std::string prefix = "error: zip: a.xml: a.xml";
  const struct {
    RawEntry entry;
    std::string result;
  } cases[] = {
      {entry("a.xml", data, 8), data},
      {declaring(entry("a.xml", data, 8), data.size() + 1), data},
      // More than the compressed bytes could ever produce.
      {declaring(entry("a.xml", data, 8), 300 * kMiB), data},
      {declaring(entry("a.xml", data, 8), data.size() - 1),
       prefix + " is larger than " + std::to_string(data.size() - 1) + " bytes"},
      {with_payload(entry("a.xml", data, 8), packed + "trailing bytes"), data},
      {with_payload(entry("a.xml", data, 8), packed.substr(0, packed.size() / 2)),
       prefix + ": the deflated data end too early"},
      {with_payload(entry("a.xml", data, 8), std::string("\xff\xff\xff\xff", 4) + packed),
       prefix + ": the deflated data are damaged (invalid block type)"},
      {with_crc(entry("a.xml", data, 8), 7), prefix + ": the data do not match their CRC-32"},
  };
  for (const auto& c : cases) {
    const std::string zip = build_zip({c.entry});
    auto package = open_ok(zip);
    EXPECT_EQ(read_text(package, "a.xml"), c.result);
  }
}

}  // namespace
}  // namespace vexil::opc
