#pragma once
// The model kind of a chart group, of one series of a line or scatter group, and of the chart
// reader's kind where no group decides.

#include <optional>

#include "tabulorix/model/records/chart.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "vexil/chart_xml/records.h"

namespace tabulorix::xlsx {

// None for groups the model does not draw (surfaces, unknown names).
std::optional<model::ChartKind> classify_chart_group(const XlsxElement& group);
model::ChartKind refine_series_kind(const XlsxElement& group, model::ChartKind group_kind,
                                    const XlsxElement& ser);
model::ChartKind chart_kind_from_parsed(vexil::chart_xml::ParsedChartKind kind,
                                        const XlsxElement* plot_area);

}  // namespace tabulorix::xlsx
