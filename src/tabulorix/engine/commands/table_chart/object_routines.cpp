#include "tabulorix/engine/commands/table_chart/object_routines.h"

#include <charconv>
#include <cmath>

#include "base/unicode.h"
#include "tabulorix/engine/commands/data/grouping.h"
#include "tabulorix/engine/commands/data/sort.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace {

std::optional<double> linked_number(const model::Workbook& wb, std::size_t sheet,
                                    const model::FormControl& control) {
  if (!control.link) return std::nullopt;
  auto at = resolve_link_cell(wb, sheet, *control.link);
  if (!at || at->first >= wb.sheets.size()) return std::nullopt;
  const model::Cell* cell =
      model::cell_store_get(wb.sheets[at->first]->cells, at->second.row, at->second.col);
  if (!cell || !cell->value.is_number()) return std::nullopt;
  return cell->value.as_number();
}

std::optional<float> read_float(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  float out = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return std::nullopt;
  if (ec != std::errc()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::pair<std::size_t, core::CellRef>> resolve_link_cell(
    const model::Workbook& workbook, std::size_t sheet, std::string_view link) {
  if (sheet >= workbook.sheets.size()) return std::nullopt;
  link = base::trim_white_space(link);
  while (!link.empty() && link.front() == '=') link.remove_prefix(1);
  auto split = core::split_sheet_prefix(link);
  std::size_t target = sheet;
  if (split.sheet) {
    auto found = model::sheet_index_by_name(workbook.sheets, *split.sheet);
    if (!found) return std::nullopt;
    target = *found;
  }
  auto cell = core::parse_cell_a1(base::trim_white_space(split.rest));
  if (!cell) return std::nullopt;
  return std::make_pair(target, *cell);
}

std::optional<std::pair<const model::FormControl*, std::uint32_t>> control_value_from_link(
    const model::Workbook& workbook, std::size_t sheet, const model::FormControl& control) {
  auto b = linked_number(workbook, sheet, control);
  if (!b) return std::nullopt;
  const double lo = std::min(control.min, kMaxControlBound);
  double d = lo;
  if (std::isfinite(*b) && *b > lo) {
    const double hi = std::max(lo, double(std::min(control.max, kMaxControlBound)));
    d = hi;
    if (*b < hi) {
      const double step = control.step == 0 ? 1 : control.step;
      const double k = std::round((*b - lo) / step);
      const double e = std::clamp(lo + k * step, lo, hi);
      if (std::fabs(e - *b) <= std::fabs(hi - *b)) d = std::clamp(e, 0.0, 4'294'967'295.0);
    }
  }
  const auto value = std::uint32_t(d);
  if (value == control.value) return std::nullopt;
  return std::make_pair(&control, value);
}

bool linked_cell_holds_number(bool value_given, const model::FormControl& control,
                              const model::Workbook& workbook, std::size_t sheet) {
  return value_given || linked_number(workbook, sheet, control).has_value();
}

std::optional<std::pair<float, float>> parse_ink_point(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto x = read_float(text.substr(0, comma));
  auto y = read_float(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return std::make_pair(*x, *y);
}

CommandError slicer_missing_column_error(std::string_view column) {
  return CommandError::invalid_params("insert.slicer",
                                      "table has no column `" + std::string(column) + "`");
}

std::string_view default_axis_title() { return "Axis Title"; }

std::string_view shape_kind_name(model::ShapeKind kind) {
  static constexpr std::string_view kNames[] = {
      "Rectangle", "RoundedRectangle", "Ellipse", "Triangle", "Line", "Arrow", "TextBox", "Icon",
      "Ink",       "WordArt",          "Equation"};
  const auto i = std::size_t(kind);
  return i < std::size(kNames) ? kNames[i] : "Rectangle";
}

CommandResult handle_window_list(EngineState& engine, const base::json::Value&) {
  base::json::Array out;
  for (const DocWindow& w : engine.windows)
    if (auto entry = window_list_entry(engine, w)) out.push_back(std::move(*entry));
  return base::json::Value(std::move(out));
}

CommandResult handle_data_flash_fill(EngineState& engine, const base::json::Value& params) {
  return execute_command(engine, "edit.flashFill", params);
}

CommandResult handle_data_sort_ascending(EngineState& engine, const base::json::Value& params) {
  return handle_sort_by_column(engine, params, true);
}

CommandResult handle_data_sort_descending(EngineState& engine, const base::json::Value& params) {
  return handle_sort_by_column(engine, params, false);
}

CommandResult handle_data_group(EngineState& engine, const base::json::Value& params) {
  return handle_outline_group(engine, params, true);
}

CommandResult handle_data_ungroup(EngineState& engine, const base::json::Value& params) {
  return handle_outline_group(engine, params, false);
}

CommandResult handle_data_hide_detail(EngineState& engine, const base::json::Value& params) {
  return handle_outline_detail(engine, params, true);
}

CommandResult handle_data_show_detail(EngineState& engine, const base::json::Value& params) {
  return handle_outline_detail(engine, params, false);
}

}  // namespace tabulorix::engine
