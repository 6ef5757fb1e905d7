#pragma once
// The chart part reader: a chartSpace element tree condensed into a ParsedChart. Never reports;
// everything missing or malformed takes a default.

#include <optional>
#include <vector>

#include "vexil/chart_xml/records.h"
#include "vexil/chart_xml/tree.h"

namespace vexil::chart_xml {

inline constexpr std::size_t kMaxSeriesPerGroup = 1000;
inline constexpr std::size_t kMaxLegendEntries = 1024;

// Absent when the root has no chart child or that has no plotArea.
std::optional<ParsedChart> read_chart_space(const XmlElement& root);
std::vector<LegendEntryStyle> read_legend_entries(const XmlElement* legend);
std::optional<LegendEntryStyle> read_legend_entry_style(const XmlElement& entry);

}  // namespace vexil::chart_xml
