#include "settings.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/json/reader.h"
#include "base/json/writer.h"
#include "base/log.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/interface/frame/file_bridge.h"

namespace tabulorix::app {

namespace json = base::json;
using interface::Language;

namespace {

using Status = std::expected<void, std::string>;

std::string err(const json::JsonError& e) { return e.display(); }

struct Seen {
  std::vector<std::string> keys;
  bool first_time(std::string_view key) {
    for (const auto& k : keys)
      if (k == key) return false;
    keys.emplace_back(key);
    return true;
  }
};

Status read_bool(json::Reader& r, bool& out) {
  auto v = r.read_bool();
  if (!v) return std::unexpected(err(v.error()));
  out = *v;
  return {};
}
Status read_text(json::Reader& r, std::string& out) {
  auto v = r.read_string();
  if (!v) return std::unexpected(err(v.error()));
  out = std::string(*v);
  return {};
}
Status read_uint(json::Reader& r, std::uint64_t& out) {
  auto n = r.read_number();
  if (!n) return std::unexpected(err(n.error()));
  if (n->number.repr != json::Number::Repr::U64)
    return std::unexpected("expected a non-negative integer, found " + std::string(n->text));
  out = n->number.u;
  return {};
}
Status read_texts(json::Reader& r, std::vector<std::string>& out) {
  if (auto s = r.begin_array(); !s) return std::unexpected(err(s.error()));
  out.clear();
  bool first = true;
  while (true) {
    auto more = r.next_element(first);
    if (!more) return std::unexpected(err(more.error()));
    if (!*more) return {};
    std::string t;
    if (auto s = read_text(r, t); !s) return s;
    out.push_back(std::move(t));
  }
}

// Walks an object's members; `member` answers false for keys it does not know (skipped).
template <typename F>
Status read_object(json::Reader& r, F&& member) {
  if (auto s = r.begin_object(); !s) return std::unexpected(err(s.error()));
  Seen seen;
  bool first = true;
  while (true) {
    std::string_view key_view;
    auto more = r.next_key(first, key_view);
    if (!more) return std::unexpected(err(more.error()));
    if (!*more) return {};
    const std::string key(key_view);
    if (auto s = r.colon(); !s) return std::unexpected(err(s.error()));
    auto known = member(key, r);
    if (!known) return std::unexpected(known.error());
    if (!*known) {
      if (auto s = r.skip_value(); !s) return std::unexpected(err(s.error()));
      continue;
    }
    if (!seen.first_time(key)) return std::unexpected("duplicate field `" + key + "`");
  }
}

std::vector<std::string> read_recent_functions(const json::Value& v) {
  const json::Array* a = v.as_array();
  if (!a) return Prefs{}.recentFunctions;
  std::vector<std::string> out;
  for (const json::Value& e : *a) {
    if (!e.as_string()) continue;
    std::string name = *e.as_string();
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (!functions::lookup_function(name)) continue;
    if (std::find(out.begin(), out.end(), name) != out.end()) continue;
    out.push_back(std::move(name));
    if (out.size() == MAX_RECENT_FUNCTIONS) break;
  }
  return out;
}

std::uint16_t read_interface_scale(const json::Value& v) {
  const json::Number* n = v.as_number();
  if (!n || !std::isfinite(n->as_f64())) return 100;
  const double r = std::round(n->as_f64());
  if (r < interface::INTERFACE_SCALE_MIN) return interface::INTERFACE_SCALE_MIN;
  if (r > interface::INTERFACE_SCALE_MAX) return interface::INTERFACE_SCALE_MAX;
  return static_cast<std::uint16_t>(r);
}

std::optional<Language> known_language(const json::Value& v) {
  if (!v.as_string()) return std::nullopt;
  const std::uint8_t code = interface::parse_language_code(*v.as_string());
  if (code == interface::kNoLanguage) return std::nullopt;
  return static_cast<Language>(code);
}

Status read_status_bar(json::Reader& r, StatusBarStats& s) {
  return read_object(
      r, [&](const std::string& k, json::Reader& rd) -> std::expected<bool, std::string> {
        bool* field = k == "average"          ? &s.average
                      : k == "count"          ? &s.count
                      : k == "numericalCount" ? &s.numericalCount
                      : k == "minimum"        ? &s.minimum
                      : k == "maximum"        ? &s.maximum
                      : k == "sum"            ? &s.sum
                                              : nullptr;
        if (!field) return false;
        if (auto st = read_bool(rd, *field); !st) return std::unexpected(st.error());
        return true;
      });
}

// Pretty JSON in declaration order: two spaces per level.
struct PrettyObject {
  std::string out = "{";
  std::string indent;
  bool first = true;
  explicit PrettyObject(std::string outer) : indent(std::move(outer)) {}
  std::string& key(std::string_view k) {
    out += first ? "\n" : ",\n";
    first = false;
    out += indent + "  ";
    json::append_quoted(out, k);
    out += ": ";
    return out;
  }
  void boolean(std::string_view k, bool v) { key(k) += v ? "true" : "false"; }
  void text(std::string_view k, std::string_view v) { json::append_quoted(key(k), v); }
  void uint(std::string_view k, std::uint64_t v) { key(k) += std::to_string(v); }
  void texts(std::string_view k, const std::vector<std::string>& v) {
    std::string& o = key(k);
    if (v.empty()) {
      o += "[]";
      return;
    }
    o += "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
      o += i ? ",\n" : "\n";
      o += indent + "    ";
      json::append_quoted(o, v[i]);
    }
    o += "\n" + indent + "  ]";
  }
  std::string finish() {
    out += first ? "}" : "\n" + indent + "}";
    return out;
  }
};

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::expected<Prefs, std::string> parse_prefs(std::string_view bytes) {
  Prefs p;
  json::Reader r(bytes);
  auto st = read_object(
      r, [&](const std::string& k, json::Reader& rd) -> std::expected<bool, std::string> {
        Status s;
        if (k == "enterDirection")
          s = read_text(rd, p.enterDirection);
        else if (k == "autocomplete")
          s = read_bool(rd, p.autocomplete);
        else if (k == "userName")
          s = read_text(rd, p.userName);
        else if (k == "defaultFont")
          s = read_text(rd, p.defaultFont);
        else if (k == "defaultFontSize") {
          auto n = rd.read_number();
          if (!n) return std::unexpected(err(n.error()));
          p.defaultFontSize = static_cast<float>(n->number.as_f64());
        } else if (k == "sheetsInNewWorkbook")
          s = read_uint(rd, p.sheetsInNewWorkbook);
        else if (k == "r1c1")
          s = read_bool(rd, p.r1c1);
        else if (k == "userDictionary")
          s = read_texts(rd, p.userDictionary);
        else if (k == "formulaBar")
          s = read_bool(rd, p.formulaBar);
        else if (k == "statusBar")
          s = read_status_bar(rd, p.statusBar);
        else if (k == "recentFunctions") {
          auto v = rd.read_value();
          if (!v) return std::unexpected(err(v.error()));
          p.recentFunctions = read_recent_functions(*v);
        } else
          return false;
        if (!s) return std::unexpected(s.error());
        return true;
      });
  if (!st) return std::unexpected(st.error());
  if (auto f = r.finish(); !f) return std::unexpected(err(f.error()));
  return p;
}

std::expected<UiState, std::string> parse_ui_state(std::string_view bytes) {
  UiState u;
  json::Reader r(bytes);
  auto st = read_object(
      r, [&](const std::string& k, json::Reader& rd) -> std::expected<bool, std::string> {
        Status s;
        if (k == "dark")
          s = read_bool(rd, u.dark);
        else if (k == "systemTheme")
          s = read_bool(rd, u.systemTheme);
        else if (k == "ribbonTab")
          s = read_text(rd, u.ribbonTab);
        else if (k == "ribbonCollapsed")
          s = read_bool(rd, u.ribbonCollapsed);
        else if (k == "formulaBarExpanded")
          s = read_bool(rd, u.formulaBarExpanded);
        else if (k == "formulaBarLines")
          s = read_uint(rd, u.formulaBarLines);
        else if (k == "statusBar")
          s = read_bool(rd, u.statusBar);
        else if (k == "animations")
          s = read_bool(rd, u.animations);
        else if (k == "autocomplete")
          s = read_bool(rd, u.autocomplete);
        else if (k == "highlightActiveRow")
          s = read_bool(rd, u.highlightActiveRow);
        else if (k == "autosave")
          s = read_bool(rd, u.autosave);
        else if (k == "recent")
          s = read_texts(rd, u.recent);
        else if (k == "language" || k == "interfaceScale") {
          auto v = rd.read_value();
          if (!v) return std::unexpected(err(v.error()));
          if (k == "language")
            u.language = known_language(*v).value_or(Language::English);
          else
            u.interfaceScale = read_interface_scale(*v);
        } else
          return false;
        if (!s) return std::unexpected(s.error());
        return true;
      });
  if (!st) return std::unexpected(st.error());
  if (auto f = r.finish(); !f) return std::unexpected(err(f.error()));
  return u;
}

std::string write_prefs_json(const Prefs& p) {
  PrettyObject o("");
  o.text("enterDirection", p.enterDirection);
  o.boolean("autocomplete", p.autocomplete);
  o.text("userName", p.userName);
  o.text("defaultFont", p.defaultFont);
  std::string size = json::format_f32(p.defaultFontSize);
  if (size.find_first_of(".eE") == std::string::npos) size += ".0";
  o.key("defaultFontSize") += size;
  o.uint("sheetsInNewWorkbook", p.sheetsInNewWorkbook);
  o.boolean("r1c1", p.r1c1);
  o.texts("userDictionary", p.userDictionary);
  o.boolean("formulaBar", p.formulaBar);
  PrettyObject bar("  ");
  bar.boolean("average", p.statusBar.average);
  bar.boolean("count", p.statusBar.count);
  bar.boolean("numericalCount", p.statusBar.numericalCount);
  bar.boolean("minimum", p.statusBar.minimum);
  bar.boolean("maximum", p.statusBar.maximum);
  bar.boolean("sum", p.statusBar.sum);
  o.key("statusBar") += bar.finish();
  o.texts("recentFunctions", p.recentFunctions);
  return o.finish();
}

std::string write_ui_state_json(const UiState& u) {
  PrettyObject o("");
  o.boolean("dark", u.dark);
  o.boolean("systemTheme", u.systemTheme);
  o.text("ribbonTab", u.ribbonTab);
  o.boolean("ribbonCollapsed", u.ribbonCollapsed);
  o.boolean("formulaBarExpanded", u.formulaBarExpanded);
  o.uint("formulaBarLines", u.formulaBarLines);
  o.boolean("statusBar", u.statusBar);
  o.boolean("animations", u.animations);
  o.boolean("autocomplete", u.autocomplete);
  o.boolean("highlightActiveRow", u.highlightActiveRow);
  o.boolean("autosave", u.autosave);
  o.texts("recent", u.recent);
  o.text("language", interface::language_code(u.language));
  o.uint("interfaceScale", u.interfaceScale);
  return o.finish();
}

std::optional<std::string> settings_dir() {
  if (auto xdg = env("XDG_CONFIG_HOME"))
    return (std::filesystem::path(*xdg) / "Tabulorix").string();
  if (auto home = env("HOME"))
    return (std::filesystem::path(*home) / ".config" / "Tabulorix").string();
  return std::nullopt;
}

std::optional<std::string> logs_dir() {
  auto dir = settings_dir();
  if (!dir) return std::nullopt;
  return (std::filesystem::path(*dir) / "logs").string();
}

void apply_prefs_to_engine(interface::UiApp& app) {
  app.engine.options.user_name = app.engine_prefs.userName;
  app.engine.options.sheets_in_new_workbook = static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(app.engine_prefs.sheetsInNewWorkbook, 1, 255));
  app.engine.recent_functions = app.engine_prefs.recentFunctions;
}

void load_settings(interface::UiApp& app) {
  if (std::getenv("TABULORIX_NO_PREFS")) return;
  app.prefs.language = interface::os_ui_language();
  app.prefs.systemTheme = true;
  const auto dir = settings_dir();
  if (!dir) return;
  if (auto bytes = read_file(std::filesystem::path(*dir) / "ui.json")) {
    if (auto state = parse_ui_state(*bytes)) {
      state->language = app.prefs.language;
      if (auto value = json::parse_value(*bytes))
        if (const json::Object* o = value->as_object())
          if (const json::Value* l = o->find("language"))
            if (auto lang = known_language(*l)) state->language = *lang;
      state->ribbonTab = "Home";
      app.prefs = std::move(*state);
    } else {
      base::log_warn("tabulorix::settings",
                     "ui.json ignored: " + base::escape_for_log(state.error()));
    }
  }
  if (auto bytes = read_file(std::filesystem::path(*dir) / "prefs.json")) {
    if (auto prefs = parse_prefs(*bytes)) {
      app.engine_prefs = std::move(*prefs);
      apply_prefs_to_engine(app);
    } else {
      base::log_warn("tabulorix::settings",
                     "prefs.json ignored: " + base::escape_for_log(prefs.error()));
    }
  }
}

void save_settings(const interface::UiApp& app) {
  if (std::getenv("TABULORIX_NO_PREFS")) return;
  const auto dir = settings_dir();
  if (!dir) return;
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  const std::filesystem::path folder(*dir);
  // Replaced whole through a temporary file: an interrupted write keeps the old settings.
  (void)interface::atomic_write((folder / "ui.json").string(), write_ui_state_json(app.prefs));
  (void)interface::atomic_write((folder / "prefs.json").string(),
                                write_prefs_json(app.engine_prefs));
}

}  // namespace tabulorix::app
