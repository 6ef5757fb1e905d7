#include "vexil/xls/pictures.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexil::xls {
namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint16_t le16(Bytes b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }
std::uint32_t le32(Bytes b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

struct ArtRecord {
  std::uint16_t version = 0;
  std::uint16_t instance = 0;
  std::uint16_t type = 0;
  Bytes body;
};

// Calls `fn` for each record of `range`; a body running past the range ends at its end.
template <typename Fn>
void walk(Bytes range, Fn&& fn) {
  std::size_t at = 0;
  while (range.size() >= 8 && at <= range.size() - 8) {
    const std::uint16_t vi = le16(range, at);
    ArtRecord r;
    r.version = vi & 0xF;
    r.instance = vi >> 4;
    r.type = le16(range, at + 2);
    const std::uint64_t len = le32(range, at + 4);
    const std::size_t start = at + 8;
    const std::size_t end = std::size_t(std::min<std::uint64_t>(range.size(), start + len));
    r.body = range.subspan(start, end - start);
    fn(r);
    at = end;
  }
}

base::Arc<std::vector<std::uint8_t>> share(std::vector<std::uint8_t> bytes) {
  return base::Arc<std::vector<std::uint8_t>>::make(std::move(bytes));
}

std::optional<XlsBlip> read_fbse(Bytes body, std::uint64_t& budget) {
  if (body.size() < 34) return std::nullopt;
  const std::size_t start = 36 + std::size_t(body[33]);
  if (start > body.size() || body.size() - start < 8) return std::nullopt;
  Bytes blip = body.subspan(start);
  const std::uint16_t vi = le16(blip, 0);
  const std::uint16_t instance = vi >> 4;
  const std::uint16_t type = le16(blip, 2);
  const std::uint64_t span = std::min<std::uint64_t>(8 + std::uint64_t(le32(blip, 4)), blip.size());
  Bytes data = blip.subspan(8, std::size_t(span) - 8);
  auto copied = [&](std::size_t skip, const char* mime) -> std::optional<XlsBlip> {
    if (data.size() <= skip) return std::nullopt;
    return XlsBlip{
        share(std::vector<std::uint8_t>(data.begin() + std::ptrdiff_t(skip), data.end())), mime};
  };
  switch (type) {
    case 0xF01A:
    case 0xF01B: {
      const bool wmf = type == 0xF01B;
      const std::uint16_t one = wmf ? 0x216 : 0x3D4;
      if (instance != one && instance != one + 1) return std::nullopt;
      auto m = xls_metafile_blip(data, instance == one ? 1 : 2, wmf, budget);
      if (!m) return std::nullopt;
      return XlsBlip{share(std::move(m->bytes)), m->mime};
    }
    case 0xF01D:
    case 0xF02A:
      if (instance == 0x46A || instance == 0x6E2) return copied(17, "image/jpeg");
      if (instance == 0x46B || instance == 0x6E3) return copied(33, "image/jpeg");
      return std::nullopt;
    case 0xF01E:
      if (instance == 0x6E0) return copied(17, "image/png");
      if (instance == 0x6E1) return copied(33, "image/png");
      return std::nullopt;
    case 0xF01F: {
      std::size_t skip;
      if (instance == 0x7A8) {
        skip = 17;
      } else if (instance == 0x7A9) {
        skip = 33;
      } else {
        return std::nullopt;
      }
      if (data.size() <= skip) return std::nullopt;
      auto bmp = xls_dib_to_bmp(data.subspan(skip));
      if (!bmp) return std::nullopt;
      return XlsBlip{share(std::move(*bmp)), "image/bmp"};
    }
    default:
      return std::nullopt;
  }
}

std::int16_t clamp16(std::int32_t v) {
  return std::int16_t(std::clamp<std::int32_t>(v, -32768, 32767));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> xls_inflate(Bytes data, std::uint64_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[65536];
  z.next_in = const_cast<Bytef*>(data.data());
  std::size_t fed = 0;
  int rc = Z_OK;
  bool ok = false;
  while (true) {
    if (z.avail_in == 0 && fed < data.size()) {
      const std::size_t n = std::min<std::size_t>(data.size() - fed, 1u << 30);
      z.next_in = const_cast<Bytef*>(data.data() + fed);
      z.avail_in = uInt(n);
      fed += n;
    }
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - z.avail_out;
    if (out.size() + produced > limit) break;
    out.insert(out.end(), chunk, chunk + produced);
    if (rc == Z_STREAM_END) {
      ok = true;
      break;
    }
    if (rc != Z_OK) break;
    if (produced == 0 && z.avail_in == 0 && fed >= data.size()) break;  // input ran out
  }
  inflateEnd(&z);
  if (!ok) return std::nullopt;
  return out;
}

std::optional<XlsMetafile> xls_metafile_blip(Bytes data, std::uint32_t uid_count, bool is_wmf,
                                             std::uint64_t& budget) {
  const std::size_t h = 16 * std::size_t(uid_count);
  if (data.size() < h + 34) return std::nullopt;
  const std::uint32_t uncompressed = le32(data, h);
  const std::int32_t left = std::int32_t(le32(data, h + 4));
  const std::int32_t top = std::int32_t(le32(data, h + 8));
  const std::int32_t right = std::int32_t(le32(data, h + 12));
  const std::int32_t bottom = std::int32_t(le32(data, h + 16));
  const std::int32_t x_size = std::int32_t(le32(data, h + 20));
  const std::uint32_t saved = le32(data, h + 28);
  const std::uint8_t compression = data[h + 32];
  Bytes stored = data.subspan(h + 34);
  stored = stored.first(std::min<std::size_t>(stored.size(), saved));
  std::vector<std::uint8_t> bytes;
  if (compression == 0) {
    const std::uint64_t limit = std::min<std::uint64_t>({uncompressed, kMaxBlipInflate, budget});
    auto inflated = xls_inflate(stored, limit);
    if (!inflated || inflated->empty()) return std::nullopt;
    budget -= std::min<std::uint64_t>(budget, inflated->size());
    bytes = std::move(*inflated);
  } else if (compression == 0xFE) {
    if (stored.empty()) return std::nullopt;
    bytes.assign(stored.begin(), stored.end());
  } else {
    return std::nullopt;
  }
  if (!is_wmf) return XlsMetafile{std::move(bytes), "image/x-emf"};

  std::uint16_t units = 1440;
  const std::int64_t width =
      std::clamp<std::int64_t>(std::int64_t(right) - left, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max());
  if (right > left && x_size > 0) {
    const double u = std::round(double(width) * 914400.0 / double(x_size));
    units = std::uint16_t(std::clamp(u, 1.0, 65535.0));
  }
  std::vector<std::uint8_t> out;
  out.reserve(22 + bytes.size());
  put32(out, 0x9AC6CDD7u);
  put16(out, 0);
  put16(out, std::uint16_t(clamp16(left)));
  put16(out, std::uint16_t(clamp16(top)));
  put16(out, std::uint16_t(clamp16(right)));
  put16(out, std::uint16_t(clamp16(bottom)));
  put16(out, units);
  put32(out, 0);
  std::uint16_t checksum = 0;
  for (std::size_t i = 0; i < 20; i += 2) checksum ^= le16(out, i);
  put16(out, checksum);
  out.insert(out.end(), bytes.begin(), bytes.end());
  return XlsMetafile{std::move(out), "image/x-wmf"};
}

std::optional<std::vector<std::uint8_t>> xls_dib_to_bmp(Bytes dib) {
  if (dib.size() < 4) return std::nullopt;
  const std::uint32_t h = le32(dib, 0);
  if (h >= dib.size() || h < 12 || h > 124) return std::nullopt;
  std::uint64_t table = 0;
  if (h == 12) {
    // Core header: the bit count is a u16 at offset 10; a paletted bitmap carries 3-byte entries
    // in front of its pixels.
    const std::uint16_t bits = le16(dib, 10);
    if (bits <= 8) table = 3ull << bits;
  } else {
    if (dib.size() < 36) return std::nullopt;
    const std::uint32_t used = le32(dib, 32);
    const std::uint16_t bits = le16(dib, 14);
    std::uint64_t colours = 0;
    if (used != 0) {
      colours = std::min<std::uint32_t>(used, 256);
    } else if (bits <= 8) {
      colours = 1ull << bits;
    }
    table = 4 * colours;
    if (h == 40 && le32(dib, 16) == 3) table += 12;
  }
  std::vector<std::uint8_t> out;
  out.reserve(14 + dib.size());
  out.push_back('B');
  out.push_back('M');
  put32(out, std::uint32_t(dib.size() + 14));
  put16(out, 0);
  put16(out, 0);
  put32(out, std::uint32_t(14 + h + table));
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

XlsBlipList xls_read_blip_store(Bytes group) {
  XlsBlipList list;
  std::uint64_t budget = kMaxStoreInflate;
  walk(group, [&](const ArtRecord& dgg) {
    if (dgg.type != 0xF000) return;
    walk(dgg.body, [&](const ArtRecord& store) {
      if (store.type != 0xF001) return;
      walk(store.body, [&](const ArtRecord& fbse) {
        if (fbse.type != 0xF007 || list.size() >= kMaxBlips) return;
        list.push_back(read_fbse(fbse.body, budget));
      });
    });
  });
  return list;
}

std::vector<XlsPictureAnchor> xls_sheet_picture_anchors(Bytes drawing) {
  std::vector<XlsPictureAnchor> anchors;
  // Containers are walked with an explicit stack of ranges still to visit.
  struct Level {
    Bytes range;
    std::size_t at;
  };
  std::vector<Level> stack{{drawing, 0}};
  while (!stack.empty()) {
    Level& lv = stack.back();
    if (lv.range.size() < 8 || lv.at > lv.range.size() - 8) {
      stack.pop_back();
      continue;
    }
    const std::uint16_t vi = le16(lv.range, lv.at);
    const std::uint16_t type = le16(lv.range, lv.at + 2);
    const std::size_t start = lv.at + 8;
    const std::size_t end = std::size_t(
        std::min<std::uint64_t>(lv.range.size(), start + std::uint64_t(le32(lv.range, lv.at + 4))));
    Bytes body = lv.range.subspan(start, end - start);
    lv.at = end;
    if (type == 0xF004) {
      std::optional<std::uint32_t> pib;
      std::optional<XlsPictureAnchor> anchor;
      bool broken = false;
      walk(body, [&](const ArtRecord& r) {
        if (broken) return;
        if (r.type == 0xF00B) {
          for (std::size_t i = 0, at = 0; i < r.instance && r.body.size() - at >= 6; ++i, at += 6) {
            if ((le16(r.body, at) & 0x3FFF) == 0x0104) pib = le32(r.body, at + 2);
          }
        } else if (r.type == 0xF010) {
          if (r.body.size() < 18) {
            broken = true;
            return;
          }
          XlsPictureAnchor a;
          a.first_col = le16(r.body, 2);
          a.first_col_dx = le16(r.body, 4);
          a.first_row = le16(r.body, 6);
          a.first_row_dy = le16(r.body, 8);
          a.last_col = le16(r.body, 10);
          a.last_col_dx = le16(r.body, 12);
          a.last_row = le16(r.body, 14);
          a.last_row_dy = le16(r.body, 16);
          anchor = a;
        }
      });
      if (!broken && pib && *pib != 0 && anchor) {
        anchor->blip = *pib;
        anchors.push_back(*anchor);
      }
    } else if ((vi & 0xF) == 0xF && stack.size() <= std::size_t(kMaxShapeDepth)) {
      stack.push_back({body, 0});
    }
  }
  return anchors;
}

}  // namespace vexil::xls
