#pragma once
// Reads the root element of a package's styles part: cell formats as model styles, differential
// formats, named cell styles, the indexed colour palette and the custom number formats. Never
// fails: a missing section gives an empty list.

#include <cstdint>
#include <span>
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

// The section loops: each reads every child of its element name, in order.
// "rgbColor": each against the default palette; 0 for a colour that is no RGB value.
std::vector<std::uint32_t> read_indexed_colors(std::span<const XlsxElement> children);
// "font": the minor flag is also set for every font not named like the theme's minor font.
std::vector<model::Font> read_fonts(std::span<const XlsxElement> children,
                                    std::span<const std::uint32_t> palette,
                                    std::string_view theme_minor_font);
std::vector<model::Fill> read_fills(std::span<const XlsxElement> children,
                                    std::span<const std::uint32_t> palette);
std::vector<model::Borders> read_borders(std::span<const XlsxElement> children,
                                         std::span<const std::uint32_t> palette);
std::vector<model::Style> read_xf_list(std::span<const XlsxElement> children,
                                       const std::vector<model::Font>& fonts,
                                       const std::vector<model::Fill>& fills,
                                       const std::vector<model::Borders>& borders,
                                       const NumberFormatMap& used_formats,
                                       const std::vector<bool>& checkbox_flags);
std::vector<model::Style> read_dxf_list(std::span<const XlsxElement> children,
                                        std::span<const std::uint32_t> palette,
                                        const NumberFormatMap& formats,
                                        FormatCodeCache& code_cache);

}  // namespace tabulorix::xlsx
