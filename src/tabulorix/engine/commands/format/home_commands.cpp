#include "tabulorix/engine/commands/format/home_commands.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/shared_text.h"
#include "tabulorix/engine/commands/format/format_params.h"
#include "tabulorix/engine/commands/format/restyle.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/json/styles.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::engine {

namespace json = base::json;
using model::HAlign;
using model::Style;
using model::VAlign;

namespace {

const json::Value* member(const json::Value& params, std::string_view key) {
  const json::Object* o = params.as_object();
  return o ? o->find(key) : nullptr;
}

json::Value on_result(bool on) {
  json::Object o;
  o.set("on", on);
  return json::Value(std::move(o));
}

CommandResult color_command(EngineState& engine, const json::Value& params, const char* id,
                            bool fill) {
  auto color = param_color(member(params, "color"));
  if (!color)
    return std::unexpected(CommandError::invalid_params(id, "missing or invalid `color`"));
  const model::Color c = *color;
  if (fill)
    return restyle_command(engine, params, [c](Style& s) {
      if (c.is_auto())
        s.fill = model::Fill{};
      else
        s.fill = model::Fill{model::PatternType::Solid, c, model::Color::automatic()};
    });
  return restyle_command(engine, params, [c](Style& s) { s.font.color = c; });
}

CommandResult horizontal(EngineState& engine, const json::Value& params, HAlign requested) {
  auto active = active_cell_style(engine);
  if (!active) return std::unexpected(active.error());
  const HAlign value =
      active->align.h == requested && !member(params, "on") ? HAlign::General : requested;
  return restyle_command(engine, params, [value](Style& s) { s.align.h = value; });
}

CommandResult vertical(EngineState& engine, const json::Value& params, VAlign value) {
  return restyle_command(engine, params, [value](Style& s) { s.align.v = value; });
}

CommandResult indent(EngineState& engine, const json::Value& params, int delta) {
  return restyle_command(engine, params, [delta](Style& s) {
    const int sum = int(s.align.indent) + delta;
    s.align.indent = std::uint8_t(std::clamp(sum, 0, 250));
    if (sum > 0 &&
        (s.align.h == HAlign::General || s.align.h == HAlign::Center || s.align.h == HAlign::Fill ||
         s.align.h == HAlign::Justify || s.align.h == HAlign::CenterAcross))
      s.align.h = HAlign::Left;
  });
}

struct Flag {
  bool (*get)(const Style&);
  void (*set)(Style&, bool);
};

CommandResult style_flag_command(EngineState& engine, const json::Value& params, Flag flag) {
  bool on;
  const json::Value* given = member(params, "on");
  if (given && given->as_bool()) {
    on = *given->as_bool();
  } else {
    auto active = active_cell_style(engine);
    if (!active) return std::unexpected(active.error());
    on = !flag.get(*active);
  }
  auto done = restyle_command(engine, params, [flag, on](Style& s) { flag.set(s, on); });
  if (!done) return done;
  return on_result(on);
}

CommandResult apply_font_size(EngineState& engine, const json::Value& params, float size) {
  return restyle_command(engine, params, [size](Style& s) { s.font.size = size; });
}

constexpr std::array<float, 15> kFontLadder = {8,  9,  10, 11, 12, 14, 16, 18,
                                               20, 24, 28, 36, 48, 72, 96};

CommandResult font_size_step(EngineState& engine, const json::Value& params, bool up) {
  auto active = active_cell_style(engine);
  if (!active) return std::unexpected(active.error());
  const float d = active->font.size;
  float size;
  if (up) {
    size = 409;
    if (d < 96)
      for (float step : kFontLadder)
        if (step > d) {
          size = step;
          break;
        }
  } else if (d > 409) {
    size = 409;
  } else {
    size = 1;
    for (float step : kFontLadder)
      if (step < d) size = step;
  }
  auto done = apply_font_size(engine, params, size);
  if (!done) return done;
  json::Object o;
  o.set("size", json::Value::f64(size));
  return json::Value(std::move(o));
}

CommandResult change_decimals(EngineState& engine, const json::Value& params, int delta) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const std::size_t sheet = snapshot_active_sheet(*d->workbook);
  if (sheet >= d->workbook->sheets.size()) return std::unexpected(CommandError::no_workbook());
  const core::CellRef at = d->selection.active;
  const model::Sheet& sh = *d->workbook->sheets[sheet];
  const Style& style =
      model::style_at(d->workbook->styles, model::cell_style_index(sh, at.row, at.col));
  std::string code =
      adjust_decimal_places(style.num_fmt.view(), model::cell_value(sh, at.row, at.col), delta);
  return apply_number_format(engine, params, std::move(code));
}

}  // namespace

CommandResult fill_color_command(EngineState& engine, const json::Value& params) {
  return color_command(engine, params, "home.fillColor", true);
}
CommandResult font_color_command(EngineState& engine, const json::Value& params) {
  return color_command(engine, params, "home.fontColor", false);
}

CommandResult orientation_command(EngineState& engine, const json::Value& params) {
  std::int16_t rotation = 0;
  if (const json::Value* angle = member(params, "angle")) {
    if (const json::Number* n = angle->as_number()) {
      double v = n->as_f64();
      if (std::isnan(v)) v = 0;
      rotation = std::int16_t(std::trunc(std::clamp(v, -90.0, 90.0)));
    } else if (const std::string* t = angle->as_string()) {
      if (*t == "up")
        rotation = 90;
      else if (*t == "down")
        rotation = -90;
      else if (*t == "counterclockwise")
        rotation = 45;
      else if (*t == "clockwise")
        rotation = -45;
      else if (*t == "vertical")
        rotation = 255;
    }
  }
  return restyle_command(engine, params, [rotation](Style& s) { s.align.rotation = rotation; });
}

CommandResult format_cells_command(EngineState& engine, const json::Value& params) {
  const json::Value* patch = member(params, "style");
  if (!patch) {
    engine.pending_effects.push_back(PendingEffect{PendingEffect::Kind::InterfaceAction,
                                                   "formatCells", json::Value(json::Object())});
    return json::Value();
  }
  // Checked against the active cell first, so a patch that cannot make a style is refused
  // before anything is edited.
  auto active = active_cell_style(engine);
  if (!active) return std::unexpected(active.error());
  auto written = tabulorix::json::style_to_json_value(*active);
  if (!written) return std::unexpected(CommandError::message(written.error().display()));
  auto merged = tabulorix::json::style_from_value(merge_json_values(std::move(*written), *patch));
  if (!merged)
    return std::unexpected(
        CommandError::invalid_params("home.formatCells", merged.error().display()));
  const json::Value patch_copy = *patch;
  return restyle_command(engine, params, [&patch_copy](Style& s) {
    auto form = tabulorix::json::style_to_json_value(s);
    if (!form) return;
    auto read = tabulorix::json::style_from_value(merge_json_values(std::move(*form), patch_copy));
    if (read) s = std::move(*read);
  });
}

CommandResult align_left_command(EngineState& e, const json::Value& p) {
  return horizontal(e, p, HAlign::Left);
}
CommandResult align_center_command(EngineState& e, const json::Value& p) {
  return horizontal(e, p, HAlign::Center);
}
CommandResult align_right_command(EngineState& e, const json::Value& p) {
  return horizontal(e, p, HAlign::Right);
}
CommandResult justify_command(EngineState& e, const json::Value& p) {
  return horizontal(e, p, HAlign::Justify);
}
CommandResult align_top_command(EngineState& e, const json::Value& p) {
  return vertical(e, p, VAlign::Top);
}
CommandResult align_middle_command(EngineState& e, const json::Value& p) {
  return vertical(e, p, VAlign::Center);
}
CommandResult align_bottom_command(EngineState& e, const json::Value& p) {
  return vertical(e, p, VAlign::Bottom);
}
CommandResult increase_indent_command(EngineState& e, const json::Value& p) {
  return indent(e, p, +1);
}
CommandResult decrease_indent_command(EngineState& e, const json::Value& p) {
  return indent(e, p, -1);
}

CommandResult bold_command(EngineState& e, const json::Value& p) {
  return style_flag_command(
      e, p,
      {[](const Style& s) { return s.font.bold; }, [](Style& s, bool on) { s.font.bold = on; }});
}
CommandResult italic_command(EngineState& e, const json::Value& p) {
  return style_flag_command(e, p,
                            {[](const Style& s) { return s.font.italic; },
                             [](Style& s, bool on) { s.font.italic = on; }});
}
CommandResult strikethrough_command(EngineState& e, const json::Value& p) {
  return style_flag_command(e, p,
                            {[](const Style& s) { return s.font.strike; },
                             [](Style& s, bool on) { s.font.strike = on; }});
}
CommandResult superscript_command(EngineState& e, const json::Value& p) {
  return style_flag_command(
      e, p,
      {[](const Style& s) { return s.font.vert == model::VertAlign::Superscript; },
       [](Style& s, bool on) {
         s.font.vert = on ? model::VertAlign::Superscript : model::VertAlign::Baseline;
       }});
}
CommandResult subscript_command(EngineState& e, const json::Value& p) {
  return style_flag_command(
      e, p,
      {[](const Style& s) { return s.font.vert == model::VertAlign::Subscript; },
       [](Style& s, bool on) {
         s.font.vert = on ? model::VertAlign::Subscript : model::VertAlign::Baseline;
       }});
}
CommandResult wrap_text_command(EngineState& e, const json::Value& p) {
  return style_flag_command(
      e, p,
      {[](const Style& s) { return s.align.wrap; }, [](Style& s, bool on) { s.align.wrap = on; }});
}
CommandResult shrink_to_fit_command(EngineState& e, const json::Value& p) {
  return style_flag_command(e, p,
                            {[](const Style& s) { return s.align.shrink; },
                             [](Style& s, bool on) { s.align.shrink = on; }});
}
CommandResult lock_cell_command(EngineState& e, const json::Value& p) {
  return style_flag_command(e, p,
                            {[](const Style& s) { return s.protection.locked; },
                             [](Style& s, bool on) { s.protection.locked = on; }});
}

CommandResult apply_number_format(EngineState& engine, const json::Value& params,
                                  std::string code) {
  const base::SharedText shared(std::move(code));
  return restyle_command(engine, params, [&shared](Style& s) { s.num_fmt = shared; });
}

CommandResult number_format_command(EngineState& engine, const json::Value& params) {
  const json::Value* code = member(params, "code");
  if (code && code->as_string()) return apply_number_format(engine, params, *code->as_string());
  const json::Value* format = member(params, "format");
  if (format && format->as_string())
    return apply_number_format(engine, params, builtin_number_format(*format->as_string()));
  return std::unexpected(
      CommandError::invalid_params("home.numberFormat", "missing `format` or `code`"));
}

CommandResult accounting_command(EngineState& engine, const json::Value& params) {
  const json::Value* given = member(params, "symbol");
  const std::string symbol = given && given->as_string() ? *given->as_string() : "$";
  for (unsigned char c : symbol)
    if (c == '"' || c == '\\' || c < 32 || c == 127)
      return std::unexpected(CommandError::invalid_params(
          "home.accounting",
          "the symbol can't contain a quote, a backslash or a control character"));
  // C1 controls (U+0080..U+009F) arrive as two UTF-8 bytes, C2 80..C2 9F.
  for (std::size_t i = 0; i + 1 < symbol.size(); ++i)
    if ((unsigned char)symbol[i] == 0xC2 && (unsigned char)symbol[i + 1] >= 0x80 &&
        (unsigned char)symbol[i + 1] <= 0x9F)
      return std::unexpected(CommandError::invalid_params(
          "home.accounting",
          "the symbol can't contain a quote, a backslash or a control character"));
  const std::string q = "\"" + symbol + "\"";
  std::string code =
      "_(" + q + "* #,##0.00_);_(" + q + "* \\(#,##0.00\\);_(" + q + "* \"-\"??_);_(@_)";
  return apply_number_format(engine, params, std::move(code));
}

CommandResult percent_command(EngineState& e, const json::Value& p) {
  return apply_number_format(e, p, "0%");
}
CommandResult comma_command(EngineState& e, const json::Value& p) {
  return apply_number_format(e, p, builtin_number_format("Comma"));
}
CommandResult increase_decimal_command(EngineState& e, const json::Value& p) {
  return change_decimals(e, p, +1);
}
CommandResult decrease_decimal_command(EngineState& e, const json::Value& p) {
  return change_decimals(e, p, -1);
}

CommandResult font_name_command(EngineState& engine, const json::Value& params) {
  const json::Value* name = member(params, "name");
  if (!name || !name->as_string())
    return std::unexpected(CommandError::invalid_params("home.fontName", "missing `name`"));
  const std::string text = *name->as_string();
  return restyle_command(engine, params, [&text](Style& s) {
    s.font.name = text;
    s.font.charset.reset();
    s.font.family.reset();
  });
}

CommandResult font_size_command(EngineState& engine, const json::Value& params) {
  const json::Value* given = member(params, "size");
  const json::Number* n = given ? given->as_number() : nullptr;
  if (!n) return std::unexpected(CommandError::invalid_params("home.fontSize", "missing `size`"));
  const double v = n->as_f64();
  if (!(v >= 1 && v <= 409))
    return std::unexpected(CommandError::message("The number must be between 1 and 409."));
  return apply_font_size(engine, params, float(std::round(v * 2) / 2));
}

CommandResult increase_font_size_command(EngineState& e, const json::Value& p) {
  return font_size_step(e, p, true);
}
CommandResult decrease_font_size_command(EngineState& e, const json::Value& p) {
  return font_size_step(e, p, false);
}

CommandResult underline_command(EngineState& engine, const json::Value& params) {
  using model::Underline;
  Underline kind = Underline::Single;
  if (const json::Value* style = member(params, "style"))
    if (const std::string* t = style->as_string()) {
      if (*t == "none")
        kind = Underline::None;
      else if (*t == "double")
        kind = Underline::Double;
      else if (*t == "singleAccounting")
        kind = Underline::SingleAccounting;
      else if (*t == "doubleAccounting")
        kind = Underline::DoubleAccounting;
    }
  auto active = active_cell_style(engine);
  if (!active) return std::unexpected(active.error());
  const json::Value* given = member(params, "on");
  const bool on = given && given->as_bool() ? *given->as_bool() : kind != active->font.underline;
  const Underline value = on ? kind : Underline::None;
  auto done = restyle_command(engine, params, [value](Style& s) { s.font.underline = value; });
  if (!done) return done;
  return on_result(on);
}

CommandResult double_underline_command(EngineState& engine, const json::Value& params) {
  json::Object copy = params.as_object() ? *params.as_object() : json::Object();
  copy.set("style", "double");
  return underline_command(engine, json::Value(std::move(copy)));
}

}  // namespace tabulorix::engine
