#include "tabulorix/engine/windows.h"

#include <algorithm>

#include "tabulorix/engine/check.h"
#include "tabulorix/engine/engine_state.h"

namespace tabulorix::engine {

namespace {

DocWindow* find_window(EngineState& engine, std::uint64_t id) {
  for (auto& w : engine.windows)
    if (w.id == id) return &w;
  return nullptr;
}

const DocWindow* find_window(const EngineState& engine, std::uint64_t id) {
  for (const auto& w : engine.windows)
    if (w.id == id) return &w;
  return nullptr;
}

DocWindow* live_window(EngineState& engine, std::uint64_t document) {
  for (auto& w : engine.windows)
    if (w.document == document && !w.view) return &w;
  return nullptr;
}

}  // namespace

ViewState capture_view_state(const Document& document) {
  const model::Workbook& wb = *document.workbook;
  std::size_t active = snapshot_active_sheet(wb);
  ViewState v;
  v.selection = document.selection;
  if (active < wb.sheets.size()) v.sheet_name = checked_at(wb.sheets, active)->name;
  v.sheet_selections = document.sheet_selections;
  v.sheet = active;
  return v;
}

void apply_view_state(Document& document, const ViewState& view) {
  const auto& sheets = document.workbook->sheets;
  std::size_t index = view.sheet;
  if (!(index < sheets.size() && checked_at(sheets, index)->name == view.sheet_name)) {
    auto it = std::find_if(sheets.begin(), sheets.end(),
                           [&](const auto& s) { return s->name == view.sheet_name; });
    if (it != sheets.end()) index = std::size_t(it - sheets.begin());
  }
  std::size_t last = sheets.empty() ? 0 : sheets.size() - 1;
  index = std::min(index, last);
  set_snapshot_active_sheet(document.workbook, std::uint32_t(index));
  document.selection = view.selection;
  document.sheet_selections = view.sheet_selections;
}

std::optional<std::uint64_t> preferred_window(const std::vector<DocWindow>& windows,
                                              std::optional<std::uint64_t> document) {
  const DocWindow* best = nullptr;
  for (const auto& w : windows) {
    if (document && w.document != *document) continue;
    if (!best || std::pair(!w.hidden, w.activation_stamp) >=
                     std::pair(!best->hidden, best->activation_stamp))
      best = &w;
  }
  if (!best) return std::nullopt;
  return best->id;
}

void activate_window(EngineState& engine, std::uint64_t id, bool count) {
  DocWindow* w = find_window(engine, id);
  if (!w) return;
  std::uint64_t doc_id = w->document;
  if (w->view) {
    ViewState v = std::move(*w->view);
    w->view.reset();
    if (Document* d = find_document(engine, doc_id)) {
      for (auto& other : engine.windows)
        if (other.document == doc_id && other.id != id && !other.view) {
          other.view = capture_view_state(*d);
          break;
        }
      apply_view_state(*d, v);
    }
    w = find_window(engine, id);
  }
  if (count) {
    if (engine.activation_counter != UINT64_MAX) ++engine.activation_counter;
    w->activation_stamp = engine.activation_counter;
  }
  engine.active_window = id;
  if (auto i = document_index(engine, doc_id)) engine.active_document = *i;
}

void activate_document(EngineState& engine, std::size_t index) {
  if (index >= engine.documents.size()) return;
  std::uint64_t doc_id = engine.documents[index]->id;
  if (index == engine.active_document && engine.active_window) {
    const DocWindow* w = find_window(engine, *engine.active_window);
    if (w && w->document == doc_id) return;
  }
  if (auto pick = preferred_window(engine.windows, doc_id)) activate_window(engine, *pick, true);
}

std::expected<std::uint64_t, CommandError> open_new_window(EngineState& engine) {
  const DocWindow* active =
      engine.active_window ? find_window(engine, *engine.active_window) : nullptr;
  Document* doc = active_document_or_null(engine);
  if (!active || !doc) return std::unexpected(CommandError::no_workbook());
  std::uint64_t doc_id = active->document;
  if (const Document* shown = find_document(engine, doc_id)) {
    ViewState v = capture_view_state(*shown);
    if (DocWindow* live = live_window(engine, doc_id)) live->view = std::move(v);
  }
  if (engine.next_window_id != UINT64_MAX) ++engine.next_window_id;
  std::uint64_t id = engine.next_window_id;
  engine.windows.push_back(DocWindow{std::nullopt, id, doc_id, 0, false});
  activate_window(engine, id, true);
  return id;
}

void close_window(EngineState& engine, std::uint64_t id) {
  auto it = std::find_if(engine.windows.begin(), engine.windows.end(),
                         [&](const DocWindow& w) { return w.id == id; });
  if (it == engine.windows.end()) return;
  std::uint64_t doc_id = it->document;
  bool was_live = !it->view;
  std::size_t siblings =
      std::size_t(std::count_if(engine.windows.begin(), engine.windows.end(),
                                [&](const DocWindow& w) { return w.document == doc_id; }));
  if (siblings == 1) {
    if (auto i = document_index(engine, doc_id))
      remove_document(engine, *i);
    else
      engine.windows.erase(it);
    return;
  }
  engine.windows.erase(it);
  if (was_live) {
    DocWindow* next = nullptr;
    for (auto& w : engine.windows)
      if (w.document == doc_id && (!next || w.activation_stamp >= next->activation_stamp))
        next = &w;
    if (next && next->view) {
      ViewState v = std::move(*next->view);
      next->view.reset();
      if (Document* d = find_document(engine, doc_id)) apply_view_state(*d, v);
    }
  }
  if (engine.active_window == id) {
    if (auto pick = preferred_window(engine.windows)) activate_window(engine, *pick, true);
  }
}

std::optional<std::string> window_title(const EngineState& engine, std::uint64_t id) {
  const DocWindow* w = find_window(engine, id);
  if (!w) return std::nullopt;
  const Document* d = find_document(engine, w->document);
  if (!d) return std::nullopt;
  std::string name = document_name(*d);
  std::size_t position = 0, total = 0;
  for (const auto& o : engine.windows) {
    if (o.document != w->document) continue;
    ++total;
    if (o.id == id) position = total;
  }
  if (total >= 2) name += ":" + std::to_string(position);
  return name;
}

bool is_window_command(std::string_view id) {
  return id.starts_with("window.") || id == "view.newWindow" || id == "view.hideWindow" ||
         id == "view.unhideWindow" || id == "view.switchWindows";
}

std::expected<std::uint64_t, CommandError> resolve_window(const EngineState& engine,
                                                          WindowReference reference) {
  if (std::holds_alternative<std::monostate>(reference)) {
    if (!engine.active_window) return std::unexpected(CommandError::no_workbook());
    return *engine.active_window;
  }
  if (const auto* w = std::get_if<WindowId>(&reference)) {
    if (find_window(engine, w->id)) return w->id;
    return std::unexpected(CommandError::message("no open window has id " + std::to_string(w->id)));
  }
  std::uint64_t doc = std::get<DocumentId>(reference).id;
  if (auto pick = preferred_window(engine.windows, doc)) return *pick;
  return std::unexpected(CommandError::message("no open workbook has id " + std::to_string(doc)));
}

std::optional<base::json::Value> window_list_entry(const EngineState& engine,
                                                   const DocWindow& window) {
  auto index = document_index(engine, window.document);
  if (!index) return std::nullopt;
  const Document& d = *engine.documents[*index];
  base::json::Object o;
  o.set("active", engine.active_window == window.id);
  o.set("dirty", document_modified(d));
  o.set("doc", base::json::Value::u64(d.id));
  o.set("hidden", window.hidden);
  o.set("index", base::json::Value::u64(*index));
  o.set("title", window_title(engine, window.id).value_or(""));
  o.set("window", base::json::Value::u64(window.id));
  return base::json::Value(std::move(o));
}

std::vector<std::uint64_t> windows_to_arrange(const std::vector<DocWindow>& windows,
                                              bool active_workbook,
                                              std::optional<std::uint64_t> active_document) {
  std::vector<std::uint64_t> out;
  for (const auto& w : windows) {
    if (w.hidden) continue;
    if (active_workbook && (!active_document || w.document != *active_document)) continue;
    out.push_back(w.id);
  }
  return out;
}

}  // namespace tabulorix::engine
