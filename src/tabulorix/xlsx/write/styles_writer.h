#pragma once
// The styles part: one cell format per entry of the workbook's style table, in table order, so a
// cell's style index is its format index; fonts, fills, borders and number codes are interned.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/model/style.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::xlsx {

// The built-in id of a number-format code, or none when the code needs a numFmt entry.
std::optional<std::uint32_t> builtin_number_format_id(std::string_view code) noexcept;

std::string color_attrs(const model::Color& color);
// The cell format of each style-table entry: equal styles share the first one's format, the
// way readers merge them.
std::vector<std::uint32_t> style_xf_map(const model::StyleTable& styles);
std::string write_styles_part(const model::Workbook& workbook);

}  // namespace tabulorix::xlsx
