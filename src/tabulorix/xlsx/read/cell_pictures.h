#pragma once
// Pictures placed in cells: the chain from a cell's value-metadata index through the metadata,
// rich-value, structure and rich-value relationship parts to an image part, followed once per
// workbook. A broken link loses its pictures with a notice; cells keep their cached values.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "tabulorix/model/records/drawing.h"
#include "tabulorix/xlsx/read/package.h"

namespace tabulorix::xlsx {

inline constexpr std::size_t kMaxCellPictureRecords = 100'000;
inline constexpr std::uint64_t kMaxCellPicturePartBytes = 16'777'216;
inline constexpr std::uint64_t kMaxCellPictureBytes = 134'217'728;  // all images of a workbook

// (mime, extension) of a PNG or JPEG of 1 to 8192 pixels per side and at most 16,000,000 pixels,
// read from its header; none for anything else. Needs no image decoder.
std::optional<std::pair<std::string_view, std::string_view>> sniff_cell_picture_image(
    std::span<const std::uint8_t> bytes);

// One entry per value-metadata block (entry k is index k + 1): its picture, or null.
std::expected<std::vector<base::Arc<model::CellPicture>>, XlsxReadError> read_cell_pictures(
    XlsxReader& reader, const RelList& workbook_rels);

}  // namespace tabulorix::xlsx
