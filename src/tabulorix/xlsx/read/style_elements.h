#pragma once
// Readers of the formatting elements of a styles part (colours, fonts, fills, borders, alignment,
// protection, differential formats) into the model's style values. None of them fails or adds a
// notice: whatever does not read falls back to its default.

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "base/hash.h"
#include "base/shared_text.h"
#include "tabulorix/model/style.h"
#include "tabulorix/xlsx/read/part_xml.h"

namespace tabulorix::xlsx {

// numFmtId -> format code.
using NumberFormatMap = std::map<std::uint32_t, base::SharedText>;
// The format codes met so far in one part, so equal codes share one text.
using FormatCodeCache = base::FlatMap<std::string, base::SharedText>;

// Cell fills read their pattern as given; differential fills treat a pattern without a type as
// solid in its background colour, which is how conditional formats state a plain shading.
enum class FillMode : std::uint8_t { Cell, Differential };

model::Color read_color_element(const XlsxElement& element, std::span<const std::uint32_t> palette);
model::Font read_font(const XlsxElement& element, std::span<const std::uint32_t> palette);
model::Fill read_fill(const XlsxElement& element, std::span<const std::uint32_t> palette,
                      FillMode mode);
model::Borders read_border(const XlsxElement& element, std::span<const std::uint32_t> palette);
// `element` may be null (a side that is not stated).
model::BorderLine read_border_line(const XlsxElement* element,
                                   std::span<const std::uint32_t> palette);
model::Alignment read_alignment(const XlsxElement& element);
// From a `protection` element, or the defaults (locked, not hidden) for null.
model::Protection read_protection(const XlsxElement* element);

// The code `formats` holds for the id, else the built-in code of the id, else "General".
base::SharedText resolve_number_format(std::uint32_t id, const NumberFormatMap& formats);

// One `dxf`; `formats` are the codes a bare numFmtId may cite.
model::Style read_dxf(const XlsxElement& element, std::span<const std::uint32_t> palette,
                      const NumberFormatMap& formats, FormatCodeCache& code_cache);
// A `dxf` stored outside the styles part; a numFmtId resolves through the workbook's custom
// formats (`custom_formats`), then the built-in codes.
model::Style read_standalone_dxf(const XlsxElement& element, std::span<const std::uint32_t> palette,
                                 const NumberFormatMap& custom_formats);

}  // namespace tabulorix::xlsx
