#include "tabulorix/engine/executor.h"

#include "tabulorix/engine/catalogue.h"
#include "tabulorix/interface/frame/file_bridge.h"
#include "tabulorix/interface/frame/routing.h"

namespace tabulorix::interface {

namespace json = base::json;

namespace {

bool finishes_edits_first(std::string_view id, const json::Value& args) {
  if (id.starts_with("window.") || id.starts_with("file.")) return true;
  if (id == "view.newWindow" || id == "view.hideWindow" || id == "view.unhideWindow") return true;
  if (id == "view.switchWindows") {
    const json::Object* o = args.as_object();
    for (std::string_view key : {"window", "doc"}) {
      const json::Value* v = o ? o->find(key) : nullptr;
      if (v && !v->is_null()) return true;
    }
  }
  return false;
}

CommandOutcome run_engine(UiApp& app, std::string_view id, json::Value args) {
  // The file commands run through the readers and writers until the engine carries them.
  if (!engine::find_command(id))
    if (auto bridged = run_file_bridge(app.engine, id, args)) return std::move(*bridged);
  return engine::execute_command_text(app.engine, id, std::move(args));
}

}  // namespace

// The engine's executor with the file commands it does not carry yet; no interface steps.
CommandOutcome engine_execute(UiApp& app, std::string_view id, json::Value args) {
  return run_engine(app, id, std::move(args));
}

CommandOutcome ui_execute_command(UiApp& app, std::string_view id, json::Value args) {
  if (finishes_edits_first(id, args) && !commit_pending_edit(app))
    return std::unexpected(app.message_box
                               ? app.message_box->text
                               : std::string("The cell being edited can't be entered."));
  if (id == "file.save" || id == "file.saveAs" || id == "file.saveBytes")
    store_scroll_positions(app);
  if (auto handled = run_interface_command(app, id, args)) return std::move(*handled);

  const std::optional<std::uint64_t> window_before = app.engine.active_window;
  std::optional<json::Value> observed_args;
  if (app.command_observer) observed_args = args;
  CommandOutcome result = run_engine(app, id, std::move(args));
  if (app.command_observer)
    app.command_observer(id, *observed_args, result ? &*result : nullptr,
                         result ? nullptr : &result.error());

  if (id.size() >= 5 && id.starts_with("file.") && app.engine.active_window != window_before)
    app.backstage.reset();
  sync_after_command(app);
  if (result && id == "insert.chart") {
    const json::Object* o = result->as_object();
    const json::Value* chart = o ? o->find("chart") : nullptr;
    const json::Number* n = chart ? chart->as_number() : nullptr;
    if (n) {
      const double v = n->as_f64();
      if (v >= 0 && v < 4294967296.0 && v == static_cast<double>(static_cast<std::uint64_t>(v)))
        app.selected_object = std::pair{static_cast<std::uint32_t>(v), std::uint8_t{0}};
    }
  }
  if (result && id == "file.exportPdf") deliver_export_bytes(app, *result);
  if (result && id == "data.circleInvalid") {
    const json::Object* o = result->as_object();
    const json::Value* t = o ? o->find("truncated") : nullptr;
    if (t && t->as_bool() && *t->as_bool()) {
      constexpr std::string_view kText =
          "The scan stopped after 100,000 cell visits; some validated cells were not checked for "
          "invalid data.";
      if (!app.notice_bar)
        app.notice_bar = NoticeBar{std::string(kText), std::nullopt, true};
      else {
        app.notice_bar->text += ' ';
        app.notice_bar->text += kText;
        app.notice_bar->emphasis = true;
      }
    }
  }
  return result;
}

}  // namespace tabulorix::interface
