#pragma once
// Which axis elements of a plot area serve as the primary value axis, the secondary value axis
// and the category axis, which chart groups are secondary, and what is kept of each axis.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vexil/chart_xml/records.h"
#include "vexil/chart_xml/tree.h"

namespace vexil::chart_xml {

// The valAx elements of a plot area keyed by their first axId's val (a later one replaces).
struct ValueAxisMaps {
  std::unordered_map<std::string_view, bool> vertical;  // axPos "l" or "r"
  std::unordered_map<std::string_view, const XmlElement*> elements;
};

ValueAxisMaps build_value_axis_maps(const XmlElement& plot_area);
std::optional<std::string_view> group_value_axis_id(const ValueAxisMaps& maps,
                                                    const XmlElement& group);
std::vector<std::string_view> group_value_axis_id_list(const ValueAxisMaps& maps,
                                                       const XmlElement& plot_area);
std::optional<std::string_view> primary_value_axis_id(const ValueAxisMaps& maps,
                                                      const XmlElement& plot_area);

std::optional<std::string> read_axis_number_format(const XmlElement& plot_area,
                                                   const XmlElement& axis);
std::optional<std::string> series_values_format_code(const XmlElement& ser);
// The text of a chart or axis title.
std::optional<std::string> read_title_text(const XmlElement* title);
// The number format of the chart's categories, from the series that supplies them.
std::optional<std::string> category_number_format(const XmlElement& plot_area,
                                                  const XmlElement& group, const XmlElement& ser);

const XmlElement* primary_value_axis_element(const XmlElement& plot_area,
                                             std::optional<std::string_view> primary_id);
const XmlElement* category_axis_element(const XmlElement& plot_area);

// Fills the value, secondary and category axis fields once the groups are read.
void read_chart_axes(const XmlElement& plot_area, std::optional<std::string_view> primary_id,
                     ParsedChart& chart);

}  // namespace vexil::chart_xml
