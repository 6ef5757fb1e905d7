#include "vexil/chart_xml/chartex_space.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "vexil/chart_xml/axes.h"
#include "vexil/chart_xml/number_forms.h"
#include "vexil/xml/access.h"

namespace vexil::chart_xml {
namespace {

void spend(CachePointBudget& budget, std::size_t n) {
  budget.remaining = budget.remaining > n ? budget.remaining - n : 0;
}

std::optional<ParsedChartKind> layout_kind(std::string_view id) {
  if (id == "clusteredColumn") return ParsedChartKind::Histogram;
  if (id == "paretoLine") return ParsedChartKind::Pareto;
  if (id == "boxWhisker") return ParsedChartKind::BoxWhisker;
  if (id == "waterfall") return ParsedChartKind::Waterfall;
  if (id == "funnel") return ParsedChartKind::Funnel;
  if (id == "treemap") return ParsedChartKind::Treemap;
  if (id == "sunburst") return ParsedChartKind::Sunburst;
  if (id == "regionMap") return ParsedChartKind::RegionMap;
  return std::nullopt;
}

}  // namespace

std::vector<std::string> read_chartex_level(const XmlElement* lvl, CachePointBudget& budget) {
  std::vector<std::string> out;
  if (!lvl || budget.remaining == 0) return out;
  const std::uint64_t limit = std::min(budget.remaining, kMaxCachePointsPerSource);
  std::vector<std::pair<std::uint64_t, std::string>> entries;
  std::uint64_t visited = 0, largest = 0;
  for (const auto& node : lvl->children) {
    const XmlElement* pt = node.element();
    if (!pt || !has_local_name(*pt, "pt")) continue;
    if (visited++ == limit) break;
    const std::uint64_t idx = count(attr(pt, "idx")).value_or(0);
    if (idx >= limit) continue;
    largest = std::max(largest, idx);
    entries.emplace_back(idx, xml::xml_text_deep(*pt));
  }
  if (entries.empty()) return out;
  out.resize(static_cast<std::size_t>(largest + 1));
  for (auto& [idx, text] : entries) out[static_cast<std::size_t>(idx)] = std::move(text);
  spend(budget, out.size());
  return out;
}

std::vector<std::vector<std::string>> read_chartex_levels(const XmlElement& dimension,
                                                          CachePointBudget& budget) {
  std::vector<std::vector<std::string>> out;
  bool first = true;
  for (const auto& node : dimension.children) {
    const XmlElement* lvl = node.element();
    if (!lvl || !has_local_name(*lvl, "lvl")) continue;
    if (first) {
      first = false;
      continue;
    }
    if (out.size() == kMaxChartexLevels) break;
    out.push_back(read_chartex_level(lvl, budget));
  }
  return out;
}

ChartexData read_chartex_data(const XmlElement& data, CachePointBudget& budget) {
  ChartexData out;
  std::size_t examined = 0;
  for (const auto& node : data.children) {
    const XmlElement* child = node.element();
    if (!child) continue;
    if (examined++ == kMaxChartexDataChildren || budget.remaining == 0) break;
    const XmlElement* lvl = find_child(child, "lvl");
    if (!lvl) continue;
    const std::string type(attr(child, "type").value_or(""));
    const bool str = has_local_name(*child, "strDim");
    const bool num = has_local_name(*child, "numDim");
    if ((str || num) && type == "cat") {
      out.categories = read_chartex_level(lvl, budget);
      out.category_levels = read_chartex_levels(*child, budget);
    } else if (str) {
      if (out.categories.empty()) {
        out.categories = read_chartex_level(lvl, budget);
        out.category_levels = read_chartex_levels(*child, budget);
      }
    } else if (num) {
      ChartexDimension d;
      d.values = cache_to_numbers(read_chartex_level(lvl, budget));
      if (const auto code = attr(lvl, "formatCode")) d.format_code = std::string(*code);
      out.dimensions[type] = std::move(d);
    }
  }
  return out;
}

ChartexDataMap read_chartex_data_list(const XmlElement& chart_data, CachePointBudget& budget) {
  ChartexDataMap out;
  std::size_t taken = 0;
  for (const auto& node : chart_data.children) {
    const XmlElement* data = node.element();
    if (!data || !has_local_name(*data, "data")) continue;
    if (taken++ == kMaxChartexData) break;
    out[std::string(attr(data, "id").value_or("0"))] = read_chartex_data(*data, budget);
  }
  return out;
}

std::vector<std::uint32_t> read_index_list(const XmlElement& element, std::string_view child_name,
                                           std::size_t limit) {
  std::vector<std::uint32_t> out;
  for (const auto& node : element.children) {
    const XmlElement* c = node.element();
    if (!c || !has_local_name(*c, child_name)) continue;
    if (out.size() == limit) break;
    if (const auto v = count(attr(c, "val"))) out.push_back(*v);
  }
  return out;
}

std::optional<ParsedChart> read_chartex_space(const XmlElement& root) {
  if (!has_local_name(root, "chartSpace") || !has_child_elements(root)) return std::nullopt;
  const XmlElement* chart_data = find_child(&root, "chartData");
  if (!chart_data) return std::nullopt;
  CachePointBudget budget;
  const ChartexDataMap data = read_chartex_data_list(*chart_data, budget);
  const XmlElement* chart_el = find_child(&root, "chart");
  const XmlElement* region = find_child(find_child(chart_el, "plotArea"), "plotAreaRegion");
  if (!region) return std::nullopt;
  ParsedChart chart = default_parsed_chart();
  chart.title.reset();
  chart.legend_position.reset();
  if (const XmlElement* title = find_child(chart_el, "title")) {
    auto text = read_title_text(title);
    chart.title = text && !text->empty() ? std::move(*text) : std::string("Chart Title");
  }
  if (const XmlElement* legend = find_child(chart_el, "legend"))
    chart.legend_position = std::string(attr(legend, "pos").value_or("t"));
  std::uint64_t allowance = kChartexSeriesAllowance;
  const auto take = [&](std::size_t n) {
    const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, allowance));
    allowance -= k;
    return k;
  };
  std::optional<ParsedChartKind> kind;
  std::size_t taken = 0;
  for (const auto& node : region->children) {
    const XmlElement* s = node.element();
    if (!s || !has_local_name(*s, "series")) continue;
    if (taken++ == kMaxChartexSeries) break;
    const auto layout = attr(s, "layoutId");
    const auto series_kind = layout ? layout_kind(*layout) : std::nullopt;
    if (!series_kind) return std::nullopt;
    if (*series_kind == ParsedChartKind::Pareto) {
      kind = ParsedChartKind::Pareto;
      continue;
    }
    if (boolean(attr(s, "hidden")) == std::optional<bool>(true)) continue;
    if (kind != ParsedChartKind::Pareto) kind = series_kind;
    const std::string id(child_val(s, "dataId").value_or("0"));
    const auto entry = data.find(id);
    if (entry == data.end()) return std::nullopt;
    const ChartexData& d = entry->second;
    ParsedSeries series;
    const ChartexDimension* dim = nullptr;
    for (const char* type : {"val", "size", "colorVal"})
      if (const auto it = d.dimensions.find(type); !dim && it != d.dimensions.end())
        dim = &it->second;
    if (!dim && !d.dimensions.empty()) dim = &d.dimensions.begin()->second;
    if (dim) {
      const std::size_t n = take(dim->values.size());
      series.values.assign(dim->values.begin(),
                           dim->values.begin() + static_cast<std::ptrdiff_t>(n));
      series.label_number_format = dim->format_code;
    }
    if (chart.categories.empty() && chart.category_levels.empty() &&
        (!d.categories.empty() || !d.category_levels.empty())) {
      chart.categories = d.categories;
      chart.category_levels = d.category_levels;
      take(d.categories.size());
      for (const auto& level : d.category_levels) take(level.size());
    }
    if (const XmlElement* layout_pr = find_child(s, "layoutPr")) {
      if (const XmlElement* stats = find_child(layout_pr, "statistics"))
        chart.quartile_inclusive =
            attr(stats, "quartileMethod") == std::optional<std::string_view>("inclusive");
      if (const XmlElement* binning = find_child(layout_pr, "binning")) {
        const auto bins = count(child_val(binning, "binCount"));
        chart.bin_count = bins && *bins >= 1 ? bins : std::nullopt;
        const auto size = raw_decimal(child_val(binning, "binSize"));
        chart.bin_size = size && std::isfinite(*size) && *size > 0 ? size : std::nullopt;
      }
      if (const XmlElement* subtotals = find_child(layout_pr, "subtotals"))
        chart.subtotals = read_index_list(*subtotals, "idx", kMaxChartexSubtotals);
    }
    if (const XmlElement* v = find_descendant(find_child(s, "tx"), "v"))
      series.name = xml::xml_text_deep(*v);
    if (const XmlElement* labels = find_child(s, "dataLabels"))
      series.show_values = boolean(attr(labels, "hidden")) == std::optional<bool>(true)
                               ? kValuesHidden
                               : kValuesShown;
    chart.series.push_back(std::move(series));
  }
  if (!kind) return std::nullopt;
  chart.kind = *kind;
  for (const auto& s : chart.series)
    chart.show_values = chart.show_values || s.show_values == kValuesShown;
  using K = ParsedChartKind;
  chart.value_axis.major_gridlines = *kind == K::Histogram || *kind == K::Pareto ||
                                     *kind == K::BoxWhisker || *kind == K::Waterfall;
  chart.vary_colors =
      *kind == K::Waterfall || *kind == K::Funnel || *kind == K::Treemap || *kind == K::Sunburst;
  return chart;
}

}  // namespace vexil::chart_xml
