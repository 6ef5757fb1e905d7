#include "vexil/cfb/scan.h"

#include <gtest/gtest.h>

#include <functional>

#include "vexil/cfb/tests/cfb_builder.h"

namespace vexil::cfb {
namespace {

using testing::build_cfb;
using testing::BuiltCfb;
using testing::pattern;
using testing::put16;
using testing::put32;

std::vector<std::uint8_t> utf16le(std::u16string_view s) {
  std::vector<std::uint8_t> out;
  for (char16_t u : s) out.push_back(std::uint8_t(u)), out.push_back(std::uint8_t(u >> 8));
  return out;
}

TEST(CfbProbe, ScanThenRawSearch) {
  // "Hidden" occurs only inside a stream's content, in UTF-16LE.
  const BuiltCfb good = build_cfb({{"EncryptionInfo", 2, pattern(10)},
                                   {"Sub", 1, {}},
                                   {"Inner", 2, pattern(10), 2},
                                   {"Data", 2, utf16le(u"..Hidden..")}});
  const auto broken_dir = [](BuiltCfb& b) { put32(b.bytes, 48, 500); };
  struct Case {
    const char* what;
    std::function<void(BuiltCfb&)> damage;
    const char* name;
    bool expected;
  };
  const Case cases[] = {
      {"scan, other case", {}, "ENCRYPTIONINFO", true},
      {"scan, sub-storage", {}, "inner", true},
      {"scan, absent", {}, "EncryptedPackage", false},
      {"scan ignores stream content", {}, "Hidden", false},
      {"byte order refused by the reader", [](BuiltCfb& b) { put16(b.bytes, 28, 0xFEFF); },
       "EncryptionInfo", true},
      {"raw, exact case", broken_dir, "EncryptionInfo", true},
      {"raw, other case", broken_dir, "ENCRYPTIONINFO", false},
      {"raw, inside a stream", broken_dir, "Hidden", true},
      {"raw, empty name", broken_dir, "", false},
      {"short header, raw", [](BuiltCfb& b) { b.bytes.resize(300); }, "Root Entry", false},
      {"shorter than the signature", [](BuiltCfb& b) { b.bytes.resize(7); }, "Root Entry", false},
      {"wrong signature", [](BuiltCfb& b) { b.bytes[0] = 0; }, "EncryptionInfo", false},
  };
  for (const Case& c : cases) {
    BuiltCfb b = good;
    if (c.damage) c.damage(b);
    EXPECT_EQ(cfb_probe_stream_name(b.bytes, c.name, kDefaultCfbLimits), c.expected) << c.what;
  }
  // A signature followed by fewer than 512 bytes is searched raw.
  std::vector<std::uint8_t> tiny(good.bytes.begin(), good.bytes.begin() + 8);
  auto name = utf16le(u"Workbook");
  tiny.insert(tiny.end(), name.begin(), name.end());
  EXPECT_TRUE(cfb_probe_stream_name(tiny, "Workbook", kDefaultCfbLimits));
}

TEST(CfbProbe, ScanCollectsNamedRecords) {
  BuiltCfb b = build_cfb({{"A", 2, pattern(1)}, {"B", 2, pattern(1)}, {"C", 1, {}}});
  put16(b.bytes, b.entry_offset(2) + 64, 66);  // B: length field out of range, skipped
  b.bytes[b.entry_offset(1) + 66] = 0;         // A: unallocated, still named
  auto names = cfb_scan_entry_names(b.bytes, kDefaultCfbLimits);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{"Root Entry", "A", "C"}));
  names = cfb_scan_entry_names(b.bytes, CfbLimits{0, 2});
  ASSERT_TRUE(names);
  EXPECT_EQ(names->size(), 2u);
  put16(b.bytes, 30, 10);
  EXPECT_FALSE(cfb_scan_entry_names(b.bytes, kDefaultCfbLimits));
}

}  // namespace
}  // namespace vexil::cfb
