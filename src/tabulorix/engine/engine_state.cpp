#include "tabulorix/engine/engine_state.h"

#include <algorithm>

namespace tabulorix::engine {

AppOptions default_app_options() { return AppOptions{}; }

EngineState new_engine_state() {
  EngineState e;
  e.options = default_app_options();
  return e;
}

bool debug_session_has_document(const MacroDebugSession& session, std::uint64_t document) {
  return std::find(session.documents.begin(), session.documents.end(), document) !=
         session.documents.end();
}

void end_stale_debug_session(EngineState& engine) {
  if (!engine.debug_session || !engine.debug_session->paused) return;
  const auto& group = engine.debug_session->group;
  bool open = group && std::any_of(engine.undo_groups.begin(), engine.undo_groups.end(),
                                   [&](const UndoGroup& g) { return g.token == *group; });
  if (!open) engine.debug_session.reset();
}

Document* active_document_or_null(EngineState& engine) {
  if (engine.active_document >= engine.documents.size()) return nullptr;
  return engine.documents[engine.active_document].get();
}

const Document* active_document_or_null(const EngineState& engine) {
  if (engine.active_document >= engine.documents.size()) return nullptr;
  return engine.documents[engine.active_document].get();
}

std::expected<Document*, CommandError> active_document(EngineState& engine) {
  if (Document* d = active_document_or_null(engine)) return d;
  return std::unexpected(CommandError::no_workbook());
}

Document* find_document(EngineState& engine, std::uint64_t id) {
  for (auto& d : engine.documents)
    if (d->id == id) return d.get();
  return nullptr;
}

const Document* find_document(const EngineState& engine, std::uint64_t id) {
  for (const auto& d : engine.documents)
    if (d->id == id) return d.get();
  return nullptr;
}

std::optional<std::size_t> document_index(const EngineState& engine, std::uint64_t id) {
  for (std::size_t i = 0; i < engine.documents.size(); ++i)
    if (engine.documents[i]->id == id) return i;
  return std::nullopt;
}

}  // namespace tabulorix::engine
