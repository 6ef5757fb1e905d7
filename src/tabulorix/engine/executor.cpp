#include "tabulorix/engine/executor.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>

#include "tabulorix/calc/recalc/dependency_graph.h"
#include "tabulorix/engine/check.h"
#include "tabulorix/engine/edit_walks.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/history.h"
#include "tabulorix/engine/recording.h"
#include "tabulorix/engine/undo_groups.h"

namespace tabulorix::engine {

namespace {

constexpr std::array<std::string_view, 21> kPausedDebuggerCommands = {
    "edit.goTo",
    "edit.find",
    "edit.copy",
    "view.zoom",
    "sheet.next",
    "file.close",
    "macro.debug",
    "view.zoom100",
    "selection.set",
    "selection.row",
    "selection.move",
    "selection.next",
    "edit.selectAll",
    "sheet.activate",
    "sheet.previous",
    "window.activate",
    "selection.column",
    "edit.goToSpecial",
    "automate.stopAction",
    "view.zoomToSelection",
    "selection.currentRegion",
};

// Used when a fault carries no text of its own.
constexpr const char* kFaultPlaceholder = "fault";

struct Captured {
  bool has_document = false;
  std::uint64_t document = 0;
  base::Arc<model::Workbook> workbook;
  Selection selection;
  bool had_group = false;
  std::size_t undo_len = 0;
  bool stacks_copied = false;
  std::vector<HistoryEntry> undo;
  std::vector<HistoryEntry> redo;
  std::vector<GroupRecord> groups;
  std::uint64_t next_token = 0;
  std::uint64_t groups_count = 0;
  std::uint32_t dry_run_depth = 0;
  std::size_t effects_len = 0;
  std::optional<std::size_t> change_log_len;
  std::optional<std::size_t> journal_len;
  std::optional<ActionRecord> recording_context;
};

// Restores the depth and the running-command stack however the handler leaves.
class DepthGuard {
 public:
  DepthGuard(EngineState& engine, const Captured& cap)
      : engine_(engine), running_len_(engine.running_commands.size()) {
    if (cap.has_document)
      engine.running_commands.push_back(RunningCommand{cap.document, cap.undo_len});
    if (engine.nesting_depth != UINT32_MAX) ++engine.nesting_depth;
  }
  ~DepthGuard() {
    if (engine_.nesting_depth != 0) --engine_.nesting_depth;
    if (engine_.running_commands.size() > running_len_)
      engine_.running_commands.resize(running_len_);
  }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  EngineState& engine_;
  std::size_t running_len_;
};

Captured capture(EngineState& engine, bool read_only) {
  Captured cap;
  cap.next_token = engine.next_group_token;
  cap.groups_count = engine.groups_begun_and_taken;
  cap.dry_run_depth = engine.dry_run_depth;
  cap.effects_len = engine.pending_effects.size();
  Document* d = active_document_or_null(engine);
  if (d) {
    cap.has_document = true;
    cap.document = d->id;
    cap.workbook = d->workbook;
    cap.selection = d->selection;
    cap.had_group = document_has_open_group(engine, d->id);
    cap.undo_len = d->undo.size();
    if (!read_only) {
      cap.stacks_copied = true;
      cap.undo = d->undo;
      cap.redo = d->redo;
    }
    cap.groups = document_group_records(engine.undo_groups, d->id);
    if (d->change_log) cap.change_log_len = d->change_log->size();
    if (d->edit_journal) cap.journal_len = d->edit_journal->size();
  }
  if (engine.nesting_depth == 0 && engine.recording) {
    ActionRecord r;
    if (d) {
      r.doc = d->id;
      r.sheet = snapshot_active_sheet(*d->workbook);
      if (r.sheet < d->workbook->sheets.size())
        r.sheet_name = checked_at(d->workbook->sheets, r.sheet)->name;
      r.selection = d->selection;
    } else {
      r.selection = default_selection();
    }
    cap.recording_context = std::move(r);
  }
  return cap;
}

void recover_from_fault(EngineState& engine, Captured& cap) {
  std::erase_if(engine.undo_groups, [&](const UndoGroup& g) { return g.token >= cap.next_token; });
  if (cap.has_document) {
    if (Document* d = find_document(engine, cap.document)) {
      d->workbook = cap.workbook;
      d->selection = cap.selection;
      // The commits the faulted handler made are gone, and so are their traces.
      if (d->change_log && cap.change_log_len && d->change_log->size() > *cap.change_log_len)
        d->change_log->resize(*cap.change_log_len);
      if (d->edit_journal && cap.journal_len && d->edit_journal->size() > *cap.journal_len)
        d->edit_journal->resize(*cap.journal_len);
      if (cap.stacks_copied) {
        d->undo = std::move(cap.undo);
        d->redo = std::move(cap.redo);
      }
      if (!document_has_open_group(engine, d->id) && !cap.groups.empty()) {
        const GroupRecord& first = *std::min_element(
            cap.groups.begin(), cap.groups.end(),
            [](const GroupRecord& a, const GroupRecord& b) { return a.token < b.token; });
        if (!ptr_eq(d->workbook, first.workbook)) {
          push_history_entry(d->undo, first.label, first.workbook, *d->workbook, first.selection);
          d->redo.clear();
        }
      }
      calc::rebuild_dependency_graph(d->calc, *d->workbook);
    }
  }
  if (engine.dry_run_depth != cap.dry_run_depth) {
    engine.dry_run_depth = cap.dry_run_depth;
    for (auto& d : engine.documents) d->change_log.reset();
  }
  if (engine.nesting_depth == 0) {
    if (engine.debug_session && !engine.debug_session->paused) {
      if (auto token = engine.debug_session->group) (void)cancel_undo_group(engine, *token);
      engine.debug_session.reset();
    }
    trim_undo_stacks(engine);
    engine.coalescing.reset();
  }
}

void recording_and_log_steps(EngineState& engine, const CommandInfo& info,
                             const base::json::Value& params, const base::json::Value& result,
                             const Captured& cap) {
  base::json::Value recorded = recorded_params(params);
  if (cap.recording_context && engine.recording) {
    const Document* d = cap.has_document ? find_document(engine, cap.document) : nullptr;
    bool changed = d && !ptr_eq(d->workbook, cap.workbook);
    bool opened_interface = false;
    for (std::size_t i = cap.effects_len; i < engine.pending_effects.size(); ++i)
      if (engine.pending_effects[i].kind == PendingEffect::Kind::InterfaceAction)
        opened_interface = true;
    bool qualifies = (changed || !opened_interface) && info.id != "automate.stopAction" &&
                     info.id != "macro.debug";
    if (qualifies) {
      ActionRecord record = *cap.recording_context;
      record.id = std::string(info.id);
      record.params = recorded;
      complete_toggle_params(info.id, record.params, result);
      bool stored = record_action_history(*engine.recording, std::move(record));
      std::optional<RunLog> log = std::move(engine.pending_run_log);
      engine.pending_run_log.reset();
      if (stored && log && (info.id == "macro.run" || info.id == "automate.runScript"))
        attach_run_log(*engine.recording, std::move(*log));
    }
  }
  if (engine.dry_run_depth == 0) {
    append_command_log(engine.command_log, std::string(info.id), std::move(recorded));
    note_used_functions(engine.recent_functions, info.id, params);
  }
}

void decide_undo_entry(EngineState& engine, const CommandInfo& info, const Captured& cap) {
  Document* d = find_document(engine, cap.document);
  if (!d || ptr_eq(d->workbook, cap.workbook)) return;
  std::string label = strip_trailing_ellipsis(std::string(info.label));
  auto push = [&](std::string entry_label, base::Arc<model::Workbook> snapshot, Selection sel) {
    push_undo_snapshot(d->undo, std::move(entry_label), std::move(snapshot), *d->workbook,
                       std::move(sel));
    d->redo.clear();
  };
  if (document_has_open_group(engine, d->id)) {
    if (!cap.had_group) {
      if (UndoGroup* g = find_open_undo_group(engine.undo_groups, d->id, cap.next_token)) {
        g->undo_depth = cap.undo_len;
        g->workbook = cap.workbook;
        g->selection = cap.selection;
      }
    }
  } else if (engine.groups_begun_and_taken == cap.groups_count) {
    // A command that ran others made their entries too; the user did one thing: one entry.
    if (d->undo.size() > cap.undo_len) d->undo.resize(cap.undo_len);
    push(label, cap.workbook, cap.selection);
  } else if (cap.had_group) {
    const auto& c = engine.coalescing;
    if (c && c->document == d->id &&
        !(d->undo.size() <= c->undo_depth && ptr_eq(d->workbook, c->workbook))) {
      if (d->undo.size() > c->undo_depth) d->undo.resize(c->undo_depth);
      push(label, c->workbook, c->selection);
    }
  } else {
    const auto& c = engine.coalescing;
    if (d->undo.size() == cap.undo_len + 1 && ptr_eq(d->undo.back().workbook, cap.workbook) && c &&
        c->document == d->id && c->changed && ptr_eq(c->workbook, d->workbook))
      label = d->undo.back().label;
    if (d->undo.size() > cap.undo_len) d->undo.resize(cap.undo_len);
    push(label, cap.workbook, cap.selection);
  }
  ++d->change_counter;
}

}  // namespace

void trim_above_protected_mark(EngineState& engine, std::uint64_t document) {
  Document* d = find_document(engine, document);
  if (!d) return;
  const std::size_t mark =
      protected_undo_depth(engine, document,
                           engine.coalescing && engine.coalescing->document == document
                               ? std::optional<std::size_t>(engine.coalescing->undo_depth)
                               : std::nullopt);
  auto& undo = d->undo;
  if (undo.size() <= mark) return;
  std::uint64_t bytes = 0;
  for (std::size_t i = mark; i < undo.size(); ++i) {
    std::uint64_t r;
    bytes = __builtin_add_overflow(bytes, undo[i].unshared_bytes, &r) ? UINT64_MAX : r;
  }
  std::size_t drop = 0;
  while (undo.size() - mark - drop > 1 &&
         (undo.size() - mark - drop > kMaxHistoryEntries || bytes > kMaxHistoryBytes)) {
    bytes -= std::min(bytes, undo[mark + drop].unshared_bytes);
    ++drop;
  }
  undo.erase(undo.begin() + std::ptrdiff_t(mark), undo.begin() + std::ptrdiff_t(mark + drop));
}

std::optional<std::string> enabled_reason(const EngineState& engine, EnabledPredicate predicate) {
  if (predicate == EnabledPredicate::always_enabled) return std::nullopt;
  const Document* d = active_document_or_null(engine);
  if (!d) return std::string("no workbook open");
  switch (predicate) {
    case EnabledPredicate::needs_workbook:
    case EnabledPredicate::always_enabled:
      return std::nullopt;
    case EnabledPredicate::needs_clipboard:
      if (!engine.clipboard) return std::string("the clipboard is empty");
      return std::nullopt;
    case EnabledPredicate::can_undo:
    case EnabledPredicate::can_redo:
      if (document_has_open_group(engine, d->id))
        return std::string("finish or stop the running action first (automate.stopAction)");
      if (predicate == EnabledPredicate::can_undo && d->undo.empty())
        return std::string("nothing to undo");
      if (predicate == EnabledPredicate::can_redo && d->redo.empty())
        return std::string("nothing to redo");
      return std::nullopt;
    case EnabledPredicate::comment_navigation: {
      const auto& sheets = d->workbook->sheets;
      bool any = std::any_of(sheets.begin(), sheets.end(),
                             [](const auto& s) { return !s->comments.empty(); });
      if (!any) return std::string("the workbook has no comments");
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool runs_while_debugger_paused(std::string_view id) {
  return std::find(kPausedDebuggerCommands.begin(), kPausedDebuggerCommands.end(), id) !=
         kPausedDebuggerCommands.end();
}

CommandResult execute_with(std::span<const CommandInfo> catalogue, EngineState& engine,
                           std::string_view id, base::json::Value params) {
  const CommandInfo* info = find_command(catalogue, id);
  if (!info) return std::unexpected(CommandError::unknown_command(std::string(id)));
  if (auto reason = enabled_reason(engine, info->enabled))
    return std::unexpected(CommandError::not_available(std::string(id), std::move(*reason)));
  if (id != "macro.debug") end_stale_debug_session(engine);
  bool read_only = !info->recordable && !info->undoable;
  if (engine.debug_session && engine.debug_session->paused) {
    const Document* active = active_document_or_null(engine);
    if (active && debug_session_has_document(*engine.debug_session, active->id)) {
      bool allowed = read_only ? id != "macro.check" : runs_while_debugger_paused(id);
      if (!allowed)
        return std::unexpected(
            CommandError::not_available(std::string(id), "Finish or stop the macro first"));
    }
  }
  if (engine.nesting_depth >= kMaxCommandDepth)
    return std::unexpected(CommandError::not_available(
        std::string(id), "commands run each other too deeply (256 levels at most)"));
  if (!info->handler)
    return std::unexpected(CommandError::not_available(std::string(id), "it is not built yet"));
  if (params.is_null()) params = base::json::Value(base::json::Object());

  Captured cap = capture(engine, read_only);
  CommandResult result;
  std::optional<std::string> fault;
  {
    DepthGuard guard(engine, cap);
    try {
      result = info->handler(engine, params);
    } catch (const std::exception& e) {
      fault = *e.what() ? std::string(e.what()) : std::string(kFaultPlaceholder);
    } catch (...) {
      fault = std::string(kFaultPlaceholder);
    }
  }
  if (fault) {
    recover_from_fault(engine, cap);
    return std::unexpected(CommandError::internal(std::string(id), std::move(*fault)));
  }
  if (!result) {
    if (result.error().kind == CommandErrorKind::InvalidParams && result.error().id.empty())
      result.error().id = std::string(id);
    for (const auto& g : groups_opened_since(engine.undo_groups, cap.next_token))
      (void)cancel_undo_group(engine, g.token);
  } else if (info->recordable) {
    recording_and_log_steps(engine, *info, params, *result, cap);
  }
  if (info->undoable && cap.has_document) decide_undo_entry(engine, *info, cap);
  if (engine.nesting_depth == 0) {
    trim_undo_stacks(engine);
    engine.coalescing.reset();
  } else if (cap.has_document) {
    trim_above_protected_mark(engine, cap.document);
  }
  return result;
}

CommandResult execute_command(EngineState& engine, std::string_view id, base::json::Value params) {
  return execute_with(command_catalogue(), engine, id, std::move(params));
}

std::expected<base::json::Value, std::string> execute_command_text_with(
    std::span<const CommandInfo> catalogue, EngineState& engine, std::string_view id,
    base::json::Value params) {
  auto r = execute_with(catalogue, engine, id, std::move(params));
  if (!r) return std::unexpected(format_command_error(r.error()));
  return std::move(*r);
}

std::expected<base::json::Value, std::string> execute_command_text(EngineState& engine,
                                                                   std::string_view id,
                                                                   base::json::Value params) {
  return execute_command_text_with(command_catalogue(), engine, id, std::move(params));
}

}  // namespace tabulorix::engine
