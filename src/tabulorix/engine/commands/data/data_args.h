#pragma once
// What the data commands share: the data-range reader (which sheet and range a command works on
// when `range` is given or left out), the column argument, the header guess, the current region
// and the refusal on a protected sheet.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "base/json/value.h"
#include "tabulorix/core/references.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

struct DataTarget {
  std::size_t sheet = 0;
  core::RangeRef range;
};

// The target sheet (`sheet`, else the sheet part of `range` or `cell`, else the active sheet) and
// the range; parameter errors carry `command_id`.
std::expected<DataTarget, CommandError> read_data_range(EngineState& engine,
                                                        const base::json::Value& params,
                                                        std::string_view command_id);
// The range part on the active document: `range`, else the table around the active cell (less
// its totals row), else a selected block cut to the used range, else the current region.
std::expected<core::RangeRef, CommandError> resolve_data_range(EngineState& engine,
                                                               const base::json::Value& params);

// Letters ("B", "$b") give that column; a non-negative integer n gives base + n; anything else
// none.
std::optional<std::uint32_t> parse_column_arg(const base::json::Value* value, std::uint32_t base);

// Whether the first row of `range` looks like a header row.
bool guess_has_header(const model::Workbook& workbook, const model::Sheet& sheet,
                      const core::RangeRef& range);

// The block of non-empty cells around a cell, grown until empty rows and columns border it.
core::RangeRef current_region(const model::Sheet& sheet, std::uint32_t row, std::uint32_t col);

// "Sorting isn't allowed on this protected sheet (Review › Unprotect Sheet)." and its kin.
CommandError protected_action_error(std::string_view subject);

}  // namespace tabulorix::engine
