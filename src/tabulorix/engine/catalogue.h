#pragma once
// The command catalogue: one immutable list of command descriptors in a fixed order, built on
// first use (thread-safe) and never changed, so pointers to descriptors stay valid for the run.
// The executor searches it by id; `app.commands` and the interface enumerate it.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"

namespace tabulorix::engine {

// Where a command sits in the ribbon: tab, group, control, sub-menu; empty when it has no place.
class MenuPath {
 public:
  constexpr MenuPath() = default;
  constexpr MenuPath(std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts) {
      if (size_ == parts_.size()) break;  // at most four parts; longer lists are a table fault
      parts_[size_++] = p;
    }
  }
  constexpr std::span<const std::string_view> parts() const { return {parts_.data(), size_}; }
  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }

 private:
  std::array<std::string_view, 4> parts_{};
  std::uint8_t size_ = 0;
};

// One command. All texts are static; the synopsis is shown verbatim and never parsed.
struct CommandInfo {
  std::optional<std::string_view> shortcut;      // as stored ("Cmd+T"); "Cmd" is shown as "Ctrl"
  std::optional<std::string_view> shortcut_mac;  // Apple keyboard, for a handful of commands
  std::string_view id;                           // "area.verbInCamelCase", unique
  std::string_view label;                        // English; may end in "…"
  MenuPath menu;
  std::string_view params;  // the parameter synopsis
  EnabledPredicate enabled = EnabledPredicate::needs_workbook;
  CommandHandler handler = nullptr;  // null until the owning subsystem is built
  bool recordable = false;  // a successful run goes to the macro recording and the command log
  bool undoable = false;    // a run that changed the workbook makes an undo entry
};

// What the executor does after a run, as tables spell it.
enum class CommandFlags : std::uint8_t { ReadOnly, Recordable, Undoable, RecordableUndoable };

// One table row in the order the tables read: id, label, shortcut(s), menu, predicate, flags,
// synopsis.
constexpr CommandInfo command(std::string_view id, std::string_view label,
                              std::optional<std::string_view> shortcut, MenuPath menu,
                              EnabledPredicate enabled, CommandFlags flags, std::string_view params,
                              std::optional<std::string_view> shortcut_mac = std::nullopt) {
  CommandInfo c;
  c.shortcut = shortcut;
  c.shortcut_mac = shortcut_mac;
  c.id = id;
  c.label = label;
  c.menu = menu;
  c.params = params;
  c.enabled = enabled;
  c.recordable = flags == CommandFlags::Recordable || flags == CommandFlags::RecordableUndoable;
  c.undoable = flags == CommandFlags::Undoable || flags == CommandFlags::RecordableUndoable;
  return c;
}

// The descriptor with its handler set.
constexpr CommandInfo with_handler(CommandInfo info, CommandHandler handler) {
  info.handler = handler;
  return info;
}

// The whole catalogue in listing order.
std::span<const CommandInfo> command_catalogue();

// Exact, case-sensitive match of the id bytes (no trimming); the first match, or null.
const CommandInfo* find_command(std::string_view id);
// The same over another list (the executor's tests inject their own commands).
const CommandInfo* find_command(std::span<const CommandInfo> catalogue, std::string_view id);

// A descriptor as listed: its texts and the predicate's answer at listing time.
struct CommandView {
  std::vector<std::string> menu;
  std::optional<std::string> disabled_reason;  // none when the command can run now
  std::string id;
  std::string label;
  std::string params;
  std::optional<std::string> shortcut;
  std::optional<std::string> shortcut_mac;
  bool enabled = true;  // exactly when disabled_reason is none
};

// `disabled_reason` is what the descriptor's predicate answered (the executor evaluates it).
CommandView command_view(const CommandInfo& info, std::optional<std::string> disabled_reason);

// {"disabled_reason"?, "enabled", "id", "label", "menu", "params", "shortcut", "shortcut_mac"}:
// shortcuts null when absent, "disabled_reason" only when there is one.
base::json::Value serialize_command_info(const CommandView& view);

}  // namespace tabulorix::engine
