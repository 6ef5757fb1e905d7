#pragma once
// Undo groups turn the many commands of a macro, script or control action into one undo step:
// ending a group replaces its entries by one, cancelling puts the document back as it was at the
// start (workbook, selection, both stacks, the actions recorded meanwhile).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "tabulorix/engine/command_types.h"
#include "tabulorix/engine/history.h"

namespace tabulorix::engine {

struct UndoGroup {
  bool recording_seen = false;
  std::uint64_t recording_id = 0;
  std::uint64_t recording_next = 0;
  std::string label;
  Selection selection;
  std::vector<HistoryEntry> redo;
  base::Arc<model::Workbook> workbook;
  std::uint64_t token = 0;
  std::uint64_t document = 0;
  std::size_t undo_depth = 0;
};

// The last undo checkpoint: written when a group ends or is cancelled, cleared by the executor
// when the outermost command finishes.
struct CoalescingState {
  Selection selection;
  base::Arc<model::Workbook> workbook;
  std::uint64_t document = 0;
  std::size_t undo_depth = 0;
  bool changed = false;
};

inline const char* const kGroupEnded = "That undo group has already ended.";

struct BegunGroup {
  std::uint64_t token = 0;
  std::uint64_t document = 0;
};
std::expected<BegunGroup, CommandError> begin_undo_group(EngineState& engine, std::string label);
std::expected<UndoGroup, CommandError> take_undo_group(EngineState& engine, std::uint64_t token);
// Whether the group changed the workbook.
std::expected<bool, CommandError> end_undo_group(EngineState& engine, std::uint64_t token);
std::expected<void, CommandError> cancel_undo_group(EngineState& engine, std::uint64_t token);

bool document_has_open_group(const EngineState& engine, std::uint64_t document);

// ---- List routines ----

// Appends the groups of `following` whose document differs from `document`.
void keep_other_document_groups(std::vector<UndoGroup>& list, std::vector<UndoGroup> following,
                                std::uint64_t document);
struct GroupRecord {
  std::string label;
  base::Arc<model::Workbook> workbook;
  std::uint64_t token = 0;
  Selection selection;
};
std::vector<GroupRecord> document_group_records(const std::vector<UndoGroup>& groups,
                                                std::uint64_t document);
std::vector<BegunGroup> groups_opened_since(const std::vector<UndoGroup>& groups,
                                            std::uint64_t token);
std::vector<std::string> reversed_labels(const std::vector<HistoryEntry>& entries);
// The group of the document with the smallest token not below `bound` (first on ties).
UndoGroup* find_open_undo_group(std::vector<UndoGroup>& groups, std::uint64_t document,
                                std::uint64_t bound);

// Every trailing "…" removed.
std::string strip_trailing_ellipsis(std::string label);

}  // namespace tabulorix::engine
