#pragma once
// Inserting and deleting whole rows, columns and blocks of cells, with the span reader and the
// checks they share.

#include <cstdint>
#include <expected>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/engine/commands/structure/shifts.h"

namespace tabulorix::engine {

// The (first, last) rows or columns of a list such as "2:4,7" or "B:C,F", in text order; the
// first piece that names no rows (columns) fails with "not a range: {piece}" for `key`.
std::expected<std::vector<std::pair<std::uint32_t, std::uint32_t>>, CommandError> parse_span_list(
    std::string_view text, std::string_view key, bool columns);

// (first line, count) of a row or column command: "rows"/"cols", else "range", else the last
// selected range; "count" overrides the length; never 0 lines.
std::expected<std::pair<std::uint32_t, std::uint32_t>, CommandError> param_line_span(
    EngineState& engine, const base::json::Value& params, bool columns);
// Deleting (or moving) lines on a protected sheet.
std::expected<void, CommandError> check_line_protection(EngineState& engine,
                                                        const base::json::Value& params,
                                                        bool columns, std::uint32_t first,
                                                        std::uint32_t count, bool move);
// Drops the pending copy or cut of the active document: what it named has moved.
void clear_copy_marker(EngineState& engine);
// The journal record of one structural edit of the sheet `sheet`.
base::json::Value structural_journal_record(std::string_view sheet, const StructuralEdit& edit);

CommandResult insert_sheet_lines(EngineState& engine, const base::json::Value& params,
                                 bool columns);
CommandResult delete_sheet_lines(EngineState& engine, const base::json::Value& params,
                                 bool columns);

CommandResult insert_rows_command(EngineState& engine, const base::json::Value& params);
CommandResult insert_columns_command(EngineState& engine, const base::json::Value& params);
CommandResult delete_rows_command(EngineState& engine, const base::json::Value& params);
CommandResult delete_columns_command(EngineState& engine, const base::json::Value& params);
CommandResult insert_cells_command(EngineState& engine, const base::json::Value& params);
CommandResult delete_cells_command(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
