#include "tabulorix/xlsx/drawing/chart_kinds.h"

#include <algorithm>
#include <string_view>

#include "tabulorix/xlsx/drawing/local_tree.h"

namespace tabulorix::xlsx {
namespace {

using model::ChartKind;
using vexil::chart_xml::ParsedChartKind;

enum class Grouping : std::uint8_t { Clustered, Stacked, Percent };

std::optional<std::string_view> child_val(const XlsxElement* e, std::string_view name) {
  const XlsxElement* c = local_child(e, name);
  return c ? xml_attr(*c, "val") : std::nullopt;
}

Grouping grouping_of(const XlsxElement& group) {
  const auto v = child_val(&group, "grouping");
  if (v == "percentStacked") return Grouping::Percent;
  if (v == "stacked") return Grouping::Stacked;
  return Grouping::Clustered;
}

bool markers_on(const XlsxElement& group) {
  const XlsxElement* marker = local_child(&group, "marker");
  const auto v = marker ? xml_attr(*marker, "val") : std::nullopt;
  return !v || *v == "true" || *v == "1";
}

bool symbol_none(const XlsxElement& ser) {
  return child_val(local_child(&ser, "marker"), "symbol") == "none";
}

bool lines_off(const XlsxElement& ser) {
  const XlsxElement* ln = local_child(local_child(&ser, "spPr"), "ln");
  return ln && local_child(ln, "noFill");
}

// A line group that shows markers.
bool shows_markers(const XlsxElement& group) {
  if (group.children.empty()) return true;
  if (grouping_of(group) != Grouping::Clustered) return false;
  if (!markers_on(group)) return false;
  bool any = false, all_none = true;
  for (const auto& c : group.children)
    if (c.name == "ser") {
      any = true;
      all_none = all_none && symbol_none(c);
    }
  return !any || !all_none;
}

}  // namespace

std::optional<ChartKind> classify_chart_group(const XlsxElement& group) {
  const std::string_view n = group.name;
  const Grouping g = grouping_of(group);
  const auto by = [&](ChartKind c, ChartKind s, ChartKind p) {
    return g == Grouping::Percent ? p : g == Grouping::Stacked ? s : c;
  };
  if (n == "barChart" || n == "bar3DChart") {
    if (child_val(&group, "barDir") == "bar")
      return by(ChartKind::BarClustered, ChartKind::BarStacked, ChartKind::BarStacked100);
    return by(ChartKind::ColumnClustered, ChartKind::ColumnStacked, ChartKind::ColumnStacked100);
  }
  if (n == "lineChart" || n == "line3DChart") {
    if (g != Grouping::Clustered) return ChartKind::LineStacked;
    if (group.children.empty()) return ChartKind::LineMarkers;
    if (const XlsxElement* ser = local_child(&group, "ser"))
      return refine_series_kind(group, ChartKind::LineMarkers, *ser);
    const auto m = child_val(&group, "marker");
    return m == "false" || m == "0" ? ChartKind::Line : ChartKind::LineMarkers;
  }
  if (n == "areaChart" || n == "area3DChart")
    return by(ChartKind::Area, ChartKind::AreaStacked, ChartKind::AreaStacked100);
  if (n == "pieChart" || n == "pie3DChart" || n == "ofPieChart") return ChartKind::Pie;
  if (n == "doughnutChart") return ChartKind::Doughnut;
  if (n == "radarChart") return ChartKind::Radar;
  if (n == "stockChart") return ChartKind::Stock;
  if (n == "bubbleChart") return ChartKind::Bubble;
  if (n == "scatterChart") {
    if (group.children.empty()) return ChartKind::ScatterLines;
    if (child_val(&group, "scatterStyle") == "marker") return ChartKind::Scatter;
    const XlsxElement* ser = local_child(&group, "ser");
    return ser && lines_off(*ser) ? ChartKind::Scatter : ChartKind::ScatterLines;
  }
  return std::nullopt;
}

ChartKind refine_series_kind(const XlsxElement& group, ChartKind d, const XlsxElement& ser) {
  if (d == ChartKind::Line || d == ChartKind::LineMarkers) {
    const bool on = markers_on(group);
    const auto symbol = child_val(local_child(&ser, "marker"), "symbol");
    if (symbol && symbol->size() != 4) return on ? ChartKind::LineMarkers : ChartKind::Line;
    return !on || symbol == "none" ? ChartKind::Line : ChartKind::LineMarkers;
  }
  if (d == ChartKind::Scatter || d == ChartKind::ScatterLines) {
    if (child_val(&group, "scatterStyle") == "marker") return d;
    return lines_off(ser) ? ChartKind::Scatter : ChartKind::ScatterLines;
  }
  return d;
}

ChartKind chart_kind_from_parsed(ParsedChartKind kind, const XlsxElement* plot_area) {
  using P = ParsedChartKind;
  const auto any_child = [&](auto&& pred) {
    if (!plot_area) return false;
    return std::any_of(plot_area->children.begin(), plot_area->children.end(), pred);
  };
  switch (kind) {
    case P::ColumnStacked:
      return ChartKind::ColumnStacked;
    case P::ColumnPercentStacked:
      return ChartKind::ColumnStacked100;
    case P::BarClustered:
      return ChartKind::BarClustered;
    case P::BarStacked:
      return ChartKind::BarStacked;
    case P::BarPercentStacked:
      return ChartKind::BarStacked100;
    case P::Line:
      return any_child([](const XlsxElement& g) {
        return (g.name == "lineChart" || g.name == "line3DChart") && shows_markers(g);
      })
                 ? ChartKind::LineMarkers
                 : ChartKind::Line;
    case P::LineMarkers:
      return ChartKind::LineMarkers;
    case P::LineStacked:
      return ChartKind::LineStacked;
    case P::Area:
      return ChartKind::Area;
    case P::AreaStacked:
      return any_child([](const XlsxElement& g) {
        return (g.name == "areaChart" || g.name == "area3DChart") &&
               grouping_of(g) == Grouping::Percent && child_val(&g, "grouping") == "percentStacked";
      })
                 ? ChartKind::AreaStacked100
                 : ChartKind::AreaStacked;
    case P::Pie:
      return ChartKind::Pie;
    case P::Doughnut:
      return ChartKind::Doughnut;
    case P::Scatter: {
      const XlsxElement* scatter = local_child(plot_area, "scatterChart");
      if (!scatter) return ChartKind::ScatterLines;
      bool any = false, all_off = true;
      for (const auto& c : scatter->children)
        if (c.name == "ser") {
          any = true;
          all_off = all_off && lines_off(c);
        }
      const bool style_marker = child_val(scatter, "scatterStyle") == "marker";
      return style_marker || (all_off && any) ? ChartKind::Scatter : ChartKind::ScatterLines;
    }
    case P::Bubble:
      return ChartKind::Bubble;
    case P::Radar:
    case P::RadarFilled:
      return ChartKind::Radar;
    case P::Stock:
      return ChartKind::Stock;
    case P::Mixed:
      return ChartKind::Combo;
    default:
      return ChartKind::ColumnClustered;
  }
}

}  // namespace tabulorix::xlsx
