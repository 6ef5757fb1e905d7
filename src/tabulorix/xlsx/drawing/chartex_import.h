#pragma once
// A chartex part's tree mapped onto the model's Chart: the reader gives the kind, title, legend
// and series; the formulas, names, colours and quartile methods come from the tree itself.

#include <optional>
#include <string>
#include <vector>

#include "tabulorix/model/records/chart.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "vexil/chart_xml/records.h"

namespace tabulorix::xlsx {

struct ChartexDataRefs {
  std::string id;
  std::optional<std::string> category_formula;
  std::optional<std::string> value_formula;
};

// None for region maps and parts the reader rejects.
std::optional<model::Chart> import_chartex_part(const XlsxElement& root);
std::vector<ChartexDataRefs> chartex_data_refs(const XlsxElement* chart_data);
std::vector<const XlsxElement*> chartex_series_elements(const XlsxElement* plot_area_region);
enum class ChartexAxis : std::uint8_t { Category, Value };
std::optional<std::string> chartex_axis_title(const XlsxElement& root, ChartexAxis axis);

}  // namespace tabulorix::xlsx
