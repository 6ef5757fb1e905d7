// tabulorix-dev ui-run SCRIPT: runs the interface headless (no window, no GPU) on a script of
// events and commands, then prints the engine commands it ran and the interface state as JSON.
// Script lines ("#" starts a comment):
//   sample NAME            a new workbook from a sample ("sales")
//   open PATH              open a workbook as the open dialog would
//   command ID [JSON]      a button or key: run_command
//   dialog NAME [JSON]     open a dialog by name
//   answer N               answer the save-changes question (0 Save, 1 Don't Save, 2 Cancel)
//   key NAME [alt|ctrl|shift ...]   press and release a key in one frame
//   type TEXT              typed text in one frame
//   frame [N]              N frames without input (default 1)
//   close                  the user asks to close the main window
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/json/reader.h"
#include "base/json/writer.h"
#include "desktop_app.h"
#include "dev_command.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/app_frame.h"
#include "tabulorix/interface/frame/file_bridge.h"
#include "tabulorix/interface/frame/routing.h"
#include "vexil/ui/testing/frame_driver.h"

namespace tabulorix::dev {
namespace {

namespace json = base::json;
using namespace vexil::ui;

json::Value state_json(interface::UiApp& app) {
  json::Object o;
  o.set("prefs", interface::prefs_to_json(app.prefs));
  json::Array docs;
  for (const auto& d : app.engine.documents) {
    json::Object doc;
    doc.set("name", json::Value(engine::document_name(*d)));
    doc.set("modified", engine::document_modified(*d));
    docs.emplace_back(std::move(doc));
  }
  o.set("documents", json::Value(std::move(docs)));
  const engine::Document* active = interface::active_doc(app);
  o.set("active", active ? json::Value(engine::document_name(*active)) : json::Value());
  o.set("title", app.last_title ? json::Value(*app.last_title) : json::Value());
  if (app.message_box) {
    json::Object box;
    box.set("title", json::Value(app.message_box->title));
    box.set("text", json::Value(app.message_box->text));
    o.set("messageBox", json::Value(std::move(box)));
  } else {
    o.set("messageBox", json::Value());
  }
  o.set("toast", app.toast ? json::Value(app.toast->text) : json::Value());
  o.set("notice", app.notice_bar ? json::Value(app.notice_bar->text) : json::Value());
  o.set("dialog", app.dialog ? interface::dialog_state_json(*app.dialog) : json::Value());
  o.set("backstage", app.backstage
                         ? json::Value(interface::backstage_page_name(app.backstage->page))
                         : json::Value());
  o.set("keytips", app.keytips.sequence ? json::Value(*app.keytips.sequence) : json::Value());
  o.set("closeConfirmed", app.close_confirmed);
  return json::Value(std::move(o));
}

json::Value parse_args(std::string_view text) {
  if (text.empty()) return json::Value(json::Object());
  auto v = json::parse_value(text);
  return v ? std::move(*v) : json::Value(std::string(text));
}

int run(std::span<const std::string_view> args) {
  if (args.size() != 1) {
    std::fputs("usage: tabulorix-dev ui-run SCRIPT\n", stderr);
    return 2;
  }
  std::ifstream in{std::string(args[0])};
  if (!in) {
    std::fprintf(stderr, "ui-run: cannot read %.*s\n", int(args[0].size()), args[0].data());
    return 1;
  }
  interface::set_sample_folder(app::sample_folder());
  auto ui = interface::app_new(engine::new_engine_state(), {});
  double now = 1'767'225'600'000.0;  // pinned so the output is the same on every run
  ui->clock = {[&] { return now; }, [&] { return now; }};
  json::Array commands;
  ui->command_observer = [&](std::string_view id, const json::Value& a, const json::Value* result,
                             const std::string* error) {
    json::Object c;
    c.set("id", json::Value(id));
    c.set("args", a);
    if (result)
      c.set("result", *result);
    else
      c.set("error", json::Value(*error));
    commands.emplace_back(std::move(c));
  };
  interface::UiApp& app = *ui;
  vexil::ui_testing::FrameDriver driver({1440, 900}, true);
  interface::FrameEnv env;
  env.fonts.discover = false;
  env.fonts.defaults = [] { return vexil::ui_testing::dejavu_sans_fonts(); };
  driver.set_frame([&](Context& c) {
    interface::app_frame(app, c, env);
    interface::app_ui(app, c, env);
    env.close_requested = false;
  });
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    now += 1000;
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb.empty() || verb.starts_with('#')) continue;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (verb == "sample") {
      json::Object p;
      p.set("sample", json::Value(rest));
      interface::run_command(app, "file.new", json::Value(std::move(p)));
    } else if (verb == "open") {
      interface::open_workbook_file(app, rest);
    } else if (verb == "command" || verb == "dialog") {
      const std::size_t space = rest.find(' ');
      const std::string id = rest.substr(0, space);
      json::Value params = parse_args(space == std::string::npos ? "" : rest.substr(space + 1));
      if (verb == "command")
        interface::run_command(app, id, std::move(params));
      else
        interface::open_dialog(app, id, std::move(params));
    } else if (verb == "answer") {
      const bool quit = app.dialog && app.dialog->values.find("quit") &&
                        app.dialog->values.find("quit")->as_bool() &&
                        *app.dialog->values.find("quit")->as_bool();
      interface::answer_save_changes(app, std::atoi(rest.c_str()), quit);
    } else if (verb == "key") {
      std::istringstream parts(rest);
      std::string name, mod;
      parts >> name;
      Modifiers mods;
      while (parts >> mod) {
        mods.alt = mods.alt || mod == "alt";
        mods.ctrl = mods.command = mods.ctrl || mod == "ctrl";
        mods.shift = mods.shift || mod == "shift";
      }
      const auto key = key_from_name(name);
      if (!key) {
        std::fprintf(stderr, "ui-run: line %d: unknown key %s\n", line_no, name.c_str());
        return 1;
      }
      driver.press(*key, mods);
    } else if (verb == "type") {
      driver.type(rest);
    } else if (verb == "frame") {
      const int n = rest.empty() ? 1 : std::max(1, std::atoi(rest.c_str()));
      for (int i = 0; i < n; ++i) driver.frame();
    } else if (verb == "close") {
      env.close_requested = true;
      driver.frame();
    } else {
      std::fprintf(stderr, "ui-run: line %d: unknown step %s\n", line_no, verb.c_str());
      return 1;
    }
  }
  driver.frame();
  json::Object out;
  out.set("commands", json::Value(std::move(commands)));
  out.set("state", state_json(app));
  std::printf("%s\n", json::print_value(json::Value(std::move(out)), json::Layout::Pretty).c_str());
  return 0;
}

TBX_DEV_COMMAND("ui-run", "SCRIPT", run);

}  // namespace
}  // namespace tabulorix::dev
