#include "vexil/xls/formats.h"

#include <gtest/gtest.h>

#include "vexil/xls/tests/biff_builder.h"

namespace vexil::xls {
namespace {

using namespace testing;

// Feeds one record's body to a reader through a cursor.
template <typename Fn>
void feed(const Buf& body, Fn&& fn) {
  const Buf stream = rec(0x0001, body);
  std::size_t at = 0;
  BiffRecord r;
  ASSERT_TRUE(*xls_next_record(stream, at, r));
  RecordCursor c(r);
  fn(c);
}

Buf font_body(std::uint16_t height, std::uint16_t weight, std::uint16_t colour,
              const std::string& name) {
  Buf b;
  add16(b, height);
  add16(b, 0x0002);
  add16(b, colour);
  add16(b, weight);
  add16(b, 1);
  for (std::uint8_t v : {0x22, 2, 0, 0}) b.push_back(v);
  add_str8(b, name);
  return b;
}

Buf xf_body(std::uint16_t font, std::uint8_t rotation, std::uint32_t borders, std::uint32_t more,
            std::uint16_t fill) {
  Buf b;
  add16(b, font);
  add16(b, 0);
  add16(b, 1);
  b.push_back(0x20);
  b.push_back(rotation);
  b.push_back(0);
  b.push_back(0);
  add32(b, borders);
  add32(b, more);
  add16(b, fill);
  return b;
}

TEST(XlsFormats, FontsResolveWithTheirQuirks) {
  XlsFormatRecords r;
  for (int i = 0; i < 6; ++i)
    feed(
        font_body(std::uint16_t(200 + 20 * i), std::uint16_t(599 + i), 10, "F" + std::to_string(i)),
        [&](RecordCursor& c) { xls_read_font(r, c); });
  feed(font_body(10000, 400, 0x7FFF, "  "), [&](RecordCursor& c) { xls_read_font(r, c); });
  feed(Buf{1, 2}, [&](RecordCursor& c) { xls_read_font(r, c); });
  ASSERT_EQ(r.fonts.size(), 8u);
  EXPECT_TRUE(r.short_record);
  EXPECT_FALSE(r.fonts[0].bold);
  EXPECT_TRUE(r.fonts[1].bold);
  EXPECT_EQ(*r.fonts[0].size, 10.0f);
  EXPECT_EQ(*r.fonts[6].size, 409.0f);
  EXPECT_FALSE(r.fonts[6].name);
  EXPECT_EQ(r.fonts[0].underline, 4);
  EXPECT_EQ(r.fonts[0].vert, 1);
  EXPECT_FALSE(r.fonts[7].family);

  // Font index 4 does not exist: it reads as font 0, and 5 is the fifth font.
  EXPECT_EQ(*xls_font_by_index(4, r.fonts).name, "F0");
  EXPECT_EQ(*xls_font_by_index(5, r.fonts).name, "F4");
  EXPECT_EQ(*xls_font_by_index(900, r.fonts).name, "F0");
}

TEST(XlsFormats, XfStylesColoursAndNamedStyles) {
  XlsFormatRecords r;
  feed(font_body(200, 400, 10, "Body"), [&](RecordCursor& c) { xls_read_font(r, c); });
  // XF 0: the default. XF 1: rotation 135, a red solid fill over index 9, a thin bottom border
  // with colour 0 (no colour). XF 2: rotation 200. XF 3: 10 bytes only.
  feed(xf_body(0, 0, 0, 0, 0), [&](RecordCursor& c) { xls_read_xf(r, c, kMaxXfs); });
  feed(xf_body(0, 135, 0x1000, 1u << 26, std::uint16_t(10 | 9 << 7)),
       [&](RecordCursor& c) { xls_read_xf(r, c, kMaxXfs); });
  feed(xf_body(0, 200, 0, 0, 0), [&](RecordCursor& c) { xls_read_xf(r, c, kMaxXfs); });
  feed(Buf(10, 0), [&](RecordCursor& c) { xls_read_xf(r, c, kMaxXfs); });
  for (const char* name : {"Good", "good", "NORMAL", "Far"}) {
    Buf style;
    add16(style, std::string_view(name) == "Far" ? 99 : 1);
    add_str16(style, name);
    feed(style, [&](RecordCursor& c) { xls_read_style(r, c); });
  }
  XlsWorkbook wb;
  const std::vector<bool> flags = xls_build_cell_formats(r, {}, wb);
  ASSERT_EQ(wb.cell_styles.size(), 4u);
  EXPECT_EQ(flags, (std::vector<bool>{true, false, true, false}));
  const XlsCellStyle& s = wb.cell_styles[1];
  EXPECT_EQ(s.rotation, -45);
  EXPECT_EQ(wb.cell_styles[2].rotation, 0);
  EXPECT_EQ(s.fill_pattern, 1);
  EXPECT_EQ(s.foreground, 0xFF0000u);  // index 10 with no PALETTE
  EXPECT_FALSE(s.background);
  EXPECT_EQ(s.bottom.style, 1);
  EXPECT_FALSE(s.bottom.rgb);
  EXPECT_EQ(*s.font.color, 0xFF0000u);
  EXPECT_EQ(wb.cell_styles[3].vertical, 2);
  ASSERT_EQ(wb.named_styles.size(), 1u);
  EXPECT_EQ(wb.named_styles[0].name, "Good");

  // A PALETTE of three entries changes indexes 8 to 10 only.
  Buf palette;
  add16(palette, 3);
  for (int i = 0; i < 3; ++i)
    for (int v : {1, 2, i, 0}) palette.push_back(std::uint8_t(v));
  feed(palette, [&](RecordCursor& c) { xls_read_palette(r, c); });
  const XlsColourTable t = xls_colour_table(r.palette);
  EXPECT_EQ(t[10], 0x010202u);
  EXPECT_EQ(t[11], 0x00FF00u);
  EXPECT_EQ(t[0], 0u);
}

TEST(XlsFormats, NumberFormatCodes) {
  XlsNumberFormats custom;
  custom[200] = "0.0";
  custom[201] = "GENERAL";
  XlsFormatRecords r;
  for (std::uint16_t id : {14, 200, 201, 180}) {
    Buf xf = xf_body(0, 0, 0, 0, 0);
    xf[2] = std::uint8_t(id);
    feed(xf, [&](RecordCursor& c) { xls_read_xf(r, c, kMaxXfs); });
  }
  XlsWorkbook wb;
  xls_build_cell_formats(r, custom, wb);
  EXPECT_EQ(wb.cell_styles[0].number_format, "m/d/yyyy");
  EXPECT_EQ(wb.cell_styles[1].number_format, "0.0");
  EXPECT_EQ(wb.cell_styles[2].number_format, "General");
  EXPECT_EQ(wb.cell_styles[3].number_format, "General");
}

}  // namespace
}  // namespace vexil::xls
