#pragma once
// The styles part: one cell format per entry of the workbook's style table, in table order, so a
// cell's style index is its format index; fonts, fills, borders and number codes are interned.

#include <cstdint>
#include <string>
#include <string_view>

#include "tabulorix/model/style.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::xlsx {

// The built-in id of a number-format code, or none when the code needs a numFmt entry.
std::optional<std::uint32_t> builtin_number_format_id(std::string_view code) noexcept;

std::string color_attrs(const model::Color& color);
std::string write_styles_part(const model::Workbook& workbook);

}  // namespace tabulorix::xlsx
