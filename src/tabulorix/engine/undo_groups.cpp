#include "tabulorix/engine/undo_groups.h"

#include <algorithm>

#include "tabulorix/calc/recalc/dependency_graph.h"
#include "tabulorix/engine/engine_state.h"

namespace tabulorix::engine {

std::string strip_trailing_ellipsis(std::string label) {
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026
  while (label.ends_with(kEllipsis)) label.resize(label.size() - kEllipsis.size());
  return label;
}

bool document_has_open_group(const EngineState& engine, std::uint64_t document) {
  return std::any_of(engine.undo_groups.begin(), engine.undo_groups.end(),
                     [&](const UndoGroup& g) { return g.document == document; });
}

std::expected<BegunGroup, CommandError> begin_undo_group(EngineState& engine, std::string label) {
  Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  std::uint64_t token = engine.next_group_token;
  if (engine.next_group_token != UINT64_MAX) ++engine.next_group_token;
  ++engine.groups_begun_and_taken;
  UndoGroup g;
  if (engine.recording) {
    g.recording_seen = true;
    g.recording_id = engine.recording->id;
    g.recording_next = engine.recording->next_record_number;
  }
  g.label = strip_trailing_ellipsis(std::move(label));
  g.selection = d->selection;
  g.redo = d->redo;
  g.workbook = d->workbook;
  g.token = token;
  g.document = d->id;
  g.undo_depth = d->undo.size();
  engine.undo_groups.push_back(std::move(g));
  return BegunGroup{token, d->id};
}

std::expected<UndoGroup, CommandError> take_undo_group(EngineState& engine, std::uint64_t token) {
  auto& list = engine.undo_groups;
  auto it =
      std::find_if(list.begin(), list.end(), [&](const UndoGroup& g) { return g.token == token; });
  if (it == list.end()) return std::unexpected(CommandError::message(kGroupEnded));
  std::vector<UndoGroup> following(std::make_move_iterator(it + 1),
                                   std::make_move_iterator(list.end()));
  UndoGroup group = std::move(*it);
  list.erase(it, list.end());
  ++engine.groups_begun_and_taken;
  keep_other_document_groups(list, std::move(following), group.document);
  return group;
}

std::expected<bool, CommandError> end_undo_group(EngineState& engine, std::uint64_t token) {
  auto taken = take_undo_group(engine, token);
  if (!taken) return std::unexpected(taken.error());
  UndoGroup& g = *taken;
  bool other_open = document_has_open_group(engine, g.document);
  Document* d = find_document(engine, g.document);
  if (!d) return false;
  if (d->undo.size() >= g.undo_depth) d->undo.resize(g.undo_depth);
  bool changed = !ptr_eq(d->workbook, g.workbook);
  if (!other_open) {
    if (changed) {
      push_undo_snapshot(d->undo, g.label, g.workbook, *d->workbook, g.selection);
      d->redo.clear();
      ++d->change_counter;
    }
    engine.coalescing = CoalescingState{d->selection, d->workbook, d->id, d->undo.size(), changed};
  }
  if (engine.nesting_depth == 0) trim_undo_stacks(engine);
  return changed;
}

std::expected<void, CommandError> cancel_undo_group(EngineState& engine, std::uint64_t token) {
  auto taken = take_undo_group(engine, token);
  if (!taken) return std::unexpected(taken.error());
  UndoGroup& g = *taken;
  Document* d = find_document(engine, g.document);
  if (!d) return {};
  if (!ptr_eq(d->workbook, g.workbook)) {
    d->workbook = g.workbook;
    calc::rebuild_dependency_graph(d->calc, *d->workbook);
  }
  d->selection = g.selection;
  if (d->undo.size() >= g.undo_depth) d->undo.resize(g.undo_depth);
  d->redo = std::move(g.redo);
  ++d->change_counter;
  if (engine.recording) {
    std::uint64_t from =
        g.recording_seen && g.recording_id == engine.recording->id ? g.recording_next : 0;
    drop_recorded_actions(*engine.recording, d->id, from);
  }
  if (!document_has_open_group(engine, d->id)) {
    const auto& c = engine.coalescing;
    if (!c || c->document != d->id || c->undo_depth != g.undo_depth ||
        !ptr_eq(c->workbook, d->workbook))
      engine.coalescing = CoalescingState{d->selection, d->workbook, d->id, g.undo_depth, false};
  }
  return {};
}

void keep_other_document_groups(std::vector<UndoGroup>& list, std::vector<UndoGroup> following,
                                std::uint64_t document) {
  for (auto& g : following)
    if (g.document != document) list.push_back(std::move(g));
}

std::vector<GroupRecord> document_group_records(const std::vector<UndoGroup>& groups,
                                                std::uint64_t document) {
  std::vector<GroupRecord> out;
  for (const auto& g : groups)
    if (g.document == document)
      out.push_back(GroupRecord{g.label, g.workbook, g.token, g.selection});
  return out;
}

std::vector<BegunGroup> groups_opened_since(const std::vector<UndoGroup>& groups,
                                            std::uint64_t token) {
  std::vector<BegunGroup> out;
  for (const auto& g : groups)
    if (g.token >= token) out.push_back(BegunGroup{g.token, g.document});
  return out;
}

std::vector<std::string> reversed_labels(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) out.push_back(it->label);
  return out;
}

UndoGroup* find_open_undo_group(std::vector<UndoGroup>& groups, std::uint64_t document,
                                std::uint64_t bound) {
  UndoGroup* best = nullptr;
  for (auto& g : groups)
    if (g.document == document && g.token >= bound && (!best || g.token < best->token)) best = &g;
  return best;
}

}  // namespace tabulorix::engine
