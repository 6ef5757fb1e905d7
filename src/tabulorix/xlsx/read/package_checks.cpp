#include "tabulorix/xlsx/read/package_checks.h"

#include <algorithm>

namespace tabulorix::xlsx {

const XlsxElement* match_chart_axis(const ChartAxisFilter& filter, const XlsxElement& element) {
  if (std::ranges::find(filter.names, std::string_view(element.name)) == filter.names.end())
    return nullptr;
  if (!filter.positions.empty()) {
    const XlsxElement* pos = xlsx_child(element, "axPos");
    const auto val = pos ? xml_attr(*pos, "val") : std::nullopt;
    if (!val || std::ranges::find(filter.positions, *val) == filter.positions.end()) return nullptr;
  }
  if (filter.accept && !filter.accept(element)) return nullptr;
  return &element;
}

bool line_chart_shows_markers(const XlsxElement& chart) {
  if (const XlsxElement* grouping = xlsx_child(chart, "grouping")) {
    const auto val = xml_attr(*grouping, "val");
    if (val == "stacked" || val == "percentStacked") return false;
  }
  bool switch_on = true;
  if (const XlsxElement* marker = xlsx_child(chart, "marker"))
    if (const auto val = xml_attr(*marker, "val")) switch_on = *val == "true" || *val == "1";
  bool any_series = false;
  for (const auto& ser : chart.children) {
    if (ser.name != "ser") continue;
    any_series = true;
    const XlsxElement* marker = xlsx_child(ser, "marker");
    const XlsxElement* symbol = marker ? xlsx_child(*marker, "symbol") : nullptr;
    const auto val = symbol ? xml_attr(*symbol, "val") : std::nullopt;
    if (val != "none") return switch_on;
  }
  return switch_on && !any_series;
}

bool is_distinct_count_ext(const XlsxElement& ext) {
  if (xml_attr(ext, "uri") != "{80B1AD42-0C9F-45FF-B109-D57FB0F4F0B4}") return false;
  const XlsxElement* summary = xlsx_child(ext, "summary");
  return summary && xml_attr(*summary, "func") == "distinctCount";
}

}  // namespace tabulorix::xlsx
