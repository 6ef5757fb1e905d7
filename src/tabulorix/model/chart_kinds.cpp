#include "tabulorix/model/chart_kinds.h"

#include <algorithm>
#include <utility>

namespace tabulorix::model {
namespace {

enum class Family : std::uint8_t { Columns, Lines, Areas };

bool is_line(ChartKind k) { return k == ChartKind::Line || k == ChartKind::LineMarkers; }
bool is_scatter(ChartKind k) { return k == ChartKind::Scatter || k == ChartKind::ScatterLines; }

// The candidate kind and family of a Combo series' own kind.
std::pair<ChartKind, Family> combo_candidate(ChartKind own, bool first_series) {
  using K = ChartKind;
  switch (own) {
    case K::ColumnClustered:
    case K::ColumnStacked:
    case K::ColumnStacked100:
      return {own, Family::Columns};
    case K::BarStacked:
      return {K::ColumnStacked, Family::Columns};
    case K::BarStacked100:
      return {K::ColumnStacked100, Family::Columns};
    case K::Line:
    case K::LineMarkers:
    case K::LineStacked:
      return {own, Family::Lines};
    case K::Scatter:
      return {K::LineMarkers, Family::Lines};
    case K::ScatterLines:
    case K::Radar:
      return {K::Line, Family::Lines};
    case K::Area:
    case K::AreaStacked:
    case K::AreaStacked100:
      return {own, Family::Areas};
    case K::Combo:
      return first_series ? std::pair{K::ColumnClustered, Family::Columns}
                          : std::pair{K::Line, Family::Lines};
    default:
      return {K::ColumnClustered, Family::Columns};
  }
}

}  // namespace

std::vector<std::optional<ChartKind>> series_chart_kinds(const Chart& chart) {
  std::vector<std::optional<ChartKind>> out;
  out.reserve(chart.series.size());
  if (chart.kind != ChartKind::Combo) {
    for (const auto& s : chart.series) {
      const auto own = s.kind;
      const bool keeps = own && *own != ChartKind::Combo &&
                         (*own == chart.kind || (is_scatter(*own) && is_scatter(chart.kind)) ||
                          (is_line(chart.kind) && is_line(*own)));
      out.push_back(keeps ? *own : chart.kind);
    }
    return out;
  }
  struct Pair {
    bool secondary;
    Family family;
    ChartKind kind;
  };
  std::vector<Pair> fixed;
  for (std::size_t i = 0; i < chart.series.size(); ++i) {
    const Series& s = chart.series[i];
    if (!s.kind) {
      out.push_back(std::nullopt);
      continue;
    }
    if (*s.kind == ChartKind::Stock) {
      out.push_back(ChartKind::Stock);
      continue;
    }
    const auto [candidate, family] = combo_candidate(*s.kind, i == 0);
    const auto it = std::find_if(fixed.begin(), fixed.end(), [&](const Pair& p) {
      return p.secondary == s.secondary && p.family == family;
    });
    if (it == fixed.end()) {
      fixed.push_back({s.secondary, family, candidate});
      out.push_back(candidate);
    } else if (family != Family::Lines) {
      out.push_back(it->kind);
    } else if (it->kind == ChartKind::LineStacked) {
      out.push_back(ChartKind::LineStacked);
    } else {
      out.push_back(candidate == ChartKind::LineStacked ? ChartKind::Line : candidate);
    }
  }
  return out;
}

std::vector<ChartKind> chart_series_kind_list(const Chart& chart) {
  const auto drawn = series_chart_kinds(chart);
  std::vector<ChartKind> out;
  out.reserve(drawn.size());
  for (std::size_t i = 0; i < drawn.size(); ++i)
    out.push_back(drawn[i] ? *drawn[i] : i == 0 ? ChartKind::ColumnClustered : ChartKind::Line);
  return out;
}

ChartKind chart_series_kind(const Chart& chart, std::size_t index) {
  const auto kinds = chart_series_kind_list(chart);
  return index < kinds.size() ? kinds[index]
         : index == 0         ? ChartKind::ColumnClustered
                              : ChartKind::Line;
}

void apply_series_kinds(Chart& chart, const std::vector<ChartKind>& kinds, ChartKind fallback) {
  if (kinds.empty()) {
    chart.kind = fallback;
    return;
  }
  const ChartKind first = kinds.front();
  const bool one_family = std::all_of(kinds.begin(), kinds.end(), [&](ChartKind k) {
    return k == first || (is_line(first) && is_line(k)) || (is_scatter(first) && is_scatter(k));
  });
  const std::size_t n = std::min(kinds.size(), chart.series.size());
  if (one_family) {
    chart.kind = first;
    for (std::size_t i = 0; i < n; ++i)
      chart.series[i].kind = kinds[i] == first ? std::nullopt : std::optional<ChartKind>(kinds[i]);
    return;
  }
  chart.kind = ChartKind::Combo;
  for (std::size_t i = 0; i < n; ++i) chart.series[i].kind = kinds[i];
  const auto drawn = series_chart_kinds(chart);
  for (std::size_t i = 0; i < n; ++i) chart.series[i].kind = drawn[i];
}

}  // namespace tabulorix::model
