#pragma once
// What each series of a chart is drawn as. One rule serves drawing and saving, so a saved chart
// shows what the screen showed.

#include <optional>
#include <vector>

#include "tabulorix/model/records/chart.h"

namespace tabulorix::model {

// One entry per series: the kind it is drawn as, or none (a Combo series without a kind of its
// own; see chart_series_kind).
std::vector<std::optional<ChartKind>> series_chart_kinds(const Chart& chart);
// The kind series `index` is drawn as: its series_chart_kinds entry; a Combo series without a
// kind of its own is drawn as columns when it is the first series and as a line otherwise.
ChartKind chart_series_kind(const Chart& chart, std::size_t index);
// chart_series_kind of every series, in series order.
std::vector<ChartKind> chart_series_kind_list(const Chart& chart);
// Sets the chart's kind and the series' own kinds from the kinds read for each series.
void apply_series_kinds(Chart& chart, const std::vector<ChartKind>& kinds, ChartKind fallback);

}  // namespace tabulorix::model
