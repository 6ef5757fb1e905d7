#pragma once
// Readers of command parameters and targets: typed members, the target sheet, cell and ranges
// (the active sheet and the selection by default), row and column spans, anchor modes. They only
// read; errors of bad members are invalid-parameter errors whose command id the executor fills in.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/core/references.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

std::optional<bool> param_bool(const base::json::Value& params, std::string_view key);
std::optional<double> param_number(const base::json::Value& params, std::string_view key);
std::optional<std::string_view> param_str(const base::json::Value& params, std::string_view key);
std::optional<std::uint32_t> param_u32(const base::json::Value& params, std::string_view key);

std::expected<std::size_t, CommandError> param_sheet(EngineState& engine,
                                                     const base::json::Value& params);
std::expected<std::optional<core::CellRef>, CommandError> param_cell(
    EngineState& engine, const base::json::Value& params, std::string_view key, std::size_t sheet);
std::expected<std::optional<core::CellRef>, CommandError> param_cell_on_active_sheet(
    EngineState& engine, const base::json::Value& params, std::string_view key);
std::expected<std::vector<core::RangeRef>, CommandError> param_ranges(
    EngineState& engine, const base::json::Value& params);

// "7" is row 7, "C" column C, "A1:B2" that block.
std::optional<core::RangeRef> parse_row_col_span(std::string_view text);

enum class AnchorMode : std::uint8_t { moveAndSize, moveOnly, absolute };
std::optional<AnchorMode> param_anchor_mode(const base::json::Value& params);

// "no such sheet": a sheet index a command was given or resolved lies beyond the last sheet.
CommandError no_such_sheet();
// The sheet, writable through copy-on-write; "no such sheet" beyond the last.
std::expected<model::Sheet*, CommandError> sheet_by_index(model::Workbook& workbook,
                                                          std::size_t index);
// The sheet as it stands (never copied); "no such sheet" beyond the last.
std::expected<const model::Sheet*, CommandError> read_sheet_by_index(
    const model::Workbook& workbook, std::size_t index);

}  // namespace tabulorix::engine
