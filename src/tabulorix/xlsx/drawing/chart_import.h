#pragma once
// A chart part's tree mapped onto the model's Chart. The chart reader condenses the part; the
// kinds, axes, titles, literal data, order and trendline formatting come from the tree itself.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/model/records/chart.h"
#include "tabulorix/xlsx/read/part_xml.h"

namespace tabulorix::xlsx {

// None when the chart reader rejects the part.
std::optional<model::Chart> import_chart_part(const XlsxElement& chart_space);

// The axis among `names` (and `positions`, when given) that is on the primary axes and shown,
// in that order of preference.
const XlsxElement* find_axis_element(const XlsxElement* plot_area,
                                     const std::vector<std::string_view>& names,
                                     const std::vector<std::string_view>& positions,
                                     const std::vector<std::string>& primary_ids);
std::string axis_title_text(const XlsxElement& title);
// "{1,2.5}" from a numLit, "{\"a\",\"b\"}" from a strLit.
std::optional<std::string> literal_series_formula(const XlsxElement* source);

}  // namespace tabulorix::xlsx
