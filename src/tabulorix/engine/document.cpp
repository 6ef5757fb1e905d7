#include "tabulorix/engine/document.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "base/utf8.h"
#include "tabulorix/calc/recalc/recalc.h"
#include "tabulorix/engine/check.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/hidden_data.h"
#include "tabulorix/model/equation_cache.h"

namespace tabulorix::engine {

namespace {

std::atomic<std::uint64_t> g_next_document_id{1};

constexpr std::uint32_t kMaxNewWorkbookSheets = 255;

}  // namespace

Selection single_cell_selection(core::CellRef cell) {
  return Selection{{core::RangeRef{cell, cell}}, cell, cell};
}

Selection default_selection() { return single_cell_selection({0, 0}); }

bool document_modified(const Document& document) {
  return !ptr_eq(document.workbook, document.saved);
}

std::string document_name(const Document& document) {
  if (document.path) {
    std::filesystem::path p(*document.path);
    if (p.has_filename()) return base::utf8_lossy(p.filename().string());
  }
  return document.untitled_name;
}

std::uint32_t snapshot_active_sheet(const model::Workbook& workbook) {
  return std::atomic_ref<const std::uint32_t>(workbook.active_sheet)
      .load(std::memory_order_relaxed);
}

void set_snapshot_active_sheet(const base::Arc<model::Workbook>& workbook, std::uint32_t index) {
  if (!workbook) return;
  // The one in-place write into a published snapshot; see the header.
  auto& field = const_cast<std::uint32_t&>(workbook->active_sheet);
  std::atomic_ref<std::uint32_t>(field).store(index, std::memory_order_relaxed);
}

Document make_document(model::Workbook workbook, std::optional<std::string> path,
                       std::string untitled_name, bool from_file) {
  calc::RecalcState state;
  calc::recalc_all(state, workbook);
  return init_document(std::move(workbook), std::move(state), std::move(path),
                       std::move(untitled_name), from_file);
}

Document init_document(model::Workbook workbook, calc::RecalcState state,
                       std::optional<std::string> path, std::string untitled_name, bool from_file) {
  model::refresh_equation_layouts(workbook);
  Document d;
  base::json::Value scripts = read_named_json(workbook, "_qz_scripts");
  const auto* obj = scripts.as_object();
  d.scripts_trusted = !(obj && !obj->empty());
  // A damaged file may name a sheet past the last; every command reads the active sheet.
  if (!workbook.sheets.empty() && workbook.active_sheet >= workbook.sheets.size())
    workbook.active_sheet = std::uint32_t(workbook.sheets.size() - 1);
  core::CellRef active{0, 0};
  if (workbook.active_sheet < workbook.sheets.size())
    active = checked_at(workbook.sheets, workbook.active_sheet)->view_active;
  d.workbook = base::Arc<model::Workbook>::make(std::move(workbook));
  d.saved = d.workbook;
  d.calc = std::move(state);
  d.selection = single_cell_selection(active);
  d.id = g_next_document_id.fetch_add(1, std::memory_order_relaxed);
  d.change_counter = 1;
  d.untitled_name = std::move(untitled_name);
  d.path = std::move(path);
  d.from_file = from_file;
  return d;
}

std::size_t add_document(EngineState& engine, Document document) {
  std::uint64_t doc_id = document.id;
  engine.documents.push_back(std::make_unique<Document>(std::move(document)));
  if (engine.next_window_id != UINT64_MAX) ++engine.next_window_id;
  engine.windows.push_back(DocWindow{std::nullopt, engine.next_window_id, doc_id, 0, false});
  activate_window(engine, engine.next_window_id, true);
  return engine.documents.size() - 1;
}

std::size_t new_document(EngineState& engine) {
  std::uint64_t n = 1;
  for (;;) {
    std::string candidate = "Book" + std::to_string(n);
    bool used = std::any_of(engine.documents.begin(), engine.documents.end(), [&](const auto& d) {
      return !d->path && d->untitled_name == candidate;
    });
    if (!used) break;
    ++n;
  }
  model::Workbook wb = model::new_workbook();
  wb.props.author = engine.options.user_name;
  std::uint32_t k = std::min(engine.options.sheets_in_new_workbook, kMaxNewWorkbookSheets);
  while (wb.sheets.size() < k) {
    std::string name = model::next_sheet_name(wb.sheets);
    wb.sheets.push_back(base::Arc<model::Sheet>::make(model::new_sheet(name)));
  }
  Document d = make_document(std::move(wb), std::nullopt, "Book" + std::to_string(n), false);
  return add_document(engine, std::move(d));
}

void remove_document(EngineState& engine, std::size_t index) {
  if (index >= engine.documents.size()) return;
  std::uint64_t id = engine.documents[index]->id;
  engine.documents.erase(engine.documents.begin() + std::ptrdiff_t(index));
  std::erase_if(engine.undo_groups, [&](const UndoGroup& g) { return g.document == id; });
  if (engine.debug_session && engine.debug_session->document == id) engine.debug_session.reset();
  std::erase_if(engine.windows, [&](const DocWindow& w) { return w.document == id; });
  if (!engine.active_window) return;
  auto it = std::find_if(engine.windows.begin(), engine.windows.end(),
                         [&](const DocWindow& w) { return w.id == *engine.active_window; });
  if (it != engine.windows.end()) {
    if (auto i = document_index(engine, it->document)) engine.active_document = *i;
  } else if (auto pick = preferred_window(engine.windows)) {
    activate_window(engine, *pick, true);
  } else {
    engine.active_window.reset();
    engine.active_document = 0;
  }
}

void set_active_sheet(Document& document, std::size_t index) {
  const model::Workbook& wb = *document.workbook;
  std::size_t count = wb.sheets.size();
  std::size_t old = snapshot_active_sheet(wb);
  if (index >= count || index == old) return;
  if (document.sheet_selections.size() < count)
    document.sheet_selections.resize(count, default_selection());
  if (old < document.sheet_selections.size()) document.sheet_selections[old] = document.selection;
  set_snapshot_active_sheet(document.workbook, std::uint32_t(index));
  document.selection = index < document.sheet_selections.size() ? document.sheet_selections[index]
                                                                : default_selection();
}

void store_view_positions(Document& document, const std::vector<ViewPosition>& positions) {
  const model::Workbook& wb = *document.workbook;
  std::size_t active = snapshot_active_sheet(wb);
  bool differs = false;
  for (const auto& p : positions)
    if (p.sheet < wb.sheets.size() && checked_at(wb.sheets, p.sheet)->view_top_left != p.top_left)
      differs = true;
  if (active < wb.sheets.size() &&
      checked_at(wb.sheets, active)->view_active != document.selection.active)
    differs = true;
  if (!differs) return;
  bool was_modified = document_modified(document);
  model::Workbook copy = *document.workbook;
  for (const auto& p : positions)
    if (p.sheet < copy.sheets.size() &&
        checked_at(copy.sheets, p.sheet)->view_top_left != p.top_left)
      model::sheet_make_mut(copy, p.sheet).view_top_left = p.top_left;
  if (active < copy.sheets.size() &&
      checked_at(copy.sheets, active)->view_active != document.selection.active)
    model::sheet_make_mut(copy, active).view_active = document.selection.active;
  document.workbook = base::Arc<model::Workbook>::make(std::move(copy));
  if (!was_modified) document.saved = document.workbook;
}

}  // namespace tabulorix::engine
