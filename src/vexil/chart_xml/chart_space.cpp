#include "vexil/chart_xml/chart_space.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/unicode.h"
#include "vexil/chart_xml/axes.h"
#include "vexil/chart_xml/drawing_colors.h"
#include "vexil/chart_xml/number_forms.h"
#include "vexil/chart_xml/series.h"
#include "vexil/chart_xml/text_props.h"
#include "vexil/xml/access.h"

namespace vexil::chart_xml {

ParsedChart default_parsed_chart() { return ParsedChart{}; }
ParsedErrorBars default_error_bars() { return ParsedErrorBars{}; }

namespace {

bool ends_with_chart(std::string_view local) {
  return local.size() >= 5 && local.substr(local.size() - 5) == "Chart";
}

bool true_or_one(std::optional<std::string_view> v) { return v && (*v == "true" || *v == "1"); }

// The group's kind; absent for names the reader does not show (chartex and unknown kinds).
std::optional<ParsedChartKind> group_kind(const XmlElement& group, std::string_view grouping) {
  using K = ParsedChartKind;
  const std::string_view name = local_name(group.name);
  const bool stacked = grouping == "stacked";
  const bool percent = grouping == "percentStacked";
  if (name == "barChart" || name == "bar3DChart") {
    const auto dir = child_val(&group, "barDir");
    if (dir && *dir == "bar")
      return stacked ? K::BarStacked : percent ? K::BarPercentStacked : K::BarClustered;
    return stacked ? K::ColumnStacked : percent ? K::ColumnPercentStacked : K::ColumnClustered;
  }
  if (name == "lineChart" || name == "line3DChart") {
    if (stacked || percent) return K::LineStacked;
    if (!true_or_one(child_val(&group, "marker"))) return K::Line;
    bool symbol_none = false;
    for_each_child(group, [&](const XmlElement& ser) {
      if (!has_local_name(ser, "ser")) return;
      const auto symbol = child_val(find_child(&ser, "marker"), "symbol");
      if (symbol && *symbol == "none") symbol_none = true;
    });
    return symbol_none ? K::Line : K::LineMarkers;
  }
  if (name == "areaChart" || name == "area3DChart")
    return stacked || percent ? K::AreaStacked : K::Area;
  if (name == "pieChart" || name == "pie3DChart" || name == "ofPieChart") return K::Pie;
  if (name == "doughnutChart") return K::Doughnut;
  if (name == "scatterChart") return K::Scatter;
  if (name == "bubbleChart") return K::Bubble;
  if (name == "stockChart") return K::Stock;
  if (name == "surfaceChart" || name == "surface3DChart") return K::Surface;
  if (name == "radarChart") {
    const auto style = child_val(&group, "radarStyle");
    return style && *style == "filled" ? K::RadarFilled : K::Radar;
  }
  return std::nullopt;
}

bool is_bar(std::string_view name) { return name == "barChart" || name == "bar3DChart"; }

bool flag_child(const XmlElement* parent, std::string_view name) {
  const XmlElement* e = find_child(parent, name);
  if (!e) return false;
  return boolean(attr(e, "val")) != std::optional<bool>(false);
}

}  // namespace

std::optional<LegendEntryStyle> read_legend_entry_style(const XmlElement& entry) {
  const auto idx_text = child_val(&entry, "idx");
  const auto idx = idx_text ? parse_strict_u32(*idx_text) : std::nullopt;
  if (!idx) return std::nullopt;
  LegendEntryStyle style;
  style.idx = *idx;
  const XmlElement* tx_pr = find_child(&entry, "txPr");
  const XmlElement* para = find_child(tx_pr, "p");
  style.font_size = find_text_size(para);
  if (!style.font_size) style.font_size = find_text_size(tx_pr);
  auto bold = find_text_bold(para);
  if (!bold) bold = find_text_bold(tx_pr);
  if (bold) style.bold = *bold ? 1 : 0;
  style.color = find_text_color(para);
  if (!style.color) style.color = find_text_color(tx_pr);
  if (!style.font_size && !bold && !style.color) return std::nullopt;
  return style;
}

std::vector<LegendEntryStyle> read_legend_entries(const XmlElement* legend) {
  std::vector<LegendEntryStyle> out;
  if (!legend) return out;
  std::size_t examined = 0;
  for (const auto& node : legend->children) {
    const XmlElement* e = node.element();
    if (!e || !has_local_name(*e, "legendEntry")) continue;
    if (examined++ == kMaxLegendEntries) break;
    if (auto style = read_legend_entry_style(*e)) out.push_back(std::move(*style));
  }
  return out;
}

std::optional<ParsedChart> read_chart_space(const XmlElement& root) {
  const XmlElement* chart_el = find_child(&root, "chart");
  const XmlElement* plot_area = find_child(chart_el, "plotArea");
  if (!plot_area) return std::nullopt;
  ParsedChart chart = default_parsed_chart();
  chart.title.reset();
  chart.legend_position.reset();
  CachePointBudget budget;

  if (const auto style = child_val(&root, "style"))
    chart.style = parse_strict_u32(*style).value_or(2);
  const XmlElement* title = find_child(chart_el, "title");
  if (title) chart.title = read_title_text(title).value_or("Chart Title");
  const auto auto_deleted = boolean(child_val(chart_el, "autoTitleDeleted"));
  if (auto_deleted == std::optional<bool>(true)) chart.title.reset();

  const XmlElement* legend = find_child(chart_el, "legend");
  if (legend) {
    const auto pos = child_val(legend, "legendPos");
    chart.legend_position = std::string(pos.value_or("r"));
    chart.legend_overlay = boolean(child_val(legend, "overlay")).value_or(false);
  }
  chart.legend_entries = read_legend_entries(legend);
  chart.chart_area_fill = read_drawing_fill(find_child(&root, "spPr"));
  chart.plot_area_fill = read_drawing_fill(find_child(plot_area, "spPr"));

  const ValueAxisMaps maps = build_value_axis_maps(*plot_area);
  const auto primary_id = primary_value_axis_id(maps, *plot_area);

  std::vector<ParsedChartKind> kinds;
  for (const auto& node : plot_area->children) {
    const XmlElement* group = node.element();
    if (!group || !ends_with_chart(local_name(group->name))) continue;
    const std::string_view name = local_name(group->name);
    const std::string_view grouping = child_val(group, "grouping").value_or("clustered");
    const auto kind = group_kind(*group, grouping);
    if (!kind) continue;
    if (name == "stockChart") chart.up_down_bars = find_child(group, "upDownBars") != nullptr;
    const XmlElement* vary = find_child(group, "varyColors");
    chart.vary_colors = !vary || !attr(vary, "val") || true_or_one(attr(vary, "val"));
    if (const auto gap = raw_decimal(child_val(group, "gapWidth")))
      chart.gap_width = std::isnan(*gap) ? *gap : std::clamp(*gap / 100.0, 0.0, 5.0);
    else if (is_bar(name))
      chart.gap_width = 1.5;
    if (const auto overlap = raw_decimal(child_val(group, "overlap")))
      chart.overlap = std::isnan(*overlap) ? *overlap : std::clamp(*overlap / 100.0, -1.0, 1.0);
    else if (is_bar(name))
      chart.overlap = 0;
    if (const auto hole = raw_decimal(child_val(group, "holeSize")))
      chart.doughnut_hole_size = std::isnan(*hole) ? *hole : std::clamp(*hole / 100.0, 0.0, 0.9);
    if (const auto angle = child_val(group, "firstSliceAng"))
      if (const auto a = parse_strict_u16(base::trim_white_space(*angle)))
        chart.first_slice_angle = static_cast<std::uint16_t>(*a % 360);
    std::uint8_t show = kValuesNotStated;
    if (const XmlElement* sv = find_child(find_child(group, "dLbls"), "showVal"))
      show = boolean(attr(sv, "val")) == std::optional<bool>(false) ? kValuesHidden : kValuesShown;
    if (show == kValuesShown) chart.show_values = true;
    kinds.push_back(*kind);
    const auto group_axis = group_value_axis_id(maps, *group);
    const SeriesGroupContext context{*kind, group_axis && group_axis != primary_id, show, group};
    std::size_t taken = 0;
    for (const auto& sn : group->children) {
      const XmlElement* ser = sn.element();
      if (!ser || !has_local_name(*ser, "ser")) continue;
      if (taken++ == kMaxSeriesPerGroup) break;
      SeriesRead read = read_series(*ser, context, budget);
      if (chart.categories.empty() && !read.category_points.empty()) {
        chart.categories = std::move(read.category_points);
        chart.category_number_format = category_number_format(*plot_area, *group, *ser);
      }
      chart.series.push_back(std::move(read.series));
    }
  }

  if (!title && auto_deleted == std::optional<bool>(false) && chart.series.size() == 1 &&
      !chart.series.front().name.empty())
    chart.title = chart.series.front().name;

  if (!kinds.empty()) {
    const bool single = std::all_of(kinds.begin(), kinds.end(),
                                    [&](ParsedChartKind k) { return k == kinds.front(); });
    if (single) {
      chart.kind = kinds.front();
      for (auto& s : chart.series) {
        s.kind = kSeriesKindOfChart;
        s.secondary = false;
      }
    } else {
      chart.kind = ParsedChartKind::Mixed;
    }
  }

  if (const auto lang = child_val(&root, "lang")) chart.lang = std::string(*lang);
  if (const XmlElement* d = find_child(&root, "date1904"))
    chart.date1904 = boolean(attr(d, "val")) != std::optional<bool>(false);
  if (const XmlElement* name = find_child(find_child(&root, "pivotSource"), "name")) {
    const std::string text = xml::xml_text_deep(*name);
    const std::string_view trimmed = base::trim_white_space(text);
    if (!trimmed.empty()) chart.pivot_source = std::string(trimmed);
  }
  if (const XmlElement* table = find_child(plot_area, "dTable"))
    chart.data_table =
        ParsedDataTable{flag_child(table, "showKeys"), flag_child(table, "showHorzBorder"),
                        flag_child(table, "showVertBorder"), flag_child(table, "showOutline")};

  read_chart_axes(*plot_area, primary_id, chart);

  const XmlElement* value_axis = primary_value_axis_element(*plot_area, primary_id);
  const XmlElement* sources[] = {find_child(value_axis, "txPr"),
                                 find_child(category_axis_element(*plot_area), "txPr"),
                                 find_child(legend, "txPr"), find_child(&root, "txPr")};
  for (const XmlElement* s : sources)
    if (!chart.font_size) chart.font_size = find_text_size(s);
  for (const XmlElement* s : sources)
    if (!chart.text_color) chart.text_color = find_text_color(s);
  if (title) {
    chart.title_font_size = find_text_size(find_child(find_child(title, "tx"), "rich"));
    if (!chart.title_font_size) chart.title_font_size = find_text_size(find_child(title, "txPr"));
  }
  return chart;
}

}  // namespace vexil::chart_xml
