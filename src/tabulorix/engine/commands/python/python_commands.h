#pragma once
// Python cells: "python.set" stores code, "python.output" switches the return type. The code is
// never run here; a cell keeps the cached result only while code and return type stay the same,
// otherwise it shows #BLOCKED!.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/cell.h"

namespace tabulorix::engine {

// The code and its "_xlfn._xlws.PY(…)" form are at most 8,192 characters each.
bool python_code_fits(const model::PyCode& code);

// "value"/"object" in any ASCII case; none when absent or null; errors name `key`.
std::expected<std::optional<bool>, CommandError> parse_python_output_mode(
    const base::json::Value& params, std::string_view key, std::string_view command_id);

// A copy of the cell's code record; none without one; "no workbook open" without a document.
std::expected<std::optional<model::PyCode>, CommandError> read_python_code(EngineState& engine,
                                                                           std::size_t sheet,
                                                                           std::uint32_t row,
                                                                           std::uint32_t col);
// Checks the record and commits it to the cell in one edit.
std::expected<void, CommandError> store_python_code(EngineState& engine,
                                                    std::string_view command_id, std::size_t sheet,
                                                    std::uint32_t row, std::uint32_t col,
                                                    model::PyCode code,
                                                    const std::optional<model::PyCode>& previous);

CommandResult python_set(EngineState& engine, const base::json::Value& params);
CommandResult python_output(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
