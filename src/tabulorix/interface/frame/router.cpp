#include <fmt/format.h>

#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/routing.h"
#include "tabulorix/interface/i18n/templates.h"

namespace tabulorix::interface {

namespace json = base::json;

namespace {

bool object_has_non_null(const json::Value& args, std::string_view key) {
  const json::Object* o = args.as_object();
  const json::Value* v = o ? o->find(key) : nullptr;
  return v && !v->is_null();
}

// The name before its last '.', unless that dot starts the name.
std::string without_extension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string with_pdf_extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot != std::string::npos && dot > start) return path.substr(0, dot) + ".pdf";
  return path + ".pdf";
}

}  // namespace

bool commit_pending_edit(UiApp& app) {
  // The in-cell editor comes with the grid; until then an open edit has nothing to write.
  app.cell_edit.reset();
  return true;
}

std::string quote_for_message(std::string_view text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (c < 0x20 || c == 0x7F)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

void show_error(UiApp& app, std::string_view message) {
  if (message.find("is not available right now") != std::string_view::npos) {
    app.toast = Toast{std::string(message), app.clock.unix_ms()};
    return;
  }
  app.message_box =
      MessageBox{std::string(kProductName), std::string(strip_command_prefix(message))};
}

void open_backstage(UiApp& app, BackstagePage page) {
  if (!app.backstage_enabled) return;
  if (!commit_pending_edit(app)) return;
  if (!app.backstage) app.backstage = BackstageState{};
  app.backstage->page = page;
}

std::optional<std::string> read_clipboard_text(UiApp& app) {
  if (!app.hooks.clipboard_read_text) return std::nullopt;
  auto text = app.hooks.clipboard_read_text();
  if (!text || text->empty()) return std::nullopt;
  std::string out;
  out.reserve(text->size());
  for (std::size_t i = 0; i < text->size(); ++i) {
    if ((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') continue;
    out += (*text)[i];
  }
  return out;
}

CommandOutcome ui_execute_tracking_copy(UiApp& app, std::string_view id, json::Value args) {
  CommandOutcome result = ui_execute_command(app, id, std::move(args));
  if ((id == "edit.copy" || id == "edit.cut") && result) {
    app.copied_text = read_clipboard_text(app);
    app.cut_text = id == "edit.cut" && app.copied_text ? app.copied_text : std::nullopt;
  }
  return result;
}

void run_command(UiApp& app, std::string_view id, json::Value args) {
  if (id == "file.print") {
    if (!app.hooks.submit_print) {
      if (auto r = submit_print_job(app, args); !r) show_error(app, r.error());
      return;
    }
    if (app.backstage_enabled && commit_pending_edit(app))
      open_backstage(app, BackstagePage::Print);
    return;
  }
  if (id == "file.exportPdf" && app.hooks.choose_save_file) {
    const json::Object* o = args.as_object();
    const json::Value* path = o ? o->find("path") : nullptr;
    const bool has_path = path && path->as_string() && !path->as_string()->empty();
    if (!has_path) {
      if (!commit_pending_edit(app)) return;
      const engine::Document* doc = active_doc(app);
      std::string base = doc ? without_extension(engine::document_name(*doc)) : "Book1";
      if (base.empty()) base = "Book1";
      const auto chosen = app.hooks.choose_save_file(base + ".pdf");
      if (!chosen) return;
      const std::string target = with_pdf_extension(*chosen);
      if (json::Object* obj = args.as_object())
        obj->set("path", json::Value(target));
      else {
        json::Object fresh;
        fresh.set("path", json::Value(target));
        args = json::Value(std::move(fresh));
      }
      if (auto r = ui_execute_command(app, id, std::move(args)); !r) show_error(app, r.error());
      return;
    }
  }
  if (id == "view.switchWindows" &&
      !(object_has_non_null(args, "window") || object_has_non_null(args, "doc"))) {
    app.prefs.ribbonTab = "View";
    app.prefs.ribbonCollapsed = false;
    app.switch_windows_menu_requested = true;
    return;
  }
  if (id == "insert.recommendedCharts") {
    const json::Object* o = args.as_object();
    if (!(o && o->find("type"))) {
      open_dialog(app, "recommendedCharts", json::Value(json::Object()));
      return;
    }
  }
  auto result = ui_execute_tracking_copy(app, id, std::move(args));
  if (!result) {
    if (app.message_box && app.message_box->text == result.error()) return;
    show_error(app, result.error());
  }
}

}  // namespace tabulorix::interface
