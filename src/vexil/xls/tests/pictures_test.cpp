#include "vexil/xls/pictures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "vexil/xls/tests/biff_builder.h"

namespace vexil::xls {
namespace {

using namespace testing;

Buf art(std::uint16_t ver_inst, std::uint16_t type, const Buf& body) {
  Buf b;
  add16(b, ver_inst);
  add16(b, type);
  add32(b, std::uint32_t(body.size()));
  add_bytes(b, body);
  return b;
}

Buf fbse(const Buf& blip) {
  Buf b(36, 0);
  add_bytes(b, blip);
  return art(0x0002, 0xF007, b);
}

Buf store(std::initializer_list<Buf> entries) {
  Buf s;
  for (const Buf& e : entries) add_bytes(s, e);
  return art(0x000F, 0xF000, art(0x000F, 0xF001, s));
}

TEST(XlsPictures, BlipStoreKeepsPlacesAndStripsHeaders) {
  const Buf png1 = art(0x6E0 << 4, 0xF01E, cat({Buf(17, 1), Buf{0x89, 'P', 'N', 'G'}}));
  const Buf png2 = art(0x6E1 << 4, 0xF01E, cat({Buf(33, 1), Buf{0x89, 'P'}}));
  const Buf tiff = art(0x6E4 << 4, 0xF029, Buf(40, 0));
  const Buf jpeg = art(0x46A << 4, 0xF01D, cat({Buf(17, 1), Buf{0xFF, 0xD8}}));
  const XlsBlipList list =
      xls_read_blip_store(store({fbse(png1), fbse(tiff), fbse(jpeg), fbse(png2)}));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]->bytes->size(), 4u);
  EXPECT_EQ(list[0]->mime, "image/png");
  EXPECT_FALSE(list[1]);
  EXPECT_EQ(list[2]->mime, "image/jpeg");
  EXPECT_EQ(list[3]->bytes->size(), 2u);
}

std::uint32_t pixel_offset(const Buf& bmp) {
  return std::uint32_t(bmp[10]) | std::uint32_t(bmp[11]) << 8 | std::uint32_t(bmp[12]) << 16;
}

TEST(XlsPictures, DibsBecomeBitmapFiles) {
  auto info = [](std::uint16_t bits, std::uint32_t compression) {
    Buf b;
    add32(b, 40);
    add32(b, 2);
    add32(b, 2);
    add16(b, 1);
    add16(b, bits);
    add32(b, compression);
    b.resize(40, 0);
    b.resize(200, 0);
    return b;
  };
  EXPECT_EQ(pixel_offset(*xls_dib_to_bmp(info(24, 0))), 54u);
  EXPECT_EQ(pixel_offset(*xls_dib_to_bmp(info(8, 0))), 1078u);
  EXPECT_EQ(pixel_offset(*xls_dib_to_bmp(info(16, 3))), 66u);
  Buf core;
  add32(core, 12);
  add16(core, 2);
  add16(core, 2);
  add16(core, 1);
  add16(core, 8);
  core.resize(900, 0);
  // A paletted core header counts its 3-byte colour table; 24 bits keep 26.
  EXPECT_EQ(pixel_offset(*xls_dib_to_bmp(core)), 14u + 12 + 768);
  core[10] = 24;
  EXPECT_EQ(pixel_offset(*xls_dib_to_bmp(core)), 26u);
  const Buf bmp = *xls_dib_to_bmp(info(24, 0));
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp.size(), 214u);
  EXPECT_FALSE(xls_dib_to_bmp(Buf{40, 0, 0}));
}

Buf metafile(std::int32_t right, std::int32_t x_size, const Buf& data, std::uint32_t declared,
             std::uint8_t compression) {
  Buf b(16, 0);  // one UID
  add32(b, declared);
  add32(b, 0);
  add32(b, 0);
  add32(b, std::uint32_t(right));
  add32(b, 500);
  add32(b, std::uint32_t(x_size));
  add32(b, 0);
  add32(b, std::uint32_t(data.size()));
  b.push_back(compression);
  b.push_back(0xFE);
  add_bytes(b, data);
  return b;
}

TEST(XlsPictures, MetafilesInflateWithinTheirLimits) {
  const Buf raw(300, 'w');
  uLongf n = compressBound(raw.size());
  Buf packed(n);
  compress(packed.data(), &n, raw.data(), raw.size());
  packed.resize(n);
  std::uint64_t budget = kMaxStoreInflate;
  auto wmf = xls_metafile_blip(metafile(1000, 914400, packed, 300, 0), 1, true, budget);
  ASSERT_TRUE(wmf);
  EXPECT_EQ(wmf->bytes.size(), 22u + 300);
  EXPECT_EQ(wmf->bytes[14] | wmf->bytes[15] << 8, 1000);  // units per inch
  EXPECT_EQ(budget, kMaxStoreInflate - 300);
  auto plain = xls_metafile_blip(metafile(1000, 0, raw, 300, 0xFE), 1, true, budget);
  EXPECT_EQ(plain->bytes[14] | plain->bytes[15] << 8, 1440);
  EXPECT_FALSE(xls_metafile_blip(metafile(1000, 0, packed, 100, 0), 1, false, budget));
  std::uint64_t spent = 0;
  EXPECT_FALSE(xls_metafile_blip(metafile(1000, 0, packed, 300, 0), 1, false, spent));
}

TEST(XlsPictures, AnchorsComeFromShapesAtAnyDepthUpToSixteen) {
  auto shape = [](std::uint32_t pib, std::size_t anchor_size) {
    Buf opt;
    add16(opt, 0x4104);  // pib with the blip-id flag
    add32(opt, pib);
    Buf anchor(anchor_size, 0);
    anchor[2] = 3;  // first column
    return art(0x000F, 0xF004, cat({art(0x0013, 0xF00B, opt), art(0x0000, 0xF010, anchor)}));
  };
  Buf nested = shape(2, 18);
  for (int i = 0; i < 3; ++i) nested = art(0x000F, 0xF003, nested);
  Buf deep = shape(3, 18);
  for (int i = 0; i < 17; ++i) deep = art(0x000F, 0xF003, deep);
  const auto anchors = xls_sheet_picture_anchors(
      art(0x000F, 0xF002, cat({shape(1, 18), shape(5, 16), shape(0, 18), nested, deep})));
  ASSERT_EQ(anchors.size(), 2u);
  EXPECT_EQ(anchors[0].blip, 1u);
  EXPECT_EQ(anchors[0].first_col, 3);
  EXPECT_EQ(anchors[1].blip, 2u);
}

}  // namespace
}  // namespace vexil::xls
