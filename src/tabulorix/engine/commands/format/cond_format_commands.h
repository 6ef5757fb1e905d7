#pragma once
// The conditional-format commands: add a rule (built from `rule.type` with its defaults, presets
// and checks), clear rules from ranges or the sheet, and delete or reorder rules.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/model/records/cond_format.h"

namespace tabulorix::engine {

CommandResult conditional_format_command(EngineState& engine, const base::json::Value& params);
CommandResult clear_rules_command(EngineState& engine, const base::json::Value& params);
CommandResult manage_rules_command(EngineState& engine, const base::json::Value& params);

// A comparison value as formula text: numbers and quoted literals as given, "=…" without its
// "=" signs, anything else quoted.
std::string cf_comparison_value(std::string_view text);
// A data-bar threshold object ({type?, value?}); anything else gives the default.
model::CfValueKind cf_threshold_param(const base::json::Value* param, model::CfValueKind fallback);
// Moves a formula written for one cell to another; text that does not parse stays as it is.
std::string shift_formula_text(std::string_view text, std::uint32_t from_row,
                               std::uint32_t from_col, std::uint32_t to_row, std::uint32_t to_col);

}  // namespace tabulorix::engine
