#include "tabulorix/engine/history.h"

#include <algorithm>
#include <limits>

#include "tabulorix/calc/recalc/dependency_graph.h"
#include "tabulorix/calc/recalc/snapshot_graph.h"
#include "tabulorix/engine/check.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/undo_groups.h"

namespace tabulorix::engine {

namespace {

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}

std::uint64_t comment_bytes(const model::Comment& c) {
  std::uint64_t n = sizeof(model::Comment);
  n = sat_add(n, c.author.size() + c.text.size());
  n = sat_add(n, c.replies.capacity() * sizeof(c.replies[0]));
  for (const auto& [author, text] : c.replies) n = sat_add(n, author.size() + text.size());
  n = sat_add(n, c.dates.capacity() * sizeof(std::string));
  for (const auto& d : c.dates) n = sat_add(n, d.size());
  return n;
}

std::uint64_t hyperlink_bytes(const model::Hyperlink& h) {
  std::uint64_t n = sizeof(model::Hyperlink) + h.target.size();
  if (h.tooltip) n = sat_add(n, h.tooltip->size());
  return n;
}

std::uint64_t macro_list_bytes(const std::vector<model::Macro>& macros) {
  std::uint64_t n = 0;
  for (const auto& m : macros) n = sat_add(n, sizeof(model::Macro) + m.name.size());
  return n;
}

// A name list that an edit copied is kept alive by the snapshot alone.
std::uint64_t names_bytes(const std::vector<model::DefinedName>& names) {
  std::uint64_t n = names.capacity() * sizeof(model::DefinedName);
  for (const auto& d : names) {
    n = sat_add(n, d.name.size() + d.formula.size());
    if (d.comment) n = sat_add(n, d.comment->size());
  }
  return n;
}

}  // namespace

std::uint64_t snapshot_unshared_bytes(const model::Workbook& snapshot,
                                      const model::Workbook& current) {
  static const model::CellStore kEmptyStore;
  std::uint64_t n = sizeof(model::Workbook);
  for (std::size_t i = 0; i < snapshot.sheets.size(); ++i) {
    const auto& sheet = checked_at(snapshot.sheets, i);
    bool shared = std::any_of(current.sheets.begin(), current.sheets.end(),
                              [&](const auto& s) { return ptr_eq(s, sheet); });
    if (shared) continue;
    n = sat_add(n, sizeof(model::Sheet));
    const model::CellStore& other =
        i < current.sheets.size() ? checked_at(current.sheets, i)->cells : kEmptyStore;
    n = sat_add(n, model::cell_store_unshared_bytes(sheet->cells, other));
    for (const auto& [cell, comment] : sheet->comments) n = sat_add(n, comment_bytes(comment));
    for (const auto& [cell, link] : sheet->hyperlinks) n = sat_add(n, hyperlink_bytes(link));
  }
  if (!ptr_eq(snapshot.macros, current.macros) && snapshot.macros)
    n = sat_add(n, macro_list_bytes(*snapshot.macros));
  if (!ptr_eq(snapshot.names, current.names)) n = sat_add(n, names_bytes(snapshot.names));
  if (&snapshot.styles.styles() != &current.styles.styles())
    n = sat_add(n, snapshot.styles.size() * sizeof(model::Style));
  return n;
}

void push_undo_snapshot(std::vector<HistoryEntry>& stack, std::string label,
                        base::Arc<model::Workbook> snapshot, const model::Workbook& current,
                        Selection selection) {
  std::uint64_t bytes = snapshot ? snapshot_unshared_bytes(*snapshot, current) : 0;
  stack.push_back(HistoryEntry{std::move(label), std::move(selection), std::move(snapshot), bytes});
}

void push_history_entry(std::vector<HistoryEntry>& stack, std::string label,
                        base::Arc<model::Workbook> snapshot, const model::Workbook& current,
                        Selection selection) {
  push_undo_snapshot(stack, std::move(label), std::move(snapshot), current, std::move(selection));
  trim_history_stack(stack);
}

void trim_history_stack(std::vector<HistoryEntry>& stack) {
  std::uint64_t sum = 0;
  for (const auto& e : stack) sum = sat_add(sum, e.unshared_bytes);
  if (stack.size() == 1) return;
  std::size_t drop = 0;
  while (stack.size() - drop >= 2 &&
         (stack.size() - drop > kMaxHistoryEntries || sum > kMaxHistoryBytes)) {
    sum -= std::min(sum, stack[drop].unshared_bytes);
    ++drop;
  }
  stack.erase(stack.begin(), stack.begin() + std::ptrdiff_t(drop));
}

void trim_undo_stacks(EngineState& engine) {
  for (auto& d : engine.documents)
    if (!document_has_open_group(engine, d->id)) trim_history_stack(d->undo);
}

std::uint32_t history_steps(const base::json::Value& params) {
  const auto* obj = params.as_object();
  if (!obj) return 1;
  const auto* v = obj->find("steps");
  const auto* n = v ? v->as_number() : nullptr;
  if (!n || n->repr != base::json::Number::Repr::U64) return 1;
  std::uint64_t s = std::min<std::uint64_t>(n->u, UINT32_MAX);
  return s == 0 ? 1 : std::uint32_t(s);
}

std::vector<std::pair<std::size_t, model::SheetViewMode>> sheet_views_to_keep(
    const std::vector<base::Arc<model::Sheet>>& restored,
    const std::vector<base::Arc<model::Sheet>>& current) {
  std::vector<std::pair<std::size_t, model::SheetViewMode>> out;
  for (std::size_t i = 0; i < restored.size(); ++i) {
    const model::Sheet& s = *restored[i];
    auto same = std::find_if(current.begin(), current.end(),
                             [&](const auto& c) { return c->name == s.name; });
    if (same != current.end()) {
      if ((*same)->view != s.view) out.emplace_back(i, (*same)->view);
      continue;
    }
    if (restored.size() != current.size()) continue;
    const model::Sheet& c = *current[i];
    bool renamed = std::none_of(restored.begin(), restored.end(),
                                [&](const auto& r) { return r->name == c.name; });
    if (renamed && c.view != s.view) out.emplace_back(i, c.view);
  }
  return out;
}

void drop_watch_name(std::vector<model::DefinedName>& names) {
  std::erase_if(names, [](const model::DefinedName& n) { return n.name == "_qz_watch"; });
}

void keep_sheet_view_modes(Document& document, const model::Workbook& previous) {
  auto keep = sheet_views_to_keep(document.workbook->sheets, previous.sheets);
  if (keep.empty()) return;
  bool unmodified = ptr_eq(document.workbook, document.saved);
  model::Workbook copy = *document.workbook;
  for (const auto& [index, mode] : keep) model::sheet_make_mut(copy, index).view = mode;
  document.workbook = base::Arc<model::Workbook>::make(std::move(copy));
  if (unmodified) document.saved = document.workbook;
}

void keep_watch_list(const model::Workbook& before, Document& document) {
  if (ptr_eq(before.names, document.workbook->names)) return;
  auto watch_names = [](const model::Workbook& wb) {
    std::vector<model::DefinedName> out;
    for (const auto& n : wb.names)
      if (n.name == "_qz_watch") out.push_back(n);
    return out;
  };
  auto wanted = watch_names(before);
  if (wanted == watch_names(*document.workbook)) return;
  model::Workbook copy = *document.workbook;
  auto& names = copy.names.make_mut();
  drop_watch_name(names);
  for (auto& n : wanted) names.push_back(std::move(n));
  document.workbook = base::Arc<model::Workbook>::make(std::move(copy));
}

namespace {

CommandResult walk_history(EngineState& engine, std::uint32_t steps, bool undo) {
  auto doc = active_document(engine);
  if (!doc) return std::unexpected(doc.error());
  Document& d = **doc;
  base::Arc<model::Workbook> w0 = d.workbook;
  auto& source = undo ? d.undo : d.redo;
  auto& target = undo ? d.redo : d.undo;
  std::string label;
  for (std::uint32_t i = 0; i < steps && !source.empty(); ++i) {
    HistoryEntry e = std::move(source.back());
    source.pop_back();
    base::Arc<model::Workbook> previous = d.workbook;
    Selection before = d.selection;
    d.workbook = e.workbook;
    d.selection = e.selection;
    keep_sheet_view_modes(d, *previous);
    push_history_entry(target, e.label, previous, *d.workbook,
                       undo ? e.selection : std::move(before));
    label = std::move(e.label);
  }
  keep_watch_list(*w0, d);
  // The graph follows the cells that differ; a structural difference needs the whole rebuild.
  if (!calc::follow_snapshot(d.calc, *w0, *d.workbook))
    calc::rebuild_dependency_graph(d.calc, *d.workbook);
  ++d.change_counter;
  base::json::Object o;
  o.set(undo ? "undone" : "redone", std::move(label));
  return base::json::Value(std::move(o));
}

}  // namespace

CommandResult undo_steps(EngineState& engine, std::uint32_t steps) {
  return walk_history(engine, steps, true);
}

CommandResult redo_steps(EngineState& engine, std::uint32_t steps) {
  return walk_history(engine, steps, false);
}

CommandResult edit_undo(EngineState& engine, const base::json::Value& params) {
  return undo_steps(engine, history_steps(params));
}

CommandResult edit_redo(EngineState& engine, const base::json::Value& params) {
  return redo_steps(engine, history_steps(params));
}

}  // namespace tabulorix::engine
