#pragma once
// Reads the root element of a package's styles part: cell formats as model styles, differential
// formats, named cell styles, the indexed colour palette and the custom number formats. Never
// fails: a missing section gives an empty list.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tabulorix/model/style.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "tabulorix/xlsx/read/style_elements.h"

namespace tabulorix::xlsx {

struct StylesPartContent {
  std::vector<model::Style> cell_xfs;         // one per `xf` of cellXfs, in order
  std::vector<model::Style> dxfs;             // a worksheet's dxfId is a position here
  std::vector<std::uint32_t> indexed_colors;  // the palette, 0xRRGGBB
  std::vector<std::pair<std::string, model::Style>> cell_styles;
  NumberFormatMap number_formats;  // every usable `numFmt` of the part
};

// `checkbox_flags` from read_feature_property_bags (empty without that part); `theme_minor_font`
// the minor font of the workbook's theme ("Calibri" without a theme part).
StylesPartContent read_styles_part(const XlsxElement& root, const std::vector<bool>& checkbox_flags,
                                   std::string_view theme_minor_font);

// One `xf`: its own font, fill, borders, number format, alignment and protection, never
// inherited from its cell style.
model::Style read_cell_xf(const XlsxElement& xf, const std::vector<model::Font>& fonts,
                          const std::vector<model::Fill>& fills,
                          const std::vector<model::Borders>& borders,
                          const NumberFormatMap& used_formats,
                          const std::vector<bool>& checkbox_flags);

}  // namespace tabulorix::xlsx
