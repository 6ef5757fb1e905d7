#include "tabulorix/interface/frame/dialog_state.h"

#include <cmath>

#include "base/decimal.h"
#include "base/unicode.h"

namespace tabulorix::interface {

namespace json = base::json;

DialogState new_dialog_state(std::string name, std::string title, json::Value params) {
  DialogState s;
  s.name = std::move(name);
  s.title = std::move(title);
  if (auto* obj = params.as_object(); obj && !obj->empty()) s.values = std::move(*obj);
  return s;
}

namespace {

// Float syntax beyond decimals: "inf", "infinity" and "nan", any case, with an optional sign.
bool names_infinity_or_nan(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return base::ascii_eq_ignore_case(text, "inf") || base::ascii_eq_ignore_case(text, "infinity") ||
         base::ascii_eq_ignore_case(text, "nan");
}

std::string zoom_preset_for_percent(double percent) {
  for (double p : {200.0, 100.0, 75.0, 50.0, 25.0})
    if (percent == p) return std::to_string(static_cast<int>(p));
  return "custom";
}

}  // namespace

void dialog_set_field(DialogState& state, std::string_view field, json::Value value) {
  if (state.name == "zoom" && field == "percent") {
    state.ok_command = "view.zoom";
    const json::Number* n = value.as_number();
    state.values.set("preset", json::Value(zoom_preset_for_percent(n ? n->as_f64() : 0.0)));
  } else if (state.name == "zoom" && field == "preset" && value.as_string()) {
    const std::string& text = *value.as_string();
    if (text == "fit") {
      state.ok_command = "view.zoomToSelection";
    } else {
      state.ok_command = "view.zoom";
      if (auto parsed = base::parse_decimal(text))
        state.values.set("percent",
                         std::isfinite(*parsed) ? json::Value::f64(*parsed) : json::Value());
      else if (names_infinity_or_nan(text))
        state.values.set("percent", json::Value());
    }
  }
  state.values.set(std::string(field), std::move(value));
}

json::Value dialog_state_json(const DialogState& state) {
  json::Object o;
  o.set("name", json::Value(state.name));
  o.set("title", json::Value(state.title));
  o.set("values", json::Value(state.values));
  o.set("tab", json::Value(state.tab));
  return json::Value(std::move(o));
}

}  // namespace tabulorix::interface
