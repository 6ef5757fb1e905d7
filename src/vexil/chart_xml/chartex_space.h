#pragma once
// The chartex part reader: histogram, pareto, box-and-whisker, waterfall, funnel, treemap,
// sunburst and region-map charts condensed into the same ParsedChart. Unlike the chart part
// reader it rejects a part whose series it cannot understand.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vexil/chart_xml/records.h"
#include "vexil/chart_xml/series.h"
#include "vexil/chart_xml/tree.h"

namespace vexil::chart_xml {

inline constexpr std::size_t kMaxChartexData = 64;
inline constexpr std::size_t kMaxChartexDataChildren = 64;
inline constexpr std::size_t kMaxChartexLevels = 16;
inline constexpr std::size_t kMaxChartexSeries = 1000;
inline constexpr std::size_t kMaxChartexSubtotals = 100'000;
inline constexpr std::uint64_t kChartexSeriesAllowance = 1'000'000;

struct ChartexDimension {
  std::vector<std::optional<double>> values;
  std::optional<std::string> format_code;
};

struct ChartexData {
  std::vector<std::string> categories;
  std::vector<std::vector<std::string>> category_levels;  // after the first, at most 16
  std::unordered_map<std::string, ChartexDimension> dimensions;
};

using ChartexDataMap = std::unordered_map<std::string, ChartexData>;

// Absent when the part is rejected.
std::optional<ParsedChart> read_chartex_space(const XmlElement& root);
ChartexDataMap read_chartex_data_list(const XmlElement& chart_data, CachePointBudget& budget);
ChartexData read_chartex_data(const XmlElement& data, CachePointBudget& budget);
std::vector<std::vector<std::string>> read_chartex_levels(const XmlElement& dimension,
                                                          CachePointBudget& budget);
std::vector<std::string> read_chartex_level(const XmlElement* lvl, CachePointBudget& budget);
std::vector<std::uint32_t> read_index_list(const XmlElement& element, std::string_view child_name,
                                           std::size_t limit);

}  // namespace vexil::chart_xml
