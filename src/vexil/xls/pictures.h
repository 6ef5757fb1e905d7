#pragma once
// Pictures from drawing records: the blip store of the globals' drawing group (JPEG and PNG
// copied, DIB made a BMP file, EMF and WMF inflated, WMF given a placeable header) and the
// picture anchors of a sheet's drawing. Nothing here fails the read.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vexil/xls/workbook.h"

namespace vexil::xls {

inline constexpr std::size_t kMaxBlips = 4096;
inline constexpr std::uint64_t kMaxBlipInflate = 64ull << 20;    // one metafile
inline constexpr std::uint64_t kMaxStoreInflate = 256ull << 20;  // the whole store
inline constexpr std::size_t kMaxDrawingBytes = 256u << 20;      // drawing data per buffer
inline constexpr int kMaxShapeDepth = 16;

using XlsBlipList = std::vector<std::optional<XlsBlip>>;

XlsBlipList xls_read_blip_store(std::span<const std::uint8_t> drawing_group);
std::vector<XlsPictureAnchor> xls_sheet_picture_anchors(std::span<const std::uint8_t> drawing);

struct XlsMetafile {
  std::vector<std::uint8_t> bytes;
  std::string mime;
};
// `budget` is what is left of the store's inflation budget; shrinks by what is inflated.
std::optional<XlsMetafile> xls_metafile_blip(std::span<const std::uint8_t> data,
                                             std::uint32_t uid_count, bool is_wmf,
                                             std::uint64_t& budget);
// A BMP file from a device-independent bitmap (header, colour table and pixels).
std::optional<std::vector<std::uint8_t>> xls_dib_to_bmp(std::span<const std::uint8_t> dib);

// zlib (RFC 1950) inflation; none for a damaged stream or output past `limit`.
std::optional<std::vector<std::uint8_t>> xls_inflate(std::span<const std::uint8_t> data,
                                                     std::uint64_t limit);

}  // namespace vexil::xls
