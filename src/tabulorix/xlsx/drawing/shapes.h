#pragma once
// Shapes of drawing parts both ways: the kind, colours, rotation, text and text format of an
// xdr:sp element, and ink strokes in the exact form written here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tabulorix/model/color.h"
#include "tabulorix/model/records/drawing.h"
#include "tabulorix/xlsx/read/part_xml.h"

namespace tabulorix::xlsx {

inline constexpr double kEmuPerUnit = 9525;  // one model unit is a pixel at 96 dpi
inline constexpr std::size_t kMaxInkPoints = 20000;

// The shape (id 0) of an sp or cxnSp element that has spPr.
model::Shape read_shape(const XlsxElement& sp, const model::Anchor& anchor);
// An ink stroke, only in the exact form ink_shape_xml writes.
std::optional<model::Shape> read_ink_shape(const XlsxElement& sp, const model::Anchor& anchor);
// srgbClr (with val), else sysClr lastClr, else schemeClr as a theme slot.
std::optional<model::Color> read_fill_color(const XlsxElement& element);
// The first rPr (depth first, at most `depth` levels) whose solidFill gives a colour.
std::optional<model::Color> first_run_fill_color(const XlsxElement& element, int depth);
// The child of that name when there is exactly one.
const XlsxElement* unique_child(const XlsxElement& element, std::string_view name);
// The text of a rich body by the ordinary rule: per p, the first t of each r; paragraphs joined by
// line feeds.
std::string plain_paragraphs_text(const XlsxElement& body);
// Whether the element holds oMath or oMathPara within `depth` levels.
bool holds_omml(const XlsxElement& element, int depth);

std::string shape_xml(const model::Shape& shape, std::uint32_t id, std::uint32_t number,
                      const model::Theme& theme);
std::optional<std::string> ink_shape_xml(const model::Shape& shape, std::uint32_t id,
                                         const model::Theme& theme);
std::string xfrm_xml(float width, float height, std::string_view name, float rotation);

// Nearest integer, halves away from zero.
std::int64_t nearest(double x);
// Six upper-case hex digits; none for Auto.
std::optional<std::string> color_hex(const model::Color& color, const model::Theme& theme);

}  // namespace tabulorix::xlsx
