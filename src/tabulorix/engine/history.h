#pragma once
// Undo and redo: every document keeps two stacks of whole workbook snapshots. Consecutive snapshots
// share the sheets and 64-row bands nobody changed, so an entry costs what differs from the
// workbook that stayed current (`unshared_bytes`, an estimate in bytes).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/arc.h"
#include "base/json/value.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/json/action_record.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

// The engine's selection and recorded actions are the JSON format's records.
using json::ActionRecord;
using json::NamedValues;
using json::Selection;

struct Document;

struct HistoryEntry {
  std::string label;
  Selection selection;
  base::Arc<model::Workbook> workbook;
  std::uint64_t unshared_bytes = 0;
};

// A stack never keeps more than this many entries, nor more estimated bytes, but always its newest.
inline constexpr std::size_t kMaxHistoryEntries = 100;
inline constexpr std::uint64_t kMaxHistoryBytes = 134'217'728;

// Heap bytes that `snapshot` keeps alive beyond `current`; sheets shared by identity cost nothing.
std::uint64_t snapshot_unshared_bytes(const model::Workbook& snapshot,
                                      const model::Workbook& current);

// Appends an entry estimated against `current`; nothing is trimmed.
void push_undo_snapshot(std::vector<HistoryEntry>& stack, std::string label,
                        base::Arc<model::Workbook> snapshot, const model::Workbook& current,
                        Selection selection);
// The same, then the trim rule on that stack.
void push_history_entry(std::vector<HistoryEntry>& stack, std::string label,
                        base::Arc<model::Workbook> snapshot, const model::Workbook& current,
                        Selection selection);
// Oldest entries go while more than 100 entries or 128 MiB remain; the newest always stays.
void trim_history_stack(std::vector<HistoryEntry>& stack);
// The trim rule on the undo stack of every document without an open undo group.
void trim_undo_stacks(EngineState& engine);

// The "steps" parameter: a non-negative integer (capped at 2^32-1; 0 means 1), else 1.
std::uint32_t history_steps(const base::json::Value& params);
// Apply up to `steps` entries of the active document; {"undone": label} / {"redone": label}.
CommandResult undo_steps(EngineState& engine, std::uint32_t steps);
CommandResult redo_steps(EngineState& engine, std::uint32_t steps);
// The handlers of "edit.undo" and "edit.redo".
CommandResult edit_undo(EngineState& engine, const base::json::Value& params);
CommandResult edit_redo(EngineState& engine, const base::json::Value& params);

// After undo or redo: each sheet keeps the view mode it had in `previous`; a document that was
// not modified stays so.
void keep_sheet_view_modes(Document& document, const model::Workbook& previous);
// The watch list is not undone: the current workbook takes "_qz_watch" from `before`.
void keep_watch_list(const model::Workbook& before, Document& document);

// (sheet index in `restored`, view mode) for the sheets whose view must follow `current`.
std::vector<std::pair<std::size_t, model::SheetViewMode>> sheet_views_to_keep(
    const std::vector<base::Arc<model::Sheet>>& restored,
    const std::vector<base::Arc<model::Sheet>>& current);
// Removes every name that is exactly "_qz_watch", at any scope.
void drop_watch_name(std::vector<model::DefinedName>& names);

}  // namespace tabulorix::engine
