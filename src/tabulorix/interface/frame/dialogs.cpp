#include <filesystem>

#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/routing.h"
#include "tabulorix/interface/i18n/templates.h"

namespace tabulorix::interface {

namespace json = base::json;

namespace {

// The dialog table comes with the dialog host; until then every name opens a generic dialog
// titled with its name.
std::optional<DialogState> dialog_table(UiApp&, std::string_view name, json::Value params) {
  if (name.empty()) return std::nullopt;
  return new_dialog_state(std::string(name), std::string(name), std::move(params));
}

bool sheet_exists(const UiApp& app, std::uint64_t sheet_id) {
  const engine::Document* doc = engine::active_document_or_null(app.engine);
  if (!doc) return false;
  for (const auto& s : doc->workbook->sheets)
    if (s->id == sheet_id) return true;
  return false;
}

}  // namespace

std::string save_as_path(std::string path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) path += ".xlsx";
  return path;
}

void open_dialog(UiApp& app, std::string_view name, json::Value params) {
  if (name == "open") {
    if (app.hooks.choose_open_file_async) {
      app.hooks.choose_open_file_async();
    } else if (app.hooks.choose_open_file) {
      if (auto path = app.hooks.choose_open_file()) open_workbook_file(app, *path);
    }
    return;
  }
  if (name == "saveAs") {
    const engine::Document* doc = active_doc(app);
    const std::string suggested = doc ? engine::document_name(*doc) : "Book1";
    if (app.hooks.choose_save_file) {
      if (auto path = app.hooks.choose_save_file(suggested)) {
        json::Object a;
        a.set("path", json::Value(save_as_path(*path)));
        run_command(app, "file.save", json::Value(std::move(a)));
      }
    }
    return;
  }
  if (name == "options") {
    open_backstage(app, BackstagePage::Options);
    return;
  }
  if (name == "backstage") {
    const json::Object* o = params.as_object();
    const json::Value* page = o ? o->find("page") : nullptr;
    std::optional<BackstagePage> p;
    if (page && page->as_string()) p = parse_backstage_page(*page->as_string());
    open_backstage(app, p.value_or(BackstagePage::Home));
    return;
  }
  if ((name == "protectSheet" || name == "unprotectSheet") && app.dialog && app.dialog->origin &&
      !sheet_exists(app, app.dialog->origin->sheet)) {
    app.message_box = MessageBox{app.dialog->title,
                                 "The sheet this dialog was opened on was deleted. Cancel, then "
                                 "open the dialog again on the sheet it should use."};
    return;
  }
  if (app.dialog && app.dialog->name == "macroEditor") {
    app.message_box = MessageBox{"Macro",
                                 "Close the macro step editor first: it keeps its window until it "
                                 "closes itself, so its steps and debug run are not lost."};
    return;
  }
  app.dialog.reset();
  app.dialog = dialog_table(app, name, std::move(params));
}

CommandOutcome set_dialog_field(UiApp& app, const json::Value& args) {
  const json::Object* o = args.as_object();
  const json::Value* field = o ? o->find("field") : nullptr;
  if (!field || !field->as_string()) return std::unexpected(std::string("missing `field`"));
  if (!app.dialog) return std::unexpected(std::string("no dialog is open"));
  const json::Value* v = o->find("value");
  json::Value value = v ? *v : json::Value();
  const std::string& name = *field->as_string();
  if (name == "tab" || name == "search") {
    (name == "tab" ? app.dialog->tab : app.dialog->search) =
        value.as_string() ? *value.as_string() : std::string();
  } else {
    dialog_set_field(*app.dialog, name, std::move(value));
  }
  return dialog_state_json(*app.dialog);
}

std::expected<void, std::string> check_dialog_confirm(UiApp& app) {
  if (!app.dialog) return std::unexpected(std::string("no dialog is open"));
  if (!app.dialog->ok_command)
    return std::unexpected(
        std::string("this dialog has no OK command; drive it with its own commands"));
  if (app.dialog->bound_sheet && !sheet_exists(app, *app.dialog->bound_sheet))
    return std::unexpected(std::string(
        "The sheet this dialog was opened on was deleted. Cancel, then open the dialog again on "
        "the sheet it should use."));
  return {};
}

void sync_after_command(UiApp& app) {
  const engine::Document* doc = active_doc(app);
  if (app.selected_object && !doc) app.selected_object.reset();
  // Scroll positions of windows that closed are dropped.
  for (auto it = app.sheet_scroll.begin(); it != app.sheet_scroll.end();) {
    bool open = false;
    for (const auto& w : app.engine.windows) open = open || w.id == it->first.first;
    it = open ? std::next(it) : app.sheet_scroll.erase(it);
  }
  std::vector<engine::PendingEffect> effects = std::move(app.engine.pending_effects);
  app.engine.pending_effects.clear();
  for (engine::PendingEffect& e : effects) {
    switch (e.kind) {
      case engine::PendingEffect::Kind::OpenLink: {
        const json::Object* o = e.args.as_object();
        const json::Value* url = o ? o->find("url") : nullptr;
        if (app.hooks.open_link && url && url->as_string()) app.hooks.open_link(*url->as_string());
        break;
      }
      case engine::PendingEffect::Kind::InterfaceAction:
        if (e.name == "insertText") {
          const json::Object* o = e.args.as_object();
          const json::Value* text = o ? o->find("text") : nullptr;
          if (text && text->as_string()) {
            if (!app.cell_edit)
              app.cell_edit = "=" + *text->as_string();
            else
              *app.cell_edit += *text->as_string();
          }
        } else if (e.name == "beginEdit") {
          // The in-cell editor comes with the grid; until then the edit holds its text only.
          const json::Object* o = e.args.as_object();
          const json::Value* text = o ? o->find("text") : nullptr;
          app.cell_edit = text && text->as_string() ? *text->as_string() : std::string();
        } else if (e.name == "showMessage") {
          const json::Object* o = e.args.as_object();
          const json::Value* text = o ? o->find("text") : nullptr;
          if (text && text->as_string())
            app.message_box = MessageBox{std::string(kProductName), *text->as_string()};
        } else {
          open_dialog(app, e.name, std::move(e.args));
        }
        break;
      case engine::PendingEffect::Kind::Other:
        break;
    }
  }
}

}  // namespace tabulorix::interface
