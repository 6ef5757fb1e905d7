// Windows onto documents, the ruler option, the split toggle and the per-sheet view mode.

#include <algorithm>

#include "tabulorix/engine/check.h"
#include "tabulorix/engine/commands/view/view_commands.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/params.h"

namespace tabulorix::engine {

namespace json = base::json;

namespace {

std::expected<WindowReference, std::string> param_window_ref(const json::Value& params) {
  const auto* obj = params.as_object();
  std::optional<std::uint64_t> window, doc;
  for (const char* key : {"window", "doc"}) {
    const json::Value* v = obj ? obj->find(key) : nullptr;
    if (!v || v->is_null()) continue;
    const auto* n = v->as_number();
    if (!n || n->repr != json::Number::Repr::U64)
      return std::unexpected("`" + std::string(key) + "` must be a window or workbook id number");
    (std::string_view(key) == "window" ? window : doc) = n->u;
  }
  if (window) return WindowId{*window};
  if (doc) return DocumentId{*doc};
  return WindowReference{};
}

bool has_window_ref(const json::Value& params) {
  const auto* obj = params.as_object();
  for (const char* key : {"window", "doc"})
    if (const json::Value* v = obj ? obj->find(key) : nullptr; v && !v->is_null()) return true;
  return false;
}

std::expected<std::uint64_t, CommandError> param_window(EngineState& engine, std::string_view id,
                                                        const json::Value& params) {
  auto ref = param_window_ref(params);
  if (!ref) return std::unexpected(CommandError::invalid_params(std::string(id), ref.error()));
  auto window = resolve_window(engine, *ref);
  if (!window)
    return std::unexpected(
        CommandError::invalid_params(std::string(id), format_command_error(window.error())));
  return *window;
}

DocWindow* window_by_id(EngineState& engine, std::uint64_t id) {
  auto it = std::find_if(engine.windows.begin(), engine.windows.end(),
                         [&](const DocWindow& w) { return w.id == id; });
  return it == engine.windows.end() ? nullptr : &*it;
}

void show_and_activate(EngineState& engine, std::uint64_t id) {
  if (DocWindow* w = window_by_id(engine, id)) w->hidden = false;
  activate_window(engine, id, true);
}

CommandResult set_sheet_view_mode(EngineState& engine, const json::Value& params,
                                  model::SheetViewMode mode) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto d = active_document(engine);
  if (!d) return std::unexpected(d.error());
  if (*sheet < (*d)->workbook->sheets.size())
    change_view_state(
        **d, [&](model::Workbook& wb) { model::sheet_make_mut(wb, *sheet).view = mode; }, true);
  static constexpr std::string_view kNames[] = {"normal", "pageLayout", "pageBreakPreview"};
  json::Object o;
  o.set("view", std::string(kNames[std::size_t(mode)]));
  return json::Value(std::move(o));
}

}  // namespace

CommandResult arrange_all_command(EngineState& engine, const json::Value& params) {
  const std::string arrange(param_str(params, "arrange").value_or("tiled"));
  if (arrange != "tiled" && arrange != "horizontal" && arrange != "vertical" &&
      arrange != "cascade")
    return std::unexpected(CommandError::invalid_params(
        "view.arrangeAll",
        "`arrange` must be tiled, horizontal, vertical or cascade, not `" + arrange + "`"));
  const bool active_workbook = param_bool(params, "activeWorkbook").value_or(false);
  std::optional<std::uint64_t> active_document;
  if (engine.active_window)
    if (const DocWindow* w = window_by_id(engine, *engine.active_window))
      active_document = w->document;
  auto ids = windows_to_arrange(engine.windows, active_workbook, active_document);
  if (engine.active_window)
    if (auto it = std::find(ids.begin(), ids.end(), *engine.active_window); it != ids.end())
      std::rotate(ids.begin(), it, it + 1);
  json::Array list;
  for (std::uint64_t id : ids) list.push_back(json::Value::u64(id));
  json::Object o;
  o.set("arrange", arrange);
  o.set("windows", json::Value(std::move(list)));
  return json::Value(std::move(o));
}

CommandResult hide_window_command(EngineState& engine, const json::Value& params) {
  auto id = param_window(engine, "view.hideWindow", params);
  if (!id) return std::unexpected(id.error());
  if (DocWindow* w = window_by_id(engine, *id)) w->hidden = true;
  const bool any_visible = std::any_of(engine.windows.begin(), engine.windows.end(),
                                       [](const DocWindow& w) { return !w.hidden; });
  if (engine.active_window == *id && any_visible)
    if (auto best = preferred_window(engine.windows)) activate_window(engine, *best, true);
  return json::Value();
}

CommandResult unhide_window_command(EngineState& engine, const json::Value& params) {
  if (has_window_ref(params)) {
    auto id = param_window(engine, "view.unhideWindow", params);
    if (!id) return std::unexpected(id.error());
    show_and_activate(engine, *id);
    return json::Value();
  }
  const auto* obj = params.as_object();
  const json::Value* index = obj ? obj->find("index") : nullptr;
  const auto* n = index ? index->as_number() : nullptr;
  if (n && n->repr == json::Number::Repr::U64) {
    const std::uint64_t i = std::min<std::uint64_t>(n->u, UINT32_MAX);
    if (i >= engine.documents.size())
      return std::unexpected(CommandError::invalid_params("view.unhideWindow", "no such window"));
    const std::uint64_t doc = engine.documents[std::size_t(i)]->id;
    std::optional<std::uint64_t> pick;
    for (const DocWindow& w : engine.windows)
      if (w.document == doc && w.hidden) pick = w.id;
    if (!pick) pick = preferred_window(engine.windows, doc);
    if (pick) show_and_activate(engine, *pick);
    return json::Value();
  }
  std::vector<DocWindow> hidden;
  for (const DocWindow& w : engine.windows)
    if (w.hidden) hidden.push_back(w);
  if (auto pick = preferred_window(hidden)) show_and_activate(engine, *pick);
  return json::Value();
}

CommandResult switch_windows_command(EngineState& engine, const json::Value& params) {
  if (has_window_ref(params)) {
    auto id = param_window(engine, "view.switchWindows", params);
    if (!id) return std::unexpected(id.error());
    show_and_activate(engine, *id);
  }
  json::Array out;
  for (const DocWindow& w : engine.windows)
    if (auto entry = window_list_entry(engine, w)) out.push_back(std::move(*entry));
  return json::Value(std::move(out));
}

CommandResult ruler_command(EngineState& engine, const json::Value& params) {
  const bool on = param_bool(params, "on").value_or(engine.rulers_hidden);
  engine.rulers_hidden = !on;
  json::Object o;
  o.set("on", on);
  return json::Value(std::move(o));
}

CommandResult split_command(EngineState& engine, const json::Value&) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const model::Workbook& wb = *d->workbook;
  const std::size_t active = snapshot_active_sheet(wb);
  const bool frozen = active < wb.sheets.size() && checked_at(wb.sheets, active)->freeze;
  return execute_command(engine, frozen ? "view.unfreezePanes" : "view.freezePanes",
                         json::Value(json::Object()));
}

CommandResult view_normal_command(EngineState& engine, const json::Value& params) {
  return set_sheet_view_mode(engine, params, model::SheetViewMode::normal);
}
CommandResult view_page_layout_command(EngineState& engine, const json::Value& params) {
  return set_sheet_view_mode(engine, params, model::SheetViewMode::pageLayout);
}
CommandResult view_page_break_preview_command(EngineState& engine, const json::Value& params) {
  return set_sheet_view_mode(engine, params, model::SheetViewMode::pageBreakPreview);
}

}  // namespace tabulorix::engine
