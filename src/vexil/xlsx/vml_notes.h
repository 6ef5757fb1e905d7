#pragma once
// The note shapes of a worksheet's legacy VML drawing: the cell each note belongs to, its
// anchor, its size and whether it shows. Other shapes are passed over; the extraction never
// fails. Names are compared after prefix canonicalisation ("v:", "o:", "x:").

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil/xlsx/error.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/worksheet.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

struct XlsxVmlNote {
  std::uint32_t row = 0;  // zero-based, at most 1048575
  std::uint32_t col = 0;  // zero-based, at most 16383
  // Left column, left offset, top row, top offset, right column, right offset, bottom row,
  // bottom offset, as written.
  std::optional<std::array<std::uint32_t, 8>> anchor;
  std::optional<std::pair<double, double>> size;  // (width, height) in points
  bool visible = false;
};

// Empty without a usable vmlDrawing relationship or when the part is missing or damaged (with a
// warning); TooLarge is the only error.
std::expected<std::vector<XlsxVmlNote>, XlsxError> xlsx_read_vml_notes(
    XlsxPackageReader& reader, const XlsxWorksheet& worksheet);
std::vector<XlsxVmlNote> xlsx_read_vml_note_shapes(const xml::XmlElement& root);
// The element's trimmed text as a decimal u32 with an optional "+".
std::optional<std::uint32_t> vml_client_number(const xml::XmlElement& element);
// The first declaration of `name` (ASCII case ignored) in points: finite, > 0, < 1000000.
std::optional<double> vml_style_points(std::string_view style, std::string_view name);
// Comma-separated u32s; one bad piece makes the whole list nothing.
std::optional<std::vector<std::uint32_t>> parse_u32_list(std::string_view text);

}  // namespace vexil::xlsx
