#include "tabulorix/engine/commands/format/format_params.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/unicode.h"
#include "tabulorix/core/general_text.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace json = base::json;

std::optional<model::Color> param_color(const json::Value* value) {
  if (!value) return std::nullopt;
  if (const std::string* text = value->as_string()) {
    if ((text->size() == 4 && (base::ascii_eq_ignore_case(*text, "none") ||
                               base::ascii_eq_ignore_case(*text, "auto"))) ||
        (text->size() == 9 && base::ascii_eq_ignore_case(*text, "automatic")))
      return model::Color::automatic();
    if (auto rgb = model::parse_hex_rgb(*text)) return model::Color::from_rgb(*rgb);
    return std::nullopt;
  }
  const json::Object* obj = value->as_object();
  if (!obj) return std::nullopt;
  const json::Value* theme = obj->find("theme");
  const json::Number* n = theme ? theme->as_number() : nullptr;
  // Only an integer written without fraction or exponent counts: 4.0 is not a theme slot.
  if (!n || n->repr != json::Number::Repr::U64) return std::nullopt;
  const std::uint8_t index = std::min<std::uint8_t>(std::uint8_t(n->u & 0xFF), 11);
  double tint = 0;
  if (const json::Value* t = obj->find("tint"))
    if (const json::Number* tn = t->as_number()) tint = tn->as_f64();
  if (std::isnan(tint)) tint = 0;
  tint = std::clamp(tint, -1.0, 1.0) * 1000.0;
  tint = std::clamp(tint, -32768.0, 32767.0);
  return model::Color::from_theme(index, std::int16_t(std::trunc(tint)));
}

json::Value merge_json_values(json::Value base, const json::Value& patch) {
  json::Object* b = base.as_object();
  const json::Object* p = patch.as_object();
  if (!b || !p) return patch;
  for (const auto& [key, value] : *p) {
    json::Value* existing = b->find(key);
    json::Value old = existing ? std::move(*existing) : json::Value();
    b->set(key, merge_json_values(std::move(old), value));
  }
  return base;
}

std::expected<model::Style, CommandError> active_cell_style(EngineState& engine) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const std::size_t sheet = snapshot_active_sheet(*d->workbook);
  if (sheet >= d->workbook->sheets.size()) return std::unexpected(CommandError::no_workbook());
  const core::CellRef at = d->selection.active;
  const std::uint32_t index = model::cell_style_index(*d->workbook->sheets[sheet], at.row, at.col);
  return model::style_at(d->workbook->styles, index);
}

std::string builtin_number_format(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kFormats[] = {
      {"General", "General"},
      {"Number", "0.00"},
      {"Currency", R"("$"#,##0.00)"},
      {"Accounting", R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))"},
      {"Short Date", "m/d/yyyy"},
      {"Long Date", "[$-F800]dddd, mmmm dd, yyyy"},
      {"Time", "[$-F400]h:mm:ss AM/PM"},
      {"Percentage", "0.00%"},
      {"Fraction", "# ?/?"},
      {"Scientific", "0.00E+00"},
      {"Text", "@"},
      {"Comma", R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))"},
  };
  for (const auto& [n, code] : kFormats)
    if (n == name) return std::string(code);
  return std::string(name);
}

namespace {

std::string adjust_section(std::string section, int delta) {
  bool quoted = false, bracket = false;
  std::optional<std::size_t> last_placeholder, point;
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (c == '"' && !bracket) {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == '[') bracket = true;
    if (bracket) {
      if (c == ']') bracket = false;
      continue;
    }
    if (c == '#' || c == '0' || c == '?') {
      last_placeholder = i;
    } else if (c == '.' && !point) {
      point = i;
    } else if (c == 'E' || c == 'e') {
      break;
    }
  }
  if (!last_placeholder) return section;
  if (delta < 1) {
    if (point && *point < *last_placeholder) {
      const std::size_t at = *last_placeholder;
      section.erase(at, 1);
      if (at == *point + 1) section.erase(*point, 1);
    }
    return section;
  }
  section.insert(*last_placeholder + 1, point ? "0" : ".0");
  return section;
}

}  // namespace

std::string adjust_decimal_places(std::string_view code, const core::Value& value, int delta) {
  if (code == "General") {
    std::int64_t places = 0;
    if (value.is_number()) {
      const std::string text = core::number_to_general_text(value.as_number());
      const auto dot = text.find('.');
      if (dot != std::string::npos) places = std::int64_t(text.size() - dot - 1);
    }
    const std::int64_t n = places + delta;
    if (n < 1) return "0";
    return "0." + std::string(std::size_t(n), '0');
  }
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t semi = code.find(';', start);
    const std::string_view part =
        code.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    out += adjust_section(std::string(part), delta);
    if (semi == std::string_view::npos) break;
    out += ';';
    start = semi + 1;
  }
  return out;
}

}  // namespace tabulorix::engine
