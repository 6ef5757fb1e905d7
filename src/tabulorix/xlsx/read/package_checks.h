#pragma once
// Small tests on part elements that the chart and pivot readers share.

#include <functional>
#include <string_view>
#include <vector>

#include "tabulorix/xlsx/read/part_xml.h"

namespace tabulorix::xlsx {

struct ChartAxisFilter {
  std::vector<std::string_view> names;             // element names that match
  std::vector<std::string_view> positions;         // "axPos" values that match; empty: any
  std::function<bool(const XlsxElement&)> accept;  // null: any
};
// The element when its name, its axis position and the predicate all match.
const XlsxElement* match_chart_axis(const ChartAxisFilter& filter, const XlsxElement& element);

// Whether a lineChart or line3DChart element draws markers.
bool line_chart_shows_markers(const XlsxElement& chart);

// The pivot extension that marks a data field summarised by distinct count.
bool is_distinct_count_ext(const XlsxElement& ext);

}  // namespace tabulorix::xlsx
