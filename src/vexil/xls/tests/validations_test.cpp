#include "vexil/xls/validations.h"

#include <gtest/gtest.h>

#include "vexil/xls/globals.h"
#include "vexil/xls/tests/biff_builder.h"

namespace vexil::xls {
namespace {

using namespace testing;

Buf dval(std::uint32_t count) {
  Buf b(14, 0);
  add32(b, count);
  return rec(0x01B2, b);
}

Buf dv(std::uint32_t flags, const Buf& f1, const Buf& f2,
       std::initializer_list<std::array<std::uint16_t, 4>> ranges,
       const std::string& prompt = std::string(1, '\0')) {
  Buf b;
  add32(b, flags);
  for (const std::string& s : {prompt, std::string("T"), std::string(1, '\0'), std::string("E")})
    add_str16(b, s);
  for (const Buf* f : {&f1, &f2}) {
    add16(b, std::uint32_t(f->size()));
    add16(b, 0);
    add_bytes(b, *f);
  }
  add16(b, std::uint32_t(ranges.size()));
  for (const auto& r : ranges)
    for (std::uint16_t v : r) add16(b, v);
  return rec(0x01BE, b);
}

XlsWorkbook read_sheet(const Buf& records) {
  XlsReadLimits limits;
  auto wb = xls_read_workbook(workbook({}, {{"S", records}}), std::nullopt, limits);
  EXPECT_TRUE(wb);
  return wb ? std::move(*wb) : XlsWorkbook{};
}

bool has_warning(const XlsWorkbook& wb, XlsWarningKind kind) {
  for (const XlsWarning& w : wb.warnings)
    if (w.kind == kind) return true;
  return false;
}

const Buf kList{0x17, 7, 0, 'Y', 'e', 's', 0, 'N', '"', 0};
constexpr std::uint32_t kListFlags = 3 | 0x80 | 0x100;

TEST(XlsValidations, ListsRangesAndOperators) {
  const Buf five{0x1E, 5, 0};
  const Buf ten{0x1E, 10, 0};
  XlsWorkbook wb = read_sheet(cat({
      dval(5), dv(kListFlags, kList, {}, {{0, 0xFFFF, 0, 0}}),
      dv(3 | 0x100, kList, {}, {{3, 3, 0, 255}}),     // not fStrLookup: a formula
      dv(2, five, ten, {{0, 1, 250, 300}}),           // decimal between
      dv(2 | (2u << 20), five, ten, {{4, 2, 0, 0}}),  // only range inverted: dropped
      dv(1 | (2u << 20), five, ten, {{0, 0, 0, 0}}),  // equal: formula2 not used
      dv(1, five, ten, {{0, 0, 0, 0}}),               // announced 5: the sixth is ignored
  }));
  const auto& v = wb.sheets[0].validations;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].formula1, "\"Yes,N\"\",\"");
  EXPECT_EQ(v[0].ranges[0], (XlsCellRange{0, 0, 1'048'575, 0}));
  EXPECT_EQ(v[0].prompt_title, "");
  EXPECT_EQ(v[0].error_title, "T");
  EXPECT_EQ(v[0].prompt, "");
  EXPECT_TRUE(v[0].allow_blank);
  EXPECT_EQ(v[1].formula1, std::string("\"Yes\0N\"\"\0\"", 10));  // an ordinary text constant
  EXPECT_EQ(v[1].ranges[0], (XlsCellRange{3, 0, 3, 16'383}));
  EXPECT_EQ(v[2].ranges[0], (XlsCellRange{0, 250, 1, 255}));
  EXPECT_EQ(*v[2].formula2, "10");
  EXPECT_FALSE(v[3].formula2);
  EXPECT_EQ(v[3].op, 2);
  EXPECT_TRUE(has_warning(wb, XlsWarningKind::ValidationsUnreadable));
  EXPECT_TRUE(has_warning(wb, XlsWarningKind::ValidationsIgnored));
}

TEST(XlsValidations, NoHeaderNoRule) {
  XlsWorkbook wb = read_sheet(dv(kListFlags, kList, {}, {{0, 0, 0, 0}}));
  EXPECT_TRUE(wb.sheets[0].validations.empty());
  EXPECT_TRUE(has_warning(wb, XlsWarningKind::ValidationsIgnored));
}

Buf condfmt(std::initializer_list<std::array<std::uint16_t, 4>> ranges) {
  Buf b;
  add32(b, 0);
  add16(b, 1);
  add16(b, 1);
  add16(b, 1);
  add16(b, 1);
  add16(b, std::uint32_t(ranges.size()));
  for (const auto& r : ranges)
    for (std::uint16_t v : r) add16(b, v);
  return rec(0x01B0, b);
}

// A CF with a font colour and the top-border bit set among four stated borders.
Buf cf(std::uint8_t type, std::uint8_t cmp, const Buf& f1, const Buf& f2 = {}) {
  Buf b{type, cmp};
  add16(b, std::uint32_t(f1.size()));
  add16(b, std::uint32_t(f2.size()));
  add32(b, (1u << 26) | (1u << 28) | (1u << 12));
  add16(b, 0);
  Buf font(118, 0);
  font[80] = 10;    // colour index 10
  font[88] = 0x02;  // italic not stated
  font[100] = 1;    // bold not stated
  add_bytes(b, font);
  add32(b, 0x1111);  // thin lines everywhere
  add32(b, 0);
  add_bytes(b, f1);
  add_bytes(b, f2);
  return rec(0x01B1, b);
}

TEST(XlsConditionalFormats, RulesFollowTheirBlock) {
  const Buf gt{0x24, 1, 0, 1, 0xC0, 0x1E, 1, 0, 0x0D};  // B2>1
  const Buf one{0x1E, 1, 0};
  XlsWorkbook wb = read_sheet(cat({
      cf(2, 0, gt),  // before any CONDFMT
      condfmt({{1, 4, 1, 1}}), cf(2, 0, gt),
      cf(1, 5, one, Buf{0x1A}),  // formula2 does not decode: kept without it
      cf(1, 0, one),             // no operator
  }));
  const auto& rules = wb.sheets[0].conditional_formats;
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].rule.kind, XlsCfRule::Kind::Expression);
  EXPECT_EQ(rules[0].rule.formula1, "B2>1");
  EXPECT_EQ(rules[0].ranges[0], (XlsCellRange{1, 1, 4, 1}));
  EXPECT_EQ(rules[1].rule.op, 4);
  EXPECT_FALSE(rules[1].rule.formula2);
  const XlsDifferentialFormat& f = rules[0].format;
  EXPECT_EQ(f.font_colour, (XlsDxfColour{XlsDxfColour::Kind::Rgb, 0xFF0000}));
  EXPECT_FALSE(f.bold);
  EXPECT_FALSE(f.italic);
  EXPECT_EQ(f.strike, false);
  EXPECT_TRUE(f.left && f.right && f.bottom);
  EXPECT_FALSE(f.top);
  EXPECT_TRUE(has_warning(wb, XlsWarningKind::ConditionalFormatsLost));
}

}  // namespace
}  // namespace vexil::xls
