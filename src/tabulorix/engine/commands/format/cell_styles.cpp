#include "tabulorix/engine/commands/format/cell_styles.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "base/unicode.h"
#include "tabulorix/engine/commands/format/restyle.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/model/sheet_access.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

namespace json = base::json;
using model::BorderLine;
using model::BorderStyle;
using model::Color;
using model::Style;

namespace {

const json::Value* member(const json::Value& v, std::string_view key) {
  const json::Object* o = v.as_object();
  return o ? o->find(key) : nullptr;
}

Color rgb(std::uint32_t v) { return Color::from_rgb(v); }
Color theme(std::uint8_t i, std::int16_t tint = 0) { return Color::from_theme(i, tint); }

void solid(Style& s, Color c) { s.fill = model::Fill{model::PatternType::Solid, c, Color{}}; }
void four(Style& s, BorderStyle b, Color c) {
  s.borders.left = s.borders.right = s.borders.top = s.borders.bottom = BorderLine{b, c};
}

// "+12" or "-3" as a whole number of the given type; none for anything else.
template <class T>
std::optional<T> read_int(std::string_view text, bool allow_minus) {
  if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) {
    const bool minus = text.front() == '-';
    text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    if (minus) {
      std::int64_t v = 0;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
      v = -v;
      if (v < std::int64_t(std::numeric_limits<T>::min())) return std::nullopt;
      return T(v);
    }
  }
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  if (v > std::uint64_t(std::numeric_limits<T>::max())) return std::nullopt;
  return T(v);
}

bool number_format_only(std::string_view name) {
  return name == "Comma" || name == "Comma [0]" || name == "Currency" || name == "Currency [0]" ||
         name == "Percent";
}

}  // namespace

std::optional<Style> builtin_cell_style(std::string_view name, const model::Theme& th) {
  Style s;
  if (name == "Normal") return s;
  if (name == "Good") {
    s.font.color = rgb(0x006100);
    solid(s, rgb(0xC6EFCE));
  } else if (name == "Bad") {
    s.font.color = rgb(0x9C0006);
    solid(s, rgb(0xFFC7CE));
  } else if (name == "Neutral") {
    s.font.color = rgb(0x9C5700);
    solid(s, rgb(0xFFEB9C));
  } else if (name == "Note") {
    solid(s, rgb(0xFFFFCC));
    four(s, BorderStyle::Thin, rgb(0xB2B2B2));
  } else if (name == "Input") {
    s.font.color = rgb(0x3F3F76);
    solid(s, rgb(0xFFCC99));
    four(s, BorderStyle::Thin, rgb(0x7F7F7F));
  } else if (name == "Output") {
    s.font.bold = true;
    s.font.color = rgb(0x3F3F3F);
    solid(s, rgb(0xF2F2F2));
    four(s, BorderStyle::Thin, rgb(0x3F3F3F));
  } else if (name == "Calculation") {
    s.font.bold = true;
    s.font.color = rgb(0xFA7D00);
    solid(s, rgb(0xF2F2F2));
    four(s, BorderStyle::Thin, rgb(0x7F7F7F));
  } else if (name == "Check Cell") {
    s.font.bold = true;
    s.font.color = rgb(0xFFFFFF);
    solid(s, rgb(0xA5A5A5));
    four(s, BorderStyle::Double, rgb(0x3F3F3F));
  } else if (name == "Linked Cell") {
    s.font.color = rgb(0xFA7D00);
    s.borders.bottom = BorderLine{BorderStyle::Double, rgb(0xFF8001)};
  } else if (name == "Warning Text") {
    s.font.color = rgb(0xFF0000);
  } else if (name == "Explanatory Text") {
    s.font.italic = true;
    s.font.color = rgb(0x7F7F7F);
  } else if (name == "Title") {
    s.font.name = th.major_font;
    s.font.size = 18;
    s.font.color = theme(3);
  } else if (name == "Heading 1") {
    s.font.bold = true;
    s.font.size = 15;
    s.font.color = theme(3);
    s.borders.bottom = BorderLine{BorderStyle::Thick, theme(4)};
  } else if (name == "Heading 2") {
    s.font.bold = true;
    s.font.size = 13;
    s.font.color = theme(3);
    s.borders.bottom = BorderLine{BorderStyle::Thick, theme(4, 500)};
  } else if (name == "Heading 3") {
    s.font.bold = true;
    s.font.color = theme(3);
    s.borders.bottom = BorderLine{BorderStyle::Medium, theme(4, 400)};
  } else if (name == "Heading 4") {
    s.font.bold = true;
    s.font.color = theme(3);
  } else if (name == "Total") {
    s.font.bold = true;
    s.borders.top = BorderLine{BorderStyle::Thin, theme(4)};
    s.borders.bottom = BorderLine{BorderStyle::Double, theme(4)};
  } else if (name == "Comma") {
    s.num_fmt = base::SharedText(R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))");
  } else if (name == "Comma [0]") {
    s.num_fmt = base::SharedText(R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))");
  } else if (name == "Currency") {
    s.num_fmt = base::SharedText(R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))");
  } else if (name == "Currency [0]") {
    s.num_fmt = base::SharedText(R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))");
  } else if (name == "Percent") {
    s.num_fmt = base::SharedText("0%");
  } else {
    std::optional<std::int16_t> percent;
    std::string_view accent = name;
    if (auto at = name.find("% - "); at != std::string_view::npos) {
      percent = read_int<std::int16_t>(name.substr(0, at), true);
      accent = name.substr(at + 4);
    }
    if (accent.substr(0, 6) != "Accent") return std::nullopt;
    const auto n = read_int<std::uint8_t>(accent.substr(6), false);
    if (!n || *n < 1 || *n > 6) return std::nullopt;
    const std::uint8_t slot = std::uint8_t(*n + 3);
    if (!percent) {
      solid(s, theme(slot));
      s.font.color = theme(0);
    } else {
      // In 32 bits: a 16-bit product would overflow for large percentages.
      const std::int32_t tint =
          std::clamp<std::int32_t>(1000 - 10 * std::int32_t(*percent), 0, 1000);
      solid(s, theme(slot, std::int16_t(tint)));
      s.font.color = theme(*percent < 60 ? 1 : 0);
    }
  }
  return s;
}

CommandResult cell_style_command(EngineState& engine, const json::Value& params) {
  const json::Value* given = member(params, "name");
  const std::string name = given && given->as_string() ? *given->as_string() : "Normal";
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  std::optional<Style> style;
  for (const auto& [n, s] : d->workbook->cell_styles)
    if (base::ascii_eq_ignore_case(n, name)) {
      style = s;
      break;
    }
  if (!style) style = builtin_cell_style(name, d->workbook->theme);
  if (!style)
    return std::unexpected(
        CommandError::invalid_params("home.cellStyle", "unknown cell style `" + name + "`"));
  const bool format_only = number_format_only(name);
  const Style request = std::move(*style);
  return restyle_command(engine, params, [&request, format_only](Style& s) {
    if (format_only) {
      s.num_fmt = request.num_fmt;
      return;
    }
    base::SharedText kept = s.num_fmt;
    s = request;
    if (request.num_fmt.view() == "General") s.num_fmt = std::move(kept);
  });
}

CommandResult new_cell_style_command(EngineState& engine, const json::Value& params) {
  const json::Value* given = member(params, "name");
  if (!given || !given->as_string())
    return std::unexpected(CommandError::invalid_params("home.newCellStyle", "missing `name`"));
  const std::string name = *given->as_string();
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const std::size_t sheet = snapshot_active_sheet(*d->workbook);
  if (sheet >= d->workbook->sheets.size()) return std::unexpected(CommandError::no_workbook());
  auto cell = param_cell(engine, params, "fromCell", sheet);
  if (!cell) return std::unexpected(cell.error());
  const core::CellRef at = cell->value_or(d->selection.active);
  const Style style = model::style_at(
      d->workbook->styles, model::cell_style_index(*d->workbook->sheets[sheet], at.row, at.col));
  auto done = commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    auto& list = ctx.workbook.cell_styles;
    std::erase_if(list, [&](const auto& e) { return base::ascii_eq_ignore_case(e.first, name); });
    list.emplace_back(name, style);
    return json::Value();
  });
  if (!done) return done;
  json::Object out;
  out.set("name", name);
  return json::Value(std::move(out));
}

CommandResult page_background_command(EngineState& engine, const json::Value& params) {
  const json::Value* clear = member(params, "clear");
  if (clear && clear->as_bool() && *clear->as_bool()) {
    const Document* d = active_document_or_null(engine);
    if (!d) return std::unexpected(CommandError::no_workbook());
    const std::size_t sheet = snapshot_active_sheet(*d->workbook);
    return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
      auto s = sheet_by_index(ctx.workbook, sheet);
      if (!s) return std::unexpected(s.error());
      std::erase_if((*s)->images,
                    [](const model::Image& image) { return image.alt == "Sheet background"; });
      return json::Value();
    });
  }
  json::Object copy = params.as_object() ? *params.as_object() : json::Object();
  copy.set("alt", "Sheet background");
  copy.set("at", "A1");
  return execute_command(engine, "insert.picture", json::Value(std::move(copy)));
}

namespace {

std::string hex_color(std::uint32_t rgb) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "#";
  for (int shift = 20; shift >= 0; shift -= 4) out += kHex[(rgb >> shift) & 0xF];
  return out;
}

}  // namespace

CommandResult theme_fonts_command(EngineState& engine, const json::Value& params) {
  const Document* d = active_document_or_null(engine);
  if (!d) return std::unexpected(CommandError::no_workbook());
  const model::Theme& th = d->workbook->theme;
  json::Array colors;
  for (std::uint32_t c : th.colors) colors.emplace_back(hex_color(c));
  json::Object theme_params;
  theme_params.set("name", th.name);
  theme_params.set("colors", json::Value(std::move(colors)));
  const json::Value* major = member(params, "major");
  const json::Value* minor = member(params, "minor");
  theme_params.set("majorFont", major ? *major : json::Value());
  theme_params.set("minorFont", minor ? *minor : json::Value());
  return execute_command(engine, "pageLayout.theme", json::Value(std::move(theme_params)));
}

CommandResult theme_colors_command(EngineState& engine, const json::Value& params) {
  json::Object copy = params.as_object() ? *params.as_object() : json::Object();
  if (!copy.find("name")) {
    const Document* d = active_document_or_null(engine);
    if (!d) return std::unexpected(CommandError::no_workbook());
    copy.set("name", d->workbook->theme.name);
  }
  return execute_command(engine, "pageLayout.theme", json::Value(std::move(copy)));
}

CommandResult recently_used_command(EngineState& engine, const json::Value&) {
  json::Array out;
  for (const std::string& name : engine.recent_functions) out.emplace_back(name);
  return json::Value(std::move(out));
}

CommandResult use_in_formula_command(EngineState& engine, const json::Value& params) {
  const json::Value* given = member(params, "name");
  if (!given || !given->as_string())
    return std::unexpected(CommandError::invalid_params("formulas.useInFormula", "missing `name`"));
  json::Object args;
  args.set("text", *given->as_string());
  engine.pending_effects.push_back(PendingEffect{PendingEffect::Kind::InterfaceAction, "insertText",
                                                 json::Value(std::move(args))});
  return json::Value();
}

}  // namespace tabulorix::engine
