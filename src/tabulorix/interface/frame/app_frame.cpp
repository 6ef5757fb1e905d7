#include "tabulorix/interface/frame/app_frame.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/json/reader.h"
#include "base/log.h"
#include "tabulorix/engine/catalogue.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/release_channel.h"
#include "tabulorix/interface/frame/routing.h"
#include "tabulorix/interface/grid/grid_view.h"
#include "tabulorix/interface/i18n/templates.h"
#include "tabulorix/interface/looks/looks.h"
#include "tabulorix/interface/looks/palette.h"
#include "vexil/ui/panel.h"
#include "vexil/ui/system_fonts.h"

namespace tabulorix::interface {

namespace json = base::json;
using namespace vexil::ui;

CommandOutcome engine_execute(UiApp& app, std::string_view id, json::Value args);

KeytipTable fixture_keytip_table() {
  struct Entry {
    std::string_view seq;
    InterfaceAction action;
  };
  static const std::vector<Entry> entries = {
      {"F", {InterfaceAction::Kind::TabEntry, "File", ""}},
      {"H", {InterfaceAction::Kind::TabEntry, "Home", ""}},
      {"N", {InterfaceAction::Kind::TabEntry, "Insert", ""}},
      {"HB", {InterfaceAction::Kind::Group, "", ""}},
      {"HBA", {InterfaceAction::Kind::CommandWithArgs, "home.borders", R"({"preset":"all"})"}},
      {"HBN", {InterfaceAction::Kind::CommandWithArgs, "home.borders", R"({"preset":"none"})"}},
      {"H1", {InterfaceAction::Kind::Command, "home.bold", ""}},
  };
  KeytipTable t;
  t.find = [](std::string_view seq) -> std::optional<InterfaceAction> {
    for (const Entry& e : entries)
      if (e.seq == seq) return e.action;
    return std::nullopt;
  };
  t.has_prefix = [](std::string_view prefix) {
    for (const Entry& e : entries)
      if (e.seq.starts_with(prefix)) return true;
    return false;
  };
  return t;
}

FontSource system_font_source() {
  return {true, [] { return default_font_definitions(); }, system_font_candidates()};
}

std::optional<std::string> window_title_text(UiApp& app) {
  const engine::Document* doc = active_doc(app);
  if (!doc) return std::nullopt;
  std::string name = engine::document_name(*doc);
  if (engine::document_modified(*doc)) name += " \u2014 Edited";
  if (is_nightly()) return name + " \u2014 " + std::string(product_name());
  return name + " - " + std::string(product_name());
}

RegionHeights region_heights(const UiApp& app) {
  RegionHeights h;
  if (app.prefs.ribbonCollapsed) h.ribbon = 32;
  if (app.prefs.formulaBarExpanded)
    h.formula_bar =
        8 + 20.0f * static_cast<float>(std::min<std::uint64_t>(app.prefs.formulaBarLines, 100));
  return h;
}

namespace {

bool qualifies_for_autosave(const engine::Document& doc) {
  return engine::document_modified(doc) && doc.path && doc.path->size() >= 5 &&
         doc.path->ends_with(".xlsx");
}

void autosave_step(UiApp& app, Context& ctx) {
  engine::Document* doc = active_doc(app);
  if (!app.prefs.autosave || !doc || !qualifies_for_autosave(*doc)) return;
  const std::uint64_t id = doc->id;
  if (std::find(app.autosave_suspended.begin(), app.autosave_suspended.end(), id) !=
      app.autosave_suspended.end())
    return;
  const double now = app.clock.process_ms();
  if (!app.cell_edit && now - app.last_autosave > 2000) {
    app.last_autosave = now;
    store_scroll_positions(app);
    auto r = engine_execute(app, "file.save", json::Value(json::Object()));
    if (!r) {
      // Retried every 2 s as long as it fails; logged once per document and error text.
      std::string key = fmt::format("{}\n{}", id, r.error());
      if (std::find(app.autosave_warned.begin(), app.autosave_warned.end(), key) ==
          app.autosave_warned.end()) {
        base::log_warn("tabulorix_interface::autosave",
                       fmt::format("automatic save failed: {}", base::escape_for_log(r.error())));
        app.autosave_warned.push_back(std::move(key));
      }
    }
  } else {
    ctx.request_repaint_after(2.0);
  }
}

void handle_close_request(UiApp& app, Context& ctx) {
  if (!commit_pending_edit(app)) {
    ctx.send_viewport_cmd(viewport_command::CancelClose{});
    return;
  }
  if (app.dialog && app.dialog->name == "macroEditor") {
    ctx.send_viewport_cmd(viewport_command::CancelClose{});
    return;
  }
  bool modified = false;
  for (const auto& d : app.engine.documents) modified = modified || engine::document_modified(*d);
  if (!modified) {
    ctx.send_viewport_cmd(viewport_command::Close{});
    return;
  }
  ctx.send_viewport_cmd(viewport_command::CancelClose{});
  if (app.dialog && app.dialog->name == "saveChanges")
    app.dialog->values.set("quit", true);
  else
    ask_save_changes(app);
}

void drain_incoming_files(UiApp& app) {
  if (!app.hooks.incoming_files) return;
  std::vector<IncomingFile> files;
  {
    std::lock_guard lock(app.hooks.incoming_files->mutex);
    files = std::move(app.hooks.incoming_files->files);
    app.hooks.incoming_files->files.clear();
  }
  for (IncomingFile& f : files) {
    std::string encoded;
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < f.bytes.size(); i += 3) {
      const std::uint32_t n = (std::uint32_t(f.bytes[i]) << 16) |
                              (i + 1 < f.bytes.size() ? std::uint32_t(f.bytes[i + 1]) << 8 : 0) |
                              (i + 2 < f.bytes.size() ? std::uint32_t(f.bytes[i + 2]) : 0);
      encoded += kAlphabet[(n >> 18) & 63];
      encoded += kAlphabet[(n >> 12) & 63];
      encoded += i + 1 < f.bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
      encoded += i + 2 < f.bytes.size() ? kAlphabet[n & 63] : '=';
    }
    json::Object args;
    args.set("name", json::Value(f.name));
    args.set("base64", json::Value(encoded));
    auto r = ui_execute_tracking_copy(app, "file.open", json::Value(args));
    if (r) {
      app.backstage.reset();
      show_open_notices(app, *r);
    } else if (r.error().find("is password-protected. Enter its password to open it.") !=
               std::string::npos) {
      open_dialog(app, "openPassword", json::Value(std::move(args)));
    } else {
      app.message_box =
          MessageBox{std::string(kProductName), std::string(strip_command_prefix(r.error()))};
    }
    sync_after_command(app);
  }
}

}  // namespace

void app_frame(UiApp& app, Context& ctx, const FrameEnv& env) {
  // Fonts: installed in one frame, in force from the next.
  const std::uint8_t language_class = app.prefs.language == Language::Japanese ? 1 : 0;
  if (app.font_language_class != 2 && app.font_language_class != language_class) {
    app.fonts_installed = false;
    app.fonts_set = false;
  }
  if (!app.fonts_installed && !app.fonts_set) {
    const FontDefinitions defaults = env.fonts.defaults ? env.fonts.defaults() : FontDefinitions{};
    ctx.set_fonts(
        setup_fonts(app.prefs.language, env.fonts.discover, defaults, env.fonts.candidates));
    apply_theme_visuals(ctx, app.prefs.dark);
    app.fonts_set = true;
    app.font_language_class = language_class;
    ctx.request_repaint();
  } else if (app.fonts_set && !app.fonts_installed) {
    app.fonts_installed = true;
  }

  if (app.desktop_theme_receiver)
    while (auto reading = app.desktop_theme_receiver())
      if (*reading != 2) app.desktop_theme_reading = *reading;

  ThemePreference pref = app.prefs.dark ? ThemePreference::Dark : ThemePreference::Light;
  if (app.prefs.systemTheme) {
    if (env.system_theme)
      pref = *env.system_theme == Theme::Dark ? ThemePreference::Dark : ThemePreference::Light;
    else if (app.desktop_theme_reading != 2)
      pref = app.desktop_theme_reading == 1 ? ThemePreference::Dark : ThemePreference::Light;
    else
      pref = ThemePreference::System;
  }
  if (ctx.theme_preference() != pref) {
    ctx.set_theme_preference(pref);
    ctx.request_repaint();
  }
  app.effective_dark = pref == ThemePreference::Dark ||
                       (pref == ThemePreference::System &&
                        env.system_theme.value_or(ctx.fallback_theme()) == Theme::Dark);
  if (ctx.style().visuals.dark_mode != app.effective_dark) select_look(ctx, app.effective_dark);

  const float scale = static_cast<float>(std::clamp<std::uint16_t>(
                          app.prefs.interfaceScale, INTERFACE_SCALE_MIN, INTERFACE_SCALE_MAX)) /
                      100.0f;
  if (std::fabs(ctx.zoom_factor() - scale) > 0.001f) {
    ctx.set_zoom_factor(scale);
    ctx.request_repaint();
  }

  poll_print_status(app);
  if (!app.close_confirmed && env.close_requested) handle_close_request(app, ctx);
  drain_incoming_files(app);
  autosave_step(app, ctx);

  if (auto title = window_title_text(app); title && title != app.last_title) {
    ctx.send_viewport_cmd(viewport_command::Title{*title});
    app.last_title = std::move(title);
  }
  if (!active_doc(app)) engine::new_document(app.engine);
}

void toggle_keytips(KeytipState& k) {
  if (k.sequence)
    k.sequence.reset();
  else
    k.sequence = std::string();
}

namespace {

void hide_keytips(KeytipState& k) {
  k.sequence.reset();
  k.alt_pressed = false;
  k.alt_held = false;
  k.held.clear();
}

void finish_action(KeytipState& k, InterfaceAction action, std::vector<InterfaceAction>& out) {
  hide_keytips(k);
  out.push_back(std::move(action));
}

bool is_letter_or_digit(Key key, char& ch) {
  const std::string_view name = key_name(key);
  if (name.size() != 1) return false;
  const char c = name[0];
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    ch = c;
    return true;
  }
  return false;
}

// A typed letter or digit while key tips are shown.
void type_keytip(KeytipState& k, char c, const KeytipTable& table,
                 std::vector<InterfaceAction>& out) {
  const std::string seq = *k.sequence + c;
  const auto entry = table.find ? table.find(seq) : std::nullopt;
  if (!entry) {
    if (table.has_prefix && table.has_prefix(seq)) k.sequence = seq;
    return;
  }
  switch (entry->kind) {
    case InterfaceAction::Kind::TabEntry: {
      out.push_back({InterfaceAction::Kind::Tab, entry->name, ""});
      bool more = false;
      if (table.has_prefix)
        for (char next : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
          more = more || table.has_prefix(seq + next);
      if (more)
        k.sequence = seq;
      else
        hide_keytips(k);
      break;
    }
    case InterfaceAction::Kind::Group:
      k.sequence = seq;
      break;
    default:
      finish_action(k, *entry, out);
  }
}

}  // namespace

std::vector<InterfaceAction> collect_keytip_actions(KeytipState& k, Context& ctx,
                                                    bool may_take_keys, const KeytipTable& table) {
  std::vector<InterfaceAction> out;
  if (!may_take_keys || !ctx.input().focused()) {
    hide_keytips(k);
    return out;
  }
  std::vector<Event>& events = ctx.input_mut().events_mut();
  std::vector<Event> kept;
  kept.reserve(events.size());
  for (Event& e : events) {
    if (std::holds_alternative<event::Text>(e) && k.sequence) continue;
    auto* key = std::get_if<event::KeyEvent>(&e);
    if (!key) {
      kept.push_back(std::move(e));
      continue;
    }
    const Modifiers m = key->modifiers;
    if (key->key == Key::AltLeft && !m.ctrl && !m.shift && !m.command) {
      k.alt_held = key->pressed;
      if (key->pressed && !key->repeat) k.alt_pressed = true;
      if (!key->pressed && k.alt_pressed) {
        k.alt_pressed = false;
        toggle_keytips(k);
      }
      continue;
    }
    k.alt_pressed = false;
    if (key->key == Key::ShiftLeft || key->key == Key::ShiftRight) {
      kept.push_back(std::move(e));
      continue;
    }
    if (!key->pressed) {
      std::erase(k.held, static_cast<int>(key->key));
      kept.push_back(std::move(e));
      continue;
    }
    const bool held = std::find(k.held.begin(), k.held.end(), int(key->key)) != k.held.end();
    if (key->repeat && (!k.sequence || held)) {
      kept.push_back(std::move(e));
      continue;
    }
    char c = 0;
    const bool letter = is_letter_or_digit(key->key, c);
    if (m.alt && !m.ctrl && !m.shift && !m.command && letter && table.has_prefix &&
        table.has_prefix(std::string(1, c)) && !k.sequence)
      k.sequence = std::string();
    if (m.ctrl || m.command || key->key == Key::ControlLeft || key->key == Key::ControlRight ||
        key->key == Key::AltRight || key->key == Key::CommandLeft ||
        key->key == Key::CommandRight || (m.alt && !(letter && k.sequence))) {
      hide_keytips(k);
      kept.push_back(std::move(e));
      continue;
    }
    k.held.push_back(static_cast<int>(key->key));
    if (key->key == Key::F10 && !m.alt && !m.shift) {
      toggle_keytips(k);
      continue;
    }
    if (key->key == Key::Escape && k.sequence) {
      if (k.sequence->empty())
        hide_keytips(k);
      else
        k.sequence->pop_back();
      continue;
    }
    if (letter && k.sequence) {
      type_keytip(k, c, table, out);
      continue;
    }
    kept.push_back(std::move(e));
  }
  events = std::move(kept);
  return out;
}

void run_actions(UiApp& app, std::vector<InterfaceAction> actions) {
  for (InterfaceAction& a : actions) {
    switch (a.kind) {
      case InterfaceAction::Kind::Tab:
        if (a.name == "File") {
          open_backstage(app, BackstagePage::Home);
        } else {
          json::Object p;
          p.set("tab", json::Value(a.name));
          run_command(app, "ui.ribbonTab", json::Value(std::move(p)));
          app.prefs.ribbonCollapsed = false;
        }
        break;
      case InterfaceAction::Kind::Command:
        if (a.name == "edit.cut" || a.name == "edit.copy")
          copy_to_clipboard(app, a.name == "edit.cut");
        else if (a.name == "edit.paste")
          paste_from_clipboard(app);
        else
          run_command(app, a.name, json::Value(json::Object()));
        break;
      case InterfaceAction::Kind::CommandWithArgs: {
        auto parsed = json::parse_value(a.args);
        json::Value args =
            parsed && parsed->as_object() ? std::move(*parsed) : json::Value(json::Object());
        if (a.name == "home.borders")
          if (const json::Value* p = args.as_object()->find("preset"); p && p->as_string())
            app.last_border_preset = *p->as_string();
        run_command(app, a.name, std::move(args));
        break;
      }
      case InterfaceAction::Kind::Dialog:
        open_dialog(app, a.name, json::Value(json::Object()));
        break;
      case InterfaceAction::Kind::DialogWithArgs: {
        auto parsed = json::parse_value(a.args);
        open_dialog(app, a.name, parsed ? std::move(*parsed) : json::Value(json::Object()));
        break;
      }
      case InterfaceAction::Kind::CommandIfKnown:
        if (engine::find_command(a.name)) run_command(app, a.name, json::Value(json::Object()));
        break;
      case InterfaceAction::Kind::Reveal: {
        if (!app.prefs.ribbonCollapsed) {
          app.ribbon_highlight = a.name;
        } else {
          app.prefs.ribbonCollapsed = false;
          app.next_ribbon_highlight = a.name;
        }
        break;
      }
      case InterfaceAction::Kind::TabEntry:
      case InterfaceAction::Kind::Group:
        break;
    }
  }
}

namespace {

// A region not drawn by its own painter yet: its background and its accessible name.
void stub_region(Context& ctx, Ui& ui, std::string_view name, Color32 fill, Color32 text) {
  const Rect r = ui.max_rect();
  ui.painter().rect_filled(r, CornerRadius::ZERO(), fill);
  const Response resp =
      ui.interact(r, Id::from_source("tabulorix.region").with(name), Sense::hover());
  ctx.widget_info(resp, WidgetInfo(WidgetRole::Other).with_label(name));
  auto galley = ctx.layout(LayoutJob::simple(std::string(name), FontId{12.0f, {"ui"}}, text,
                                             std::numeric_limits<float>::infinity()));
  const float y = r.center().y - galley->size().y * 0.5f;
  ui.painter().galley(Pos2{r.min.x + 10.0f, y}, galley, text);
}

void region_panel(Context& ctx, PanelSide side, float size, std::string_view name, Color32 fill,
                  Color32 text, Stroke stroke = {}) {
  Panel p;
  p.id = Id::from_source("tabulorix.panel").with(name);
  p.side = side;
  p.size = size;
  p.frame.inner_margin = {0, 0};
  p.frame.fill = fill;
  p.show(ctx, [&](Ui& ui) {
    stub_region(ctx, ui, name, fill, text);
    if (stroke.width > 0) {
      const Rect r = ui.max_rect();
      const float y = side == PanelSide::Top ? r.max.y - 0.5f : r.min.y + 0.5f;
      ui.painter().line_segment(Pos2{r.min.x, y}, Pos2{r.max.x, y}, stroke);
    }
  });
}

}  // namespace

void app_ui(UiApp& app, Context& ctx, const FrameEnv& env) {
  if (!app.fonts_installed) {
    ctx.request_repaint();
    return;
  }
  const double start = app.clock.unix_ms();
  app.ribbon_highlight = std::move(app.next_ribbon_highlight);
  app.next_ribbon_highlight.reset();

  if (!(app.backstage && !app.keytips.sequence)) {
    const bool tips_shown = app.keytips.sequence.has_value();
    const bool may_take = !app.cell_edit && !app.dialog && !app.message_box &&
                          (app.keytips.sequence || !ctx.focused());
    auto actions = collect_keytip_actions(app.keytips, ctx, may_take, env.keytips);
    if (tips_shown && app.backstage &&
        (!actions.empty() || (app.keytips.sequence && app.keytips.sequence->empty())))
      app.backstage.reset();
    run_actions(app, std::move(actions));
  }

  const UiPalette pal = ui_palette(app.effective_dark);
  const RegionHeights h = region_heights(app);
  const Color32 text = pal[UiPalette::kText];
  const Stroke line{1.0f, pal[UiPalette::kSeparator]};
  region_panel(ctx, PanelSide::Top, h.title_bar, app.last_title.value_or(std::string(kProductName)),
               pal[UiPalette::kPanel], text);
  if (!app.backstage) {
    region_panel(ctx, PanelSide::Top, h.ribbon, "Ribbon", pal[1], text, line);
    if (app.notice_bar)
      region_panel(ctx, PanelSide::Top, 32, app.notice_bar->text,
                   pal[app.notice_bar->emphasis ? 36 : 38], text);
    if (app.engine_prefs.formulaBar || app.cell_edit)
      region_panel(ctx, PanelSide::Top, h.formula_bar, "Formula Bar",
                   pal[UiPalette::kFieldBackground], text, line);
    if (app.prefs.statusBar)
      region_panel(ctx, PanelSide::Bottom, h.status_bar, "Status Bar", pal[UiPalette::kStatusBar],
                   pal[UiPalette::kSecondaryText]);
    region_panel(ctx, PanelSide::Bottom, h.sheet_tabs, "Sheet Tabs", pal[15], text, line);
    central_panel(ctx, [&](Ui& ui) { grid::grid_show(ctx, ui, app); });
  } else {
    central_panel(ctx,
                  [&](Ui& ui) { stub_region(ctx, ui, "File", pal[UiPalette::kWindow], text); });
  }

  for (WindowCommand& c : app.window_commands) {
    switch (c.kind) {
      case WindowCommand::Kind::Close:
        ctx.send_viewport_cmd(viewport_command::Close{});
        break;
      case WindowCommand::Kind::CancelClose:
        ctx.send_viewport_cmd(viewport_command::CancelClose{});
        break;
      case WindowCommand::Kind::Title:
        ctx.send_viewport_cmd(viewport_command::Title{c.title});
        break;
      case WindowCommand::Kind::Minimize:
        ctx.send_viewport_cmd(viewport_command::Minimized{true});
        break;
      case WindowCommand::Kind::Maximize:
        ctx.send_viewport_cmd(viewport_command::Maximized{c.on});
        break;
      case WindowCommand::Kind::BeginResize:
        ctx.send_viewport_cmd(viewport_command::BeginResize{c.direction});
        break;
    }
  }
  app.window_commands.clear();
  if (app.clipboard_out) {
    ctx.copy_text(std::move(*app.clipboard_out));
    app.clipboard_out.reset();
  }

  const double end = app.clock.unix_ms();
  app.frame_ms = end - start;
  if (app.last_frame_end > 0 && end - app.last_frame_end > 0)
    app.fps = app.fps * 0.9 + 100.0 / (end - app.last_frame_end);
  app.last_frame_end = end;
}

}  // namespace tabulorix::interface
