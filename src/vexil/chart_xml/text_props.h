#pragma once
// The three values the chart reader takes from DrawingML text properties: size, bold and colour,
// each from the first defRPr or rPr (pre-order, at most nine levels down) that states it.

#include <optional>

#include "vexil/chart_xml/records.h"
#include "vexil/chart_xml/tree.h"

namespace vexil::chart_xml {

inline constexpr int kMaxTextPropertyDepth = 9;

// Points within [1, 400].
std::optional<double> find_text_size(const XmlElement* element);
std::optional<bool> find_text_bold(const XmlElement* element);
std::optional<DrawingColor> find_text_color(const XmlElement* element);

}  // namespace vexil::chart_xml
