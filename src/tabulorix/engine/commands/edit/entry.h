#pragma once
// Cell entry: the typed-input rules that turn a text into a stored cell (one road for typing,
// set values, fill, replace and pasted text), and the handlers of cell.set, insert.symbol,
// range.setValues and range.fill.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

// Whether typed text is a formula: "=…", or a sign followed by a letter or "(" when the text
// is not a number ("+A1", "-(1)"; not "-5" nor "+1+2").
bool input_is_formula(std::string_view text);

// Parses formula text (without its "="), closing up to eight missing parentheses; a message
// error with the parser's first message otherwise.
std::expected<formula::FormulaExpr, CommandError> parse_entered_formula(std::string_view text);

// null → "", booleans "TRUE"/"FALSE", a number its JSON text, a string itself, others compact
// JSON.
std::string scalar_value_text(const base::json::Value& value);

// The cell that typing `text` at (sheet, row, col) would store; none for an empty text on an
// unstyled cell. Derived styles (implied number formats, wrap) are interned into `workbook`.
std::expected<std::optional<model::Cell>, CommandError> parse_cell_input(std::string_view text,
                                                                         std::size_t sheet,
                                                                         std::uint32_t row,
                                                                         std::uint32_t col,
                                                                         model::Workbook& workbook);

// Grows an AutoFilter range that ends just above the cell by that row when the cell has content.
void extend_autofilter_range(model::Sheet& sheet, std::uint32_t row, std::uint32_t col);

CommandResult cell_set(EngineState& engine, const base::json::Value& params);
CommandResult insert_symbol(EngineState& engine, const base::json::Value& params);
CommandResult range_set_values(EngineState& engine, const base::json::Value& params);
CommandResult range_fill(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
