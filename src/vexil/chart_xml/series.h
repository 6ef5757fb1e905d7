#pragma once
// One `ser` element of a chart group read into a ParsedSeries, and the cache reader every data
// source goes through, bounded by one point budget per chart part.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil/chart_xml/records.h"
#include "vexil/chart_xml/tree.h"

namespace vexil::chart_xml {

inline constexpr std::uint64_t kMaxCachePointsPerPart = 1'000'000;
inline constexpr std::uint64_t kMaxCachePointsPerSource = 100'000;
inline constexpr std::size_t kMaxFormulaBytes = 8192;
inline constexpr std::size_t kMaxTrendlinesPerSeries = 16;

// Cache points the rest of a chart part may still yield.
struct CachePointBudget {
  std::uint64_t remaining = kMaxCachePointsPerPart;
};

// The points of a tx, cat, xVal, val, yVal, bubbleSize, plus or minus element, as texts.
std::vector<std::string> read_chart_cache(const XmlElement* source, CachePointBudget& budget);
// The trimmed text of the first numRef/strRef/multiLvlStrRef's f; 1 to 8192 bytes or absent.
std::optional<std::string> read_series_formula(const XmlElement* source);
// Finite numbers only.
std::vector<std::optional<double>> cache_to_numbers(const std::vector<std::string>& texts);
// Every number the parse accepts, infinities and NaN included.
std::vector<std::optional<double>> cache_to_x_values(const std::vector<std::string>& texts);

struct SeriesGroupContext {
  ParsedChartKind kind = ParsedChartKind::ColumnClustered;
  bool secondary = false;
  std::uint8_t show_values = kValuesNotStated;  // the group's state
  const XmlElement* group = nullptr;
};

struct SeriesRead {
  ParsedSeries series;
  std::vector<std::string> category_points;  // for the chart's categories
};

SeriesRead read_series(const XmlElement& ser, const SeriesGroupContext& group,
                       CachePointBudget& budget);

}  // namespace vexil::chart_xml
