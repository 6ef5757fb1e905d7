#pragma once
// The styles part: one cell format per entry of the workbook's style table, in table order, so a
// cell's style index is its format index; fonts, fills, borders and number codes are interned.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tabulorix/model/style.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::xlsx {

// The built-in id of a number-format code, or none when the code needs a numFmt entry.
std::optional<std::uint32_t> builtin_number_format_id(std::string_view code) noexcept;

std::string color_attrs(const model::Color& color);

// The custom number formats of one save, numbered from 164 in order of registration.
struct NumFmtRegistry {
  std::vector<std::string> codes;  // printed (attribute-escaped) texts, in id order
  std::unordered_map<std::string, std::uint32_t> index;
};
// The built-in id of the code, else its registered custom id (registered now when new).
std::uint32_t number_format_id(NumFmtRegistry& registry, std::string_view code);

// The differential formats of one save; a dxfId is a position here.
using DxfList = std::vector<model::Style>;
std::uint32_t intern_dxf_style(DxfList& list, const model::Style& style);
// One differential format as `element_name` ("dxf" or "x14:dxf").
std::string write_dxf(std::string_view element_name, const model::Style& style,
                      NumFmtRegistry& registry);
// The cell format of each style-table entry: equal styles share the first one's format, the
// way readers merge them.
std::vector<std::uint32_t> style_xf_map(const model::StyleTable& styles);
// `registry` may already hold codes registered while the worksheets were written.
std::string write_styles_part(const model::Workbook& workbook, const DxfList& dxfs,
                              NumFmtRegistry& registry);

}  // namespace tabulorix::xlsx
