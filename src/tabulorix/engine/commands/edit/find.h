#pragma once
// Find and replace over the cells of a sheet, the selection or the workbook, with the wildcard
// language ("*" any run, "?" any one character, "~" escapes the next character).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

// Whether `pattern` covers the whole of `text`; compares code points exactly (callers fold case).
bool wildcard_match(std::string_view text, std::string_view pattern);

// Case folded unless match_case; "*" or "?" in `what` switch wildcards on.
bool cell_text_matches(std::string_view text, std::string_view what, bool match_case,
                       bool whole_cell);

// Every non-overlapping occurrence replaced left to right; none past max_bytes.
std::optional<std::string> replace_text_exact(std::string_view text, std::string_view what,
                                              std::string_view with, std::size_t max_bytes);
// The same ignoring case where folding keeps every character's length, else exact.
std::optional<std::string> replace_text_ignoring_case(std::string_view text, std::string_view what,
                                                      std::string_view with, std::size_t max_bytes);

CommandResult edit_find(EngineState& engine, const base::json::Value& params);
CommandResult edit_replace(EngineState& engine, const base::json::Value& params);

}  // namespace tabulorix::engine
