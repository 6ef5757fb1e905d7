#pragma once
// Readers of DrawingML colours, fills and lines, as chart parts carry them in spPr, ln and run
// properties. Pure functions of the element subtree; none fails.

#include <optional>
#include <string_view>
#include <vector>

#include "vexil/chart_xml/records.h"
#include "vexil/chart_xml/tree.h"

namespace vexil::chart_xml {

// One of srgbClr, scrgbClr, hslClr, schemeClr, prstClr, sysClr; absent for any other element.
std::optional<DrawingColor> read_drawing_color(const XmlElement& element);
// The first child that is a colour element.
std::optional<DrawingColor> read_solid_fill(const XmlElement& solid_fill);
// The fill stated by the children of spPr, ln, defRPr or rPr; absent when none decides.
std::optional<DrawingFill> read_drawing_fill(const XmlElement* element);
GradientFill read_gradient_fill(const XmlElement& grad_fill);
std::vector<GradientStop> read_gradient_stops(const XmlElement& gs_lst);
PatternFill read_pattern_fill(const XmlElement& patt_fill);
LineProps read_line_props(const XmlElement& ln);

std::vector<ColorTransform> read_color_transforms(const XmlElement& color_element);
std::optional<ColorTransform> read_color_transform(const XmlElement& child);
std::optional<ColorTransformKind> color_transform_kind(std::string_view local) noexcept;
// "#RGB", "RRGGBB", "RRGGBBAA" (trimmed, one optional '#').
std::optional<Rgba> parse_hex_rgba(std::string_view text) noexcept;
std::optional<SchemeColor> scheme_color_from_name(std::string_view name) noexcept;
std::optional<Rgba> system_color_rgba(std::string_view name) noexcept;
// Hue in degrees, saturation and lightness as fractions, alpha as a byte value.
Rgba hsl_to_rgba(double hue, double saturation, double lightness, double alpha) noexcept;

}  // namespace vexil::chart_xml
