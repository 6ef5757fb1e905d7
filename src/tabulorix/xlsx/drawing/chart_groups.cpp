#include "tabulorix/xlsx/drawing/chart_groups.h"

#include <algorithm>

namespace tabulorix::xlsx {
namespace {

using model::ChartKind;
using G = ChartGroupKind;

ChartGroup make(G kind, std::uint8_t direction, std::string grouping) {
  ChartGroup g;
  g.kind = kind;
  g.direction = direction;
  g.grouping = std::move(grouping);
  return g;
}

// The group a series of that kind goes to.
ChartGroup group_of(ChartKind k) {
  switch (k) {
    case ChartKind::ColumnStacked:
      return make(G::Bar, 0, "stacked");
    case ChartKind::ColumnStacked100:
      return make(G::Bar, 0, "percentStacked");
    case ChartKind::BarClustered:
      return make(G::Bar, 1, "clustered");
    case ChartKind::BarStacked:
      return make(G::Bar, 1, "stacked");
    case ChartKind::BarStacked100:
      return make(G::Bar, 1, "percentStacked");
    case ChartKind::Line:
    case ChartKind::LineMarkers:
      return make(G::Line, 0, "");
    case ChartKind::LineStacked:
      return make(G::Line, 1, "");
    case ChartKind::Pie:
      return make(G::Pie, 0, "");
    case ChartKind::Doughnut:
      return make(G::Doughnut, 0, "");
    case ChartKind::Area:
      return make(G::Area, 0, "standard");
    case ChartKind::AreaStacked:
      return make(G::Area, 0, "stacked");
    case ChartKind::AreaStacked100:
      return make(G::Area, 0, "percentStacked");
    case ChartKind::Scatter:
    case ChartKind::ScatterLines:
      return make(G::Scatter, 1, "");
    case ChartKind::Bubble:
      return make(G::Bubble, 0, "");
    case ChartKind::Radar:
      return make(G::Radar, 0, "");
    case ChartKind::Stock:
      return make(G::Stock, 0, "");
    default:
      return make(G::Bar, 0, "clustered");
  }
}

bool joins(const ChartGroup& existing, const ChartGroup& wanted) {
  if (existing.kind != wanted.kind) return false;
  switch (wanted.kind) {
    case G::Bar:
      return existing.direction == wanted.direction && existing.grouping == wanted.grouping;
    case G::Line:
      return existing.direction == wanted.direction && existing.markers == 0;
    case G::Area:
      return existing.grouping == wanted.grouping;
    case G::Scatter:
      return existing.direction != 0;
    default:
      return true;
  }
}

ChartGroup convert(ChartGroup g, int family) {
  const bool line_like =
      g.kind == G::Line || g.kind == G::Area || g.kind == G::Scatter || g.kind == G::Radar;
  ChartGroup out = family == 3   ? make(G::Scatter, 1, "")
                   : family == 2 ? make(G::Bar, 1, "clustered")
                   : line_like   ? make(G::Line, 0, "")
                                 : make(G::Bar, 0, "clustered");
  out.series = std::move(g.series);
  return out;
}

void merge(std::vector<ChartGroup>& result, ChartGroup g) {
  for (auto& r : result)
    if (r.kind == g.kind) {
      r.series.insert(r.series.end(), g.series.begin(), g.series.end());
      return;
    }
  result.push_back(std::move(g));
}

}  // namespace

int axis_family(const ChartGroup& g) {
  switch (g.kind) {
    case G::Pie:
    case G::Doughnut:
      return 0;
    case G::Bar:
      return 1 + g.direction;
    case G::Scatter:
    case G::Bubble:
      return 3;
    default:
      return 1;
  }
}

ChartGroup empty_chart_group(ChartKind kind) {
  switch (kind) {
    case ChartKind::LineMarkers: {
      ChartGroup g = make(G::Line, 0, "");
      g.markers = 1;
      return g;
    }
    case ChartKind::Stock:
      return make(G::Line, 0, "");
    case ChartKind::ColumnStacked:
    case ChartKind::ColumnStacked100:
    case ChartKind::BarClustered:
    case ChartKind::BarStacked:
    case ChartKind::BarStacked100:
    case ChartKind::Line:
    case ChartKind::LineStacked:
    case ChartKind::Pie:
    case ChartKind::Doughnut:
    case ChartKind::Bubble:
    case ChartKind::Radar:
    case ChartKind::Area:
    case ChartKind::AreaStacked:
    case ChartKind::AreaStacked100:
      return group_of(kind);
    case ChartKind::Scatter:
      return make(G::Scatter, 0, "");
    case ChartKind::ScatterLines:
      return make(G::Scatter, 1, "");
    default:
      return make(G::Bar, 0, "clustered");
  }
}

std::pair<std::vector<ChartGroup>, std::vector<ChartGroup>> split_odd_stock_groups(
    std::vector<ChartGroup> groups) {
  std::pair<std::vector<ChartGroup>, std::vector<ChartGroup>> out;
  for (auto& g : groups) {
    const bool odd = g.kind == G::Stock && g.series.size() != 3 && g.series.size() != 4;
    (odd ? out.second : out.first).push_back(std::move(g));
  }
  return out;
}

std::pair<std::vector<ChartGroup>, std::vector<ChartGroup>> split_groups_by_axis_family(
    std::vector<ChartGroup> groups, int family) {
  std::pair<std::vector<ChartGroup>, std::vector<ChartGroup>> out;
  for (auto& g : groups) {
    const bool fits = family == 0 || axis_family(g) == family;
    (fits ? out.first : out.second).push_back(std::move(g));
  }
  return out;
}

std::vector<ChartGroup> group_chart_series(const model::Chart& chart, const SeriesKinds& kinds,
                                           int pass) {
  const auto kind_at = [&](std::size_t i) {
    return i < kinds.size() && kinds[i] ? *kinds[i] : ChartKind::ColumnClustered;
  };
  bool mixed = false;
  for (std::size_t i = 0; i < chart.series.size(); ++i)
    mixed = mixed || (kind_at(i) != ChartKind::Pie && kind_at(i) != ChartKind::Doughnut);
  std::vector<ChartGroup> groups;
  for (std::size_t i = 0; i < chart.series.size(); ++i) {
    const model::Series& s = chart.series[i];
    const int series_pass = chart.kind == ChartKind::Stock ? 0 : (s.secondary && mixed ? 1 : 0);
    if (chart.kind != ChartKind::Stock && series_pass != pass) continue;
    ChartGroup wanted = group_of(kind_at(i));
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const ChartGroup& g) { return joins(g, wanted); });
    if (it == groups.end()) {
      wanted.series.emplace_back(i, &s);
      groups.push_back(std::move(wanted));
    } else {
      it->series.emplace_back(i, &s);
    }
  }
  int family = 0;
  if (chart.kind == ChartKind::Combo) {
    family = 1;
  } else {
    for (const auto& g : groups)
      if (g.kind != G::Pie && g.kind != G::Doughnut) {
        family = axis_family(g);
        break;
      }
  }
  auto [others, odd_stock] = split_odd_stock_groups(std::move(groups));
  auto [fit, to_convert] = split_groups_by_axis_family(std::move(others), family);
  std::vector<ChartGroup> result;
  for (auto& g : fit) merge(result, std::move(g));
  for (auto& g : to_convert) merge(result, convert(std::move(g), family));
  for (auto& g : odd_stock) {
    ChartGroup line = make(G::Line, 0, "");
    line.series = std::move(g.series);
    merge(result, family != 0 && family != 1 ? convert(std::move(line), family) : std::move(line));
  }
  for (auto& g : result)
    std::stable_sort(g.series.begin(), g.series.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  return result;
}

}  // namespace tabulorix::xlsx
