#include "tabulorix/engine/commands/format/wordart.h"

#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "tabulorix/engine/commands/format/format_params.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet.h"

namespace tabulorix::engine {

namespace json = base::json;
using model::Color;

namespace {

const json::Value* member(const json::Value& v, std::string_view key) {
  const json::Object* o = v.as_object();
  return o ? o->find(key) : nullptr;
}

CommandError bad(std::string_view id, std::string message) {
  return CommandError::invalid_params(std::string(id), std::move(message));
}

std::size_t scalar_count(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

float clamp_width(double w) { return float(std::clamp(w, 0.25, 20.0)); }

}  // namespace

const std::vector<WordArtPreset>& wordart_presets() {
  using model::TextOutline;
  static const std::vector<WordArtPreset> presets = {
      {"Classic", Color::from_theme(4, 0), std::nullopt, std::nullopt, 36, true, false},
      {"Midnight", Color::from_rgb(0x1B2A49), std::nullopt, Color::from_rgb(0x8A94A6), 40, true,
       false},
      {"Sunrise", Color::from_rgb(0xF2A33A), TextOutline{Color::from_rgb(0xB5451B), 1.5f},
       std::nullopt, 40, true, false},
      {"Lagoon", Color::from_rgb(0x1F9E9A), TextOutline{Color::from_rgb(0x0B4F5C), 1.0f},
       Color::from_rgb(0x9CC9C7), 36, true, true},
      {"Ember", Color::from_rgb(0xD64527), std::nullopt, Color::from_rgb(0x5A1A0E), 44, true,
       false},
      {"Mint Outline", Color::from_rgb(0xFFFFFF), TextOutline{Color::from_rgb(0x2E9B6A), 2.0f},
       std::nullopt, 40, true, false},
      {"Ink Stamp", Color::from_rgb(0x2F3A8F), TextOutline{Color::from_rgb(0x2F3A8F), 0.5f},
       std::nullopt, 32, true, false},
      {"Orchid", Color::from_rgb(0x8E4FB5), std::nullopt, Color::from_rgb(0xD9C2E8), 40, false,
       true},
      {"Graphite", Color::from_rgb(0x4A4F57), TextOutline{Color::from_rgb(0xFFFFFF), 1.0f},
       Color::from_rgb(0x9AA0A8), 36, true, false},
      {"Lime Pop", Color::from_rgb(0xA6D61C), TextOutline{Color::from_rgb(0x3F5A00), 1.5f},
       Color::from_rgb(0x6E8B2C), 40, true, true},
  };
  return presets;
}

std::expected<std::optional<std::string>, CommandError> read_wordart_text(
    std::string_view id, const json::Value& params) {
  const json::Value* v = member(params, "text");
  if (!v || v->is_null()) return std::optional<std::string>();
  const std::string* s = v->as_string();
  if (!s) return std::unexpected(bad(id, "`text` must be a string"));
  if (s->empty()) return std::unexpected(bad(id, "`text` must not be empty"));
  if (scalar_count(*s) > kMaxWordArtText)
    return std::unexpected(
        bad(id, "`text` is longer than " + std::to_string(kMaxWordArtText) + " characters"));
  return std::optional<std::string>(*s);
}

std::expected<std::optional<WordArtPreset>, CommandError> read_wordart_style(
    std::string_view id, const json::Value& params) {
  const json::Value* v = member(params, "style");
  if (!v || v->is_null()) return std::optional<WordArtPreset>();
  const auto& presets = wordart_presets();
  if (const std::string* s = v->as_string()) {
    const std::string_view trimmed = base::trim_white_space(*s);
    for (const WordArtPreset& p : presets)
      if (base::ascii_eq_ignore_case(p.name, trimmed)) return std::optional<WordArtPreset>(p);
    return std::unexpected(bad(id, "unknown WordArt style `" + *s + "`"));
  }
  if (const json::Number* n = v->as_number()) {
    if (n->repr == json::Number::Repr::U64 && n->u < presets.size())
      return std::optional<WordArtPreset>(presets[n->u]);
    return std::unexpected(
        bad(id, "`style` index must be 0.." + std::to_string(presets.size() - 1)));
  }
  return std::unexpected(bad(id, "`style` must be a preset name or index"));
}

std::expected<void, CommandError> apply_wordart_format(std::string_view id, model::ShapeFormat& f,
                                                       const std::optional<WordArtPreset>& preset,
                                                       const json::Value& params) {
  if (preset) {
    f.font_size = preset->font_size;
    f.bold = preset->bold;
    f.italic = preset->italic;
    f.text_color = preset->text_color;
    f.text_outline = preset->outline;
    f.text_shadow = preset->shadow;
  }
  auto number = [&](std::string_view key) -> std::optional<double> {
    const json::Value* v = member(params, key);
    const json::Number* n = v ? v->as_number() : nullptr;
    if (!n || std::isnan(n->as_f64())) return std::nullopt;
    return n->as_f64();
  };
  if (const json::Value* fill = member(params, "fill"); fill && !fill->is_null()) {
    auto c = param_color(fill);
    if (!c) return std::unexpected(bad(id, "`fill` must be a hex colour"));
    f.text_color = *c;
  }
  if (const json::Value* outline = member(params, "outline"); outline && !outline->is_null()) {
    if (outline->as_bool() && !*outline->as_bool()) {
      f.text_outline.reset();
    } else {
      auto c = outline->as_bool() ? std::nullopt : param_color(outline);
      if (!c) return std::unexpected(bad(id, "`outline` must be a hex colour or false"));
      const float width = number("outlineWidth") ? clamp_width(*number("outlineWidth"))
                                                 : (f.text_outline ? f.text_outline->width : 1.5f);
      f.text_outline = model::TextOutline{*c, width};
    }
  }
  if (auto w = number("outlineWidth"); w && f.text_outline) f.text_outline->width = clamp_width(*w);
  if (const json::Value* shadow = member(params, "shadow"); shadow && !shadow->is_null()) {
    if (const bool* b = shadow->as_bool()) {
      if (!*b)
        f.text_shadow.reset();
      else if (!f.text_shadow)
        f.text_shadow = Color::from_rgb(0x808080);
    } else {
      auto c = param_color(shadow);
      if (!c) return std::unexpected(bad(id, "`shadow` must be a hex colour or a boolean"));
      f.text_shadow = *c;
    }
  }
  if (const json::Value* b = member(params, "bold"); b && b->as_bool()) f.bold = *b->as_bool();
  if (const json::Value* i = member(params, "italic"); i && i->as_bool()) f.italic = *i->as_bool();
  if (auto size = number("fontSize")) f.font_size = float(std::clamp(*size, 1.0, 400.0));
  return {};
}

std::vector<ModelCell> read_model_column(const model::Sheet& sheet, std::uint32_t row,
                                         std::uint32_t col) {
  // A saved model is a few hundred cells; the bound keeps a stray column from being read whole.
  constexpr std::uint32_t kMaxModelCells = 1'003;
  std::vector<ModelCell> out;
  for (std::uint32_t k = 0; k < kMaxModelCells; ++k) {
    if (std::uint64_t(row) + k > 0xFFFF'FFFFu) break;
    const std::uint32_t r = row + k;
    const model::Cell* cell = model::cell_store_get(sheet.cells, r, col);
    if (!cell || !cell->formula) break;
    out.push_back({cell->formula->text, r, col});
    std::string_view t = base::trim_white_space(cell->formula->text);
    while (!t.empty() && t.front() == '=') t.remove_prefix(1);
    t = base::trim_white_space(t);
    if (!t.empty() && t.front() == '{') break;
  }
  return out;
}

}  // namespace tabulorix::engine
