#pragma once
// The one road by which anything changes the engine: look the id up, ask the enabled predicate
// and the paused-debugger rule, run the handler behind a fault barrier, then keep the books: the
// macro recording, the command log, the undo entry, the undo groups of failed runs and the
// trimming of the undo history. Handlers may run commands again; the depth is counted and capped.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json/value.h"
#include "tabulorix/engine/catalogue.h"
#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

// Deeper nesting is refused, so a command that runs itself cannot exhaust the stack.
inline constexpr std::uint32_t kMaxCommandDepth = 256;

// The predicate's reason, or none when the command can run now.
std::optional<std::string> enabled_reason(const EngineState& engine, EnabledPredicate predicate);

// The commands a paused debugger lets through besides read-only ones (but "macro.check").
bool runs_while_debugger_paused(std::string_view id);

// Runs a command of the given catalogue (tests inject their own). Null params mean {}.
CommandResult execute_with(std::span<const CommandInfo> catalogue, EngineState& engine,
                           std::string_view id, base::json::Value params);
// The same over `command_catalogue()`.
CommandResult execute_command(EngineState& engine, std::string_view id, base::json::Value params);
// Errors as their display text, for the interface.
std::expected<base::json::Value, std::string> execute_command_text(EngineState& engine,
                                                                   std::string_view id,
                                                                   base::json::Value params);
std::expected<base::json::Value, std::string> execute_command_text_with(
    std::span<const CommandInfo> catalogue, EngineState& engine, std::string_view id,
    base::json::Value params);

// Trims the undo stack of one document above its protected mark (nested commands).
void trim_above_protected_mark(EngineState& engine, std::uint64_t document);

}  // namespace tabulorix::engine
