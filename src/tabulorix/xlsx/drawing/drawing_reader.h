#pragma once
// A worksheet's drawing part read into the sheet's pictures, charts and shapes. What the model
// cannot hold (grouped shapes, embedded objects, linked pictures, charts without parts) is
// skipped with a notice; only a limit or package error fails the read.

#include <cstdint>
#include <expected>
#include <string_view>

#include "tabulorix/model/records/anchor.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/read/package.h"
#include "vexil/xlsx/drawing_anchors.h"

namespace tabulorix::xlsx {

// Limits of a drawing part's XML; exceeding one fails the open with "{part}: {error}".
inline constexpr std::uint64_t kDrawingMaxBytes = 512ull << 20;
inline constexpr std::uint64_t kDrawingMaxDepth = 256;
inline constexpr std::uint64_t kDrawingMaxNodes = 1'000'000;
inline constexpr std::uint64_t kDrawingMaxAttributesPerElement = 1024;
inline constexpr std::uint64_t kDrawingMaxAttributes = 4'000'000;

std::expected<void, XlsxReadError> read_drawing_part(XlsxReader& reader, std::string_view part_name,
                                                     model::Sheet& sheet);

// The model anchor of a placement, against the sheet's column widths and row heights.
model::Anchor model_anchor_of(const vexil::xlsx::XlsxAnchorPlacement& placement,
                              const model::Sheet& sheet);

// The marker of a form-control anchor: col, row, colOff and rowOff from their texts.
vexil::xlsx::XlsxCellMarker read_anchor_marker(const XlsxElement& marker);

}  // namespace tabulorix::xlsx
