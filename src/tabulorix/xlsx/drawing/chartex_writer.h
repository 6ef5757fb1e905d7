#pragma once
// Histogram, waterfall, funnel, treemap, sunburst and box-and-whisker charts written as chartex
// parts, with their fixed style and colour-style parts. Data references become hidden
// "_xlchart.v1.N" names that the package writer adds to the workbook part.

#include <string>
#include <string_view>
#include <vector>

#include "tabulorix/model/workbook.h"

namespace tabulorix::xlsx {

// Reference texts named by the chartex parts of one save, in naming order.
using ChartexRefList = std::vector<std::string>;

std::string write_chartex_part(const model::Workbook& wb, std::size_t sheet,
                               const model::Chart& chart, ChartexRefList& refs);
std::string write_chartex_formula_ref(const model::Workbook& wb, std::size_t sheet,
                                      std::string_view text, ChartexRefList& refs);
std::string write_chart_style();
std::string write_chart_color_style();

}  // namespace tabulorix::xlsx
