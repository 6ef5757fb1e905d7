#include <fmt/format.h>

#include "tabulorix/engine/document.h"
#include "tabulorix/engine/windows.h"
#include "tabulorix/interface/frame/routing.h"
#include "tabulorix/interface/i18n/templates.h"

namespace tabulorix::interface {

namespace json = base::json;

namespace {

constexpr std::string_view kPasswordText = "is password-protected. Enter its password to open it.";

bool contains_ci(std::string_view text, std::string_view word) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  if (word.size() > text.size()) return false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    bool eq = true;
    for (std::size_t j = 0; j < word.size() && eq; ++j) eq = lower(text[i + j]) == word[j];
    if (eq) return true;
  }
  return false;
}

}  // namespace

void remember_recent(std::vector<std::string>& recent, const std::string& path) {
  std::erase(recent, path);
  recent.insert(recent.begin(), path);
  if (recent.size() > kMaxRecent) recent.resize(kMaxRecent);
}

void open_workbook_file(UiApp& app, const std::string& path) {
  json::Object args;
  args.set("path", json::Value(path));
  auto result = ui_execute_tracking_copy(app, "file.open", json::Value(std::move(args)));
  if (result) {
    finish_open(app, path, *result);
  } else if (result.error().find(kPasswordText) != std::string::npos) {
    json::Object p;
    p.set("path", json::Value(path));
    open_dialog(app, "openPassword", json::Value(std::move(p)));
  } else {
    app.message_box =
        MessageBox{std::string(kProductName), std::string(strip_command_prefix(result.error()))};
  }
  sync_after_command(app);
}

void finish_open(UiApp& app, const std::optional<std::string>& path, const json::Value& result) {
  app.backstage.reset();
  if (path) remember_recent(app.prefs.recent, *path);
  show_open_notices(app, result);
}

void show_open_notices(UiApp& app, const json::Value& result) {
  std::vector<std::string> warnings;
  if (const json::Object* o = result.as_object())
    if (const json::Value* w = o->find("warnings"); w && w->as_array())
      for (const json::Value& v : *w->as_array())
        if (v.as_string()) warnings.push_back(*v.as_string());
  if (warnings.empty()) {
    app.notice_bar.reset();
    return;
  }
  std::vector<const std::string*> macro;
  for (const std::string& w : warnings)
    if (contains_ci(w, "macro") || w.find("VBA") != std::string::npos) macro.push_back(&w);
  if (!macro.empty()) {
    bool dropped = false;
    for (const std::string* w : macro) dropped = dropped || w->find("dropped") != std::string::npos;
    app.notice_bar = NoticeBar{
        dropped ? "This workbook's macros could not be loaded and were dropped, so they will not "
                  "be in the saved file. Keep the original file."
                : "This workbook contains macros. Tabulorix keeps them when you save as .xlsm, but "
                  "does not run them.",
        NoticeAction{"What this means", "macros"}, true};
    // Saving over the original would lose what could not be loaded: no automatic saves.
    if (dropped)
      if (const engine::Document* doc = active_doc(app)) app.autosave_suspended.push_back(doc->id);
    return;
  }
  const std::string count = std::to_string(warnings.size());
  app.notice_bar = NoticeBar{
      warnings.size() == 1
          ? warnings.front()
          : fill_placeholders("{count} items in this file were handled differently. First: {first}",
                              {{"count", count}, {"first", warnings.front()}}),
      std::nullopt, false};
}

void ask_save_changes(UiApp& app) {
  // Modified documents without a window cannot be shown; they are passed over rather than
  // ending the quit without a question about the ones that can.
  for (const auto& doc : app.engine.documents) {
    if (!engine::document_modified(*doc)) continue;
    const auto window = engine::preferred_window(app.engine.windows, doc->id);
    if (!window) continue;
    engine::activate_window(app.engine, *window, true);
    const engine::Document* active = active_doc(app);
    json::Object p;
    p.set("title", json::Value(active ? engine::document_name(*active) : std::string()));
    p.set("quit", true);
    open_dialog(app, "saveChanges", json::Value(std::move(p)));
    app.raise_front_window = true;
    return;
  }
  app.close_confirmed = true;
  app.window_commands.push_back(WindowCommand{WindowCommand::Kind::Close, {}, {}, true});
}

bool answer_save_changes(UiApp& app, int answer, bool quit) {
  if (answer != 0 && answer != 1) {
    app.dialog.reset();
    return true;
  }
  app.dialog.reset();
  if (answer == 0) {
    if (!commit_pending_edit(app)) return false;
    run_command(app, "file.save", json::Value(json::Object()));
    const engine::Document* doc = active_doc(app);
    if (doc && engine::document_modified(*doc)) return true;
  }
  json::Object p;
  p.set("force", true);
  p.set("document", true);
  run_command(app, "file.close", json::Value(std::move(p)));
  if (quit) ask_save_changes(app);
  return true;
}

}  // namespace tabulorix::interface
