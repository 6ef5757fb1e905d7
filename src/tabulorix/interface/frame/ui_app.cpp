#include "tabulorix/interface/frame/ui_app.h"

#include <chrono>

#include "base/unicode.h"

namespace tabulorix::interface {

namespace json = base::json;

namespace {
constexpr std::string_view kPageNames[] = {"home",  "new",    "open",    "info",   "saveAs",
                                           "print", "export", "options", "account"};
constexpr std::string_view kResizeNames[] = {"north",     "south",     "east",      "west",
                                             "northeast", "southeast", "northwest", "southwest"};

}  // namespace

std::optional<BackstagePage> parse_backstage_page(std::string_view text) {
  const std::string_view t = base::trim_white_space(text);
  for (std::size_t i = 0; i < std::size(kPageNames); ++i)
    if (base::ascii_eq_ignore_case(t, kPageNames[i])) return static_cast<BackstagePage>(i);
  return std::nullopt;
}

std::string_view backstage_page_name(BackstagePage page) {
  return kPageNames[static_cast<std::size_t>(page)];
}

std::optional<ResizeDirection> parse_resize_direction(std::string_view text) {
  for (std::size_t i = 0; i < std::size(kResizeNames); ++i)
    if (text == kResizeNames[i]) return static_cast<ResizeDirection>(i);
  return std::nullopt;
}

UiClock system_clock() {
  static const auto start = std::chrono::steady_clock::now();
  return {
      [] {
        return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
      },
      [] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
      }};
}

std::unique_ptr<UiApp> app_new(engine::EngineState engine, PlatformHooks hooks) {
  auto app = std::make_unique<UiApp>();
  app->engine = std::move(engine);
  app->hooks = std::move(hooks);
  app->clock = system_clock();
  return app;
}

json::Value prefs_to_json(const UiState& p) {
  json::Object o;
  o.set("dark", p.dark);
  o.set("systemTheme", p.systemTheme);
  o.set("ribbonTab", json::Value(p.ribbonTab));
  o.set("ribbonCollapsed", p.ribbonCollapsed);
  o.set("formulaBarExpanded", p.formulaBarExpanded);
  o.set("formulaBarLines", json::Value::u64(p.formulaBarLines));
  o.set("statusBar", p.statusBar);
  o.set("animations", p.animations);
  o.set("autocomplete", p.autocomplete);
  o.set("highlightActiveRow", p.highlightActiveRow);
  o.set("autosave", p.autosave);
  json::Array recent;
  for (const std::string& r : p.recent) recent.emplace_back(r);
  o.set("recent", json::Value(std::move(recent)));
  o.set("language", json::Value(language_code(p.language)));
  o.set("interfaceScale", json::Value::u64(p.interfaceScale));
  return json::Value(std::move(o));
}

engine::Document* active_doc(UiApp& app) { return engine::active_document_or_null(app.engine); }

}  // namespace tabulorix::interface
