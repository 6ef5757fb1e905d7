#pragma once
// The theme part: the twelve scheme colours that theme colours refer to and the major and minor
// fonts. Only the colour and font schemes travel; the format scheme is written as a fixed block
// and never read.

#include <string>

#include "tabulorix/model/color.h"
#include "tabulorix/xlsx/read/part_xml.h"

namespace tabulorix::xlsx {

inline constexpr std::string_view kThemePartName = "xl/theme/theme1.xml";
inline constexpr std::string_view kThemeContentType =
    "application/vnd.openxmlformats-officedocument.theme+xml";
inline constexpr std::string_view kThemeRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
inline constexpr std::string_view kThemeTarget = "theme/theme1.xml";

// The part's text (UTF-8), one line after the declaration.
std::string write_theme_part(const model::Theme& theme);
// Starts from the default theme; whatever the part lacks keeps the default's value.
model::Theme read_theme_part(const XlsxElement& root);

}  // namespace tabulorix::xlsx
