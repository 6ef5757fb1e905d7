#pragma once
// The series of a chart sorted into the chart groups a chart part stores, one pass for the
// primary axes and one for the secondary axes, each pass on one axis family.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tabulorix/model/records/chart.h"

namespace tabulorix::xlsx {

enum class ChartGroupKind : std::uint8_t {
  Bar,
  Line,
  Pie,
  Doughnut,
  Area,
  Scatter,
  Bubble,
  Radar,
  Stock
};

struct ChartGroup {
  ChartGroupKind kind = ChartGroupKind::Bar;
  std::uint8_t direction = 0;  // Bar: 1 horizontal; Line: 1 stacked; Scatter: 1 with lines
  std::uint8_t markers = 0;    // Line: shows markers
  std::string grouping;        // Bar and Area
  std::vector<std::pair<std::size_t, const model::Series*>> series;  // by series index
};

using SeriesKinds = std::vector<std::optional<model::ChartKind>>;

// Pass 0 is the primary pass, pass 1 the secondary one.
std::vector<ChartGroup> group_chart_series(const model::Chart& chart, const SeriesKinds& kinds,
                                           int pass);
std::pair<std::vector<ChartGroup>, std::vector<ChartGroup>> split_odd_stock_groups(
    std::vector<ChartGroup> groups);
std::pair<std::vector<ChartGroup>, std::vector<ChartGroup>> split_groups_by_axis_family(
    std::vector<ChartGroup> groups, int family);
// 0 Pie/Doughnut; Bar 1 + direction; 3 Scatter/Bubble; 1 otherwise.
int axis_family(const ChartGroup& group);
// The group of a chart without series.
ChartGroup empty_chart_group(model::ChartKind kind);

}  // namespace tabulorix::xlsx
