#pragma once
// Small routines of sheet objects and the handler shims that only fix a flag or forward: slider
// and spin-button values from their linked cells, ink points, slicer and chart texts, shape kind
// names, the window list and the forwarding of Flash Fill.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

// Slider and spin-button bounds above this are treated as this.
inline constexpr std::uint32_t kMaxControlBound = 30'000;

// The cell a control's link names ("B2", "Sheet2!$B$2", "='My Sheet'!C3"; white space around it
// and leading "=" signs allowed; sheet names ASCII case ignored), from the control's sheet; none
// when it names no existing sheet or is not one cell.
std::optional<std::pair<std::size_t, core::CellRef>> resolve_link_cell(
    const model::Workbook& workbook, std::size_t sheet, std::string_view link);

// The value a slider or spin button takes from its linked cell; none when nothing changes.
std::optional<std::pair<const model::FormControl*, std::uint32_t>> control_value_from_link(
    const model::Workbook& workbook, std::size_t sheet, const model::FormControl& control);
bool linked_cell_holds_number(bool value_given, const model::FormControl& control,
                              const model::Workbook& workbook, std::size_t sheet);

// "12.5,7": two 32-bit floats around the first comma; no spaces.
std::optional<std::pair<float, float>> parse_ink_point(std::string_view text);

CommandError slicer_missing_column_error(std::string_view column);
std::string_view default_axis_title();
std::string_view shape_kind_name(model::ShapeKind kind);

// "window.list": one entry per window, in the engine's window order.
CommandResult handle_window_list(EngineState& engine, const base::json::Value& params);
// "data.flashFill": "edit.flashFill" with the same parameters.
CommandResult handle_data_flash_fill(EngineState& engine, const base::json::Value& params);

// The sort and outline commands: one handler each with its direction or flag fixed.
CommandResult handle_data_sort_ascending(EngineState& engine, const base::json::Value& params);
CommandResult handle_data_sort_descending(EngineState& engine, const base::json::Value& params);
CommandResult handle_data_group(EngineState& engine, const base::json::Value& params);
CommandResult handle_data_ungroup(EngineState& engine, const base::json::Value& params);
CommandResult handle_data_hide_detail(EngineState& engine, const base::json::Value& params);
CommandResult handle_data_show_detail(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
