#pragma once
// The types every command shares: the error of commands, handlers and parameter helpers, the
// result a handler answers and the handler's signature. The engine state is only named here, so
// command tables and the catalogue build without it.

#include <cstdint>
#include <expected>
#include <string>

#include "base/json/value.h"

namespace tabulorix::engine {

struct EngineState;

enum class CommandErrorKind : std::uint8_t {
  UnknownCommand,  // id
  NotAvailable,    // id, text = the reason
  InvalidParams,   // id, text = the message
  NoWorkbook,      // nothing
  Message,         // text
  Confirm,         // text
  Approve,         // text
  Internal,        // id, text = the fault's message
};

// One value type for all eight kinds; the fields a kind does not carry stay empty.
struct CommandError {
  CommandErrorKind kind = CommandErrorKind::Message;
  std::string id;
  std::string text;

  static CommandError unknown_command(std::string id) {
    return {CommandErrorKind::UnknownCommand, std::move(id), {}};
  }
  static CommandError not_available(std::string id, std::string reason) {
    return {CommandErrorKind::NotAvailable, std::move(id), std::move(reason)};
  }
  static CommandError invalid_params(std::string id, std::string message) {
    return {CommandErrorKind::InvalidParams, std::move(id), std::move(message)};
  }
  static CommandError no_workbook() { return {CommandErrorKind::NoWorkbook, {}, {}}; }
  static CommandError message(std::string text) {
    return {CommandErrorKind::Message, {}, std::move(text)};
  }
  static CommandError confirm(std::string text) {
    return {CommandErrorKind::Confirm, {}, std::move(text)};
  }
  static CommandError approve(std::string text) {
    return {CommandErrorKind::Approve, {}, std::move(text)};
  }
  static CommandError internal(std::string id, std::string message) {
    return {CommandErrorKind::Internal, std::move(id), std::move(message)};
  }

  bool operator==(const CommandError&) const = default;
};

// The display text of an error, as the interface and `tabulorix-dev cmd` show it.
std::string format_command_error(const CommandError& error);

using CommandResult = std::expected<base::json::Value, CommandError>;

// Runs one command on the engine with its parameter value (an object unless the caller sent
// something else; the handler reports a non-object itself). A null handler means the subsystem
// that owns the command is not built yet.
using CommandHandler = CommandResult (*)(EngineState& engine, const base::json::Value& params);

// Which enabled predicate a descriptor names; the executor evaluates it against the engine state.
enum class EnabledPredicate : std::uint8_t {
  needs_workbook,
  needs_clipboard,
  can_undo,
  can_redo,
  always_enabled,
  comment_navigation,  // review.previousComment / review.nextComment: the workbook has comments
};

}  // namespace tabulorix::engine
