#pragma once
// A model chart written as a DrawingML chart part: its series sorted into chart groups, the
// axes the groups need, title, legend and data table, from fixed templates.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/drawing/chart_groups.h"

namespace tabulorix::xlsx {

struct ChartAxisLayout {
  std::optional<std::string> title;
  std::string_view position = "b";
  std::uint32_t id = 0;
  std::uint32_t cross_id = 0;
  bool category = false;
  bool deleted = false;
  bool gridlines = false;
  bool crosses_max = false;
};

std::string write_chart_part(const model::Workbook& wb, std::size_t sheet,
                             const model::Chart& chart, std::string_view workbook_file_name);
std::string write_chart_axis(const ChartAxisLayout& a);
std::string write_chart_title(std::string_view text);
std::string write_chart_series(const model::Series& series, std::size_t index,
                               const ChartGroup& group, model::ChartKind kind,
                               const model::Workbook& wb, std::size_t sheet);

}  // namespace tabulorix::xlsx
