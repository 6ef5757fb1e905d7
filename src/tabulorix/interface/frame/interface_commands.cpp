#include <cmath>

#include "base/unicode.h"
#include "tabulorix/interface/frame/routing.h"
#include "tabulorix/interface/i18n/language.h"

namespace tabulorix::interface {

namespace json = base::json;

namespace {

const json::Value* arg(const json::Value& args, std::string_view key) {
  const json::Object* o = args.as_object();
  return o ? o->find(key) : nullptr;
}

// "on" when it is a boolean, else the opposite of the current value.
bool toggle(const json::Value& args, bool current) {
  const json::Value* on = arg(args, "on");
  return on && on->as_bool() ? *on->as_bool() : !current;
}

json::Value on_result(bool on) {
  json::Object o;
  o.set("on", on);
  return json::Value(std::move(o));
}

json::Value one(std::string_view key, json::Value v) {
  json::Object o;
  o.set(std::string(key), std::move(v));
  return json::Value(std::move(o));
}

std::uint16_t clamp_scale(double v) {
  const double r = std::round(v);  // halves away from zero
  if (!(r >= INTERFACE_SCALE_MIN)) return INTERFACE_SCALE_MIN;
  if (r > INTERFACE_SCALE_MAX) return INTERFACE_SCALE_MAX;
  return static_cast<std::uint16_t>(r);
}

CommandOutcome backstage_command(UiApp& app, const json::Value& args) {
  const json::Value* page = arg(args, "page");
  if (!page || !page->as_string()) {
    open_backstage(app, BackstagePage::Home);
  } else {
    const std::string_view text = base::trim_white_space(*page->as_string());
    if (text.empty() || text == "none" || text == "close") {
      app.backstage.reset();
    } else if (auto p = parse_backstage_page(text)) {
      open_backstage(app, *p);
    } else {
      return std::unexpected(
          "unknown File page " + quote_for_message(text) +
          " (use home, new, open, info, saveAs, print, export, options or close)");
    }
  }
  return one("page",
             app.backstage ? json::Value(backstage_page_name(app.backstage->page)) : json::Value());
}

CommandOutcome language_command(UiApp& app, const json::Value& args) {
  std::string code;
  if (const json::Value* l = arg(args, "language")) {
    if (l->as_string()) code = *l->as_string();
  } else if (const json::Value* c = arg(args, "code"); c && c->as_string()) {
    code = *c->as_string();
  }
  const std::uint8_t v = parse_language_code(code);
  if (v == kNoLanguage)
    return std::unexpected("unknown language " + quote_for_message(code) + " (use one of " +
                           language_codes_text(", ") + ")");
  app.prefs.language = static_cast<Language>(v);
  return one("language", json::Value(language_code(app.prefs.language)));
}

json::Value notice_json(const UiApp& app) {
  if (!app.notice_bar) return json::Value();
  json::Object o;
  o.set("text", json::Value(app.notice_bar->text));
  o.set("kind", json::Value(app.notice_bar->emphasis ? "warning" : "info"));
  if (app.notice_bar->action) {
    json::Array a;
    a.emplace_back(app.notice_bar->action->label);
    a.emplace_back(app.notice_bar->action->dialog);
    o.set("action", json::Value(std::move(a)));
  } else {
    o.set("action", json::Value());
  }
  return json::Value(std::move(o));
}

}  // namespace

std::optional<CommandOutcome> run_interface_command(UiApp& app, std::string_view id,
                                                    const json::Value& args) {
  UiState& p = app.prefs;
  if (id == "ui.dialog") {
    const json::Value* n = arg(args, "name");
    const std::string name = n && n->as_string() ? *n->as_string() : std::string();
    open_dialog(app, name, args);
    return one("dialog", app.dialog ? json::Value(app.dialog->name) : json::Value());
  }
  if (id == "ui.notice") return notice_json(app);
  if (id == "ui.notice.dismiss") {
    app.notice_bar.reset();
    return json::Value();
  }
  if (id == "ui.message.dismiss") {
    app.message_box.reset();
    return json::Value();
  }
  if (id == "ui.ribbonTab") {
    const json::Value* t = arg(args, "tab");
    p.ribbonTab = t && t->as_string() ? *t->as_string() : "Home";
    return json::Value();
  }
  if (id == "ui.backstage") return backstage_command(app, args);
  if (id == "ui.printSubmit") return submit_print_job(app, args);
  if (id == "ui.window.close" || id == "ui.window.minimize" || id == "ui.window.maximize") {
    WindowCommand c;
    if (id == "ui.window.close") c.kind = WindowCommand::Kind::Close;
    if (id == "ui.window.minimize") c.kind = WindowCommand::Kind::Minimize;
    if (id == "ui.window.maximize") {
      c.kind = WindowCommand::Kind::Maximize;
      const json::Value* on = arg(args, "on");
      c.on = on && on->as_bool() ? *on->as_bool() : true;
    }
    app.window_commands.push_back(std::move(c));
    return json::Value();
  }
  if (id == "ui.window.beginResize") {
    const json::Value* d = arg(args, "direction");
    const auto dir = d && d->as_string() ? parse_resize_direction(*d->as_string()) : std::nullopt;
    if (!dir)
      return std::unexpected(std::string(
          "direction must be north, south, east, west, northeast, northwest, southeast, or "
          "southwest"));
    WindowCommand c;
    c.kind = WindowCommand::Kind::BeginResize;
    c.direction = *dir;
    app.window_commands.push_back(std::move(c));
    return json::Value();
  }
  if (id == "view.theme") {
    const json::Value* m = arg(args, "mode");
    const std::string* mode = m ? m->as_string() : nullptr;
    if (!mode || (*mode != "system" && *mode != "light" && *mode != "dark"))
      return std::unexpected(std::string("theme mode must be system, light, or dark"));
    if (*mode == "system") {
      p.systemTheme = true;
    } else {
      p.dark = *mode == "dark";
      p.systemTheme = false;
    }
    return one("mode", json::Value(p.systemTheme ? "system" : p.dark ? "dark" : "light"));
  }
  if (id == "view.darkMode") {
    const bool in_effect = p.systemTheme ? app.effective_dark : p.dark;
    const json::Value* on = arg(args, "on");
    p.dark = on && on->as_bool() ? *on->as_bool() : !in_effect;
    p.systemTheme = false;
    return on_result(p.dark);
  }
  if (id == "view.animations") return on_result(p.animations = toggle(args, p.animations));
  if (id == "options.autoComplete") return on_result(p.autocomplete = toggle(args, p.autocomplete));
  if (id == "options.highlightActiveRow")
    return on_result(p.highlightActiveRow = toggle(args, p.highlightActiveRow));
  if (id == "view.collapseRibbon") {
    p.ribbonCollapsed = !p.ribbonCollapsed;
    return json::Value();
  }
  if (id == "view.expandFormulaBar") {
    const json::Value* l = arg(args, "lines");
    const json::Number* n = l ? l->as_number() : nullptr;
    if (n && n->repr != json::Number::Repr::F64 && n->repr == json::Number::Repr::U64) {
      const std::uint64_t lines = n->u;
      p.formulaBarExpanded = lines >= 2;
      if (lines >= 2) p.formulaBarLines = std::min<std::uint64_t>(lines, 100);
      json::Object o;
      o.set("on", p.formulaBarExpanded);
      o.set("lines", json::Value::u64(p.formulaBarLines));
      return json::Value(std::move(o));
    }
    return on_result(p.formulaBarExpanded = toggle(args, p.formulaBarExpanded));
  }
  if (id == "view.interfaceScale") {
    const json::Value* v = arg(args, "percent");
    if (v && v->as_number() && std::isfinite(v->as_number()->as_f64())) {
      p.interfaceScale = clamp_scale(v->as_number()->as_f64());
    } else if (v && v->as_string() && base::ascii_eq_ignore_case(*v->as_string(), "auto")) {
      p.interfaceScale = 100;
    } else {
      return std::unexpected(std::string("missing `percent` (75\u2013200, or \"auto\")"));
    }
    return one("percent", json::Value::u64(p.interfaceScale));
  }
  if (id == "app.language.set") return language_command(app, args);
  if (id == "app.language.english" || id == "app.language.japanese") {
    p.language = id == "app.language.english" ? Language::English : Language::Japanese;
    return one("language", json::Value(language_code(p.language)));
  }
  if (id == "app.checkForUpdates" || id == "help.checkForUpdates") return json::Value();
  return std::nullopt;
}

}  // namespace tabulorix::interface
