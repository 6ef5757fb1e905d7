#include "tabulorix/engine/commands/format/cond_format_commands.h"

#include <algorithm>

#include "base/json/writer.h"
#include "base/unicode.h"
#include "tabulorix/core/general_text.h"
#include "tabulorix/core/input.h"
#include "tabulorix/engine/commands/format/format_params.h"
#include "tabulorix/engine/commands/format/restyle.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/params.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/formula/printer.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/json/color.h"
#include "tabulorix/json/rules.h"
#include "tabulorix/json/styles.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

namespace json = base::json;
using model::CfRule;
using model::CfValueKind;

namespace {

constexpr const char* kId = "home.conditionalFormat";

const json::Value* member(const json::Value& v, std::string_view key) {
  const json::Object* o = v.as_object();
  return o ? o->find(key) : nullptr;
}

std::optional<std::string> json_text_field(const json::Value& v, std::string_view key) {
  const json::Value* m = member(v, key);
  const std::string* s = m ? m->as_string() : nullptr;
  return s ? std::optional<std::string>(*s) : std::nullopt;
}

bool bool_field(const json::Value& v, std::string_view key, bool fallback) {
  const json::Value* m = member(v, key);
  return m && m->as_bool() ? *m->as_bool() : fallback;
}

// A value given as text, or a number written as its General text.
std::optional<std::string> value_text(const json::Value& v, std::string_view key) {
  const json::Value* m = member(v, key);
  if (!m) return std::nullopt;
  if (const std::string* s = m->as_string()) return *s;
  if (const json::Number* n = m->as_number()) return core::number_to_general_text(n->as_f64());
  return std::nullopt;
}

CommandError invalid(std::string message) {
  return CommandError::invalid_params(kId, std::move(message));
}

std::expected<void, CommandError> check_parses(std::string_view what, const std::string& text) {
  if (formula::parse_formula(text)) return {};
  return std::unexpected(invalid("invalid " + std::string(what) + " formula `" + text +
                                 "` \xE2\x80\x94 it does not parse; other programs would reject "
                                 "the saved file"));
}

std::expected<void, CommandError> normalize_cf_color(json::Value& slot, const std::string& path) {
  const bool looked_at = slot.as_string() || (slot.as_object() && member(slot, "theme"));
  if (!looked_at) return {};
  auto color = param_color(&slot);
  if (!color)
    return std::unexpected(invalid("invalid colour " +
                                   json::print_value(slot, json::Layout::Compact) + " for `" +
                                   path + "`"));
  auto stored = tabulorix::json::color_to_json_value(*color);
  if (!stored) return std::unexpected(CommandError::message(stored.error().display()));
  slot = std::move(*stored);
  return {};
}

model::Style preset_style(std::string_view preset) {
  model::Style s;
  auto fill = [&](std::uint32_t rgb) {
    s.fill = model::Fill{model::PatternType::Solid, model::Color::from_rgb(rgb),
                         model::Color::automatic()};
  };
  if (preset == "redText") {
    s.font.color = model::Color::from_rgb(0x9C0006);
  } else if (preset == "lightRedFill") {
    fill(0xFFC7CE);
  } else if (preset == "yellowFill" || preset == "yellowFillDarkYellowText") {
    fill(0xFFEB9C);
    s.font.color = model::Color::from_rgb(0x9C5700);
  } else if (preset == "greenFill" || preset == "greenFillDarkGreenText") {
    fill(0xC6EFCE);
    s.font.color = model::Color::from_rgb(0x006100);
  } else if (preset == "redBorder") {
    const model::BorderLine l{model::BorderStyle::Thin, model::Color::from_rgb(0xC00000)};
    s.borders.left = s.borders.right = s.borders.top = s.borders.bottom = l;
  } else {
    fill(0xFFC7CE);
    s.font.color = model::Color::from_rgb(0x9C0006);
  }
  return s;
}

std::expected<model::Style, CommandError> rule_style(const json::Value& rule) {
  const json::Value* given = member(rule, "style");
  if (!given) return preset_style(json_text_field(rule, "preset").value_or(""));
  const json::Object* obj = given->as_object();
  if (!obj)
    return std::unexpected(invalid(R"(`style` must be an object, e.g. {"fill": "#FFC7CE"})"));
  static constexpr std::string_view kKnown[] = {"font",  "fill",    "borders",
                                                "align", "num_fmt", "protection"};
  json::Value patch = *given;
  for (const auto& [key, value] : *obj) {
    (void)value;
    if (std::find(std::begin(kKnown), std::end(kKnown), key) == std::end(kKnown))
      return std::unexpected(
          invalid("unknown key `" + key +
                  "` in `style` (known: font, fill, borders, align, num_fmt, protection)" +
                  (key == "preset" ? "; a preset goes in `rule.preset`" : "")));
  }
  json::Object& p = *patch.as_object();
  if (json::Value* font = p.find("font"); font && font->as_object())
    if (json::Value* c = font->as_object()->find("color"))
      if (auto ok = normalize_cf_color(*c, "font.color"); !ok) return std::unexpected(ok.error());
  if (json::Value* fill = p.find("fill")) {
    if (fill->as_string() || (fill->as_object() && member(*fill, "theme"))) {
      json::Value color = *fill;
      if (auto ok = normalize_cf_color(color, "fill.fg"); !ok) return std::unexpected(ok.error());
      json::Object solid;
      solid.set("pattern", "Solid");
      solid.set("fg", std::move(color));
      solid.set("bg", "Auto");
      *fill = json::Value(std::move(solid));
    } else if (json::Object* f = fill->as_object()) {
      for (const char* side : {"fg", "bg"})
        if (json::Value* c = f->find(side))
          if (auto ok = normalize_cf_color(*c, std::string("fill.") + side); !ok)
            return std::unexpected(ok.error());
    }
  }
  if (json::Value* borders = p.find("borders"); borders && borders->as_object())
    for (const char* side : {"left", "right", "top", "bottom", "diag_down", "diag_up"})
      if (json::Value* line = borders->as_object()->find(side); line && line->as_object())
        if (json::Value* c = line->as_object()->find("color"))
          if (auto ok = normalize_cf_color(*c, std::string("borders.") + side + ".color"); !ok)
            return std::unexpected(ok.error());
  auto base_form = tabulorix::json::style_to_json_value(model::Style{});
  if (!base_form) return std::unexpected(CommandError::message(base_form.error().display()));
  auto read = tabulorix::json::style_from_value(merge_json_values(std::move(*base_form), patch));
  if (!read) return std::unexpected(invalid(read.error().display()));
  return std::move(*read);
}

std::expected<model::CompareOp, CommandError> compare_op(const json::Value& rule) {
  using model::CompareOp;
  const std::string op = json_text_field(rule, "operator").value_or("greater");
  static constexpr std::pair<std::string_view, CompareOp> kOps[] = {
      {"between", CompareOp::Between},
      {"notBetween", CompareOp::NotBetween},
      {"equal", CompareOp::Equal},
      {"notEqual", CompareOp::NotEqual},
      {"greater", CompareOp::Greater},
      {"greaterThan", CompareOp::Greater},
      {"less", CompareOp::Less},
      {"lessThan", CompareOp::Less},
      {"greaterOrEqual", CompareOp::GreaterOrEqual},
      {"greaterThanOrEqual", CompareOp::GreaterOrEqual},
      {"lessOrEqual", CompareOp::LessOrEqual},
      {"lessThanOrEqual", CompareOp::LessOrEqual},
  };
  for (const auto& [name, value] : kOps)
    if (name == op) return value;
  return std::unexpected(invalid("unknown operator `" + op + "`"));
}

std::expected<CfRule, CommandError> build_rule(const json::Value& rule) {
  const std::string type = json_text_field(rule, "type").value_or("");
  const bool styled = type != "colorScale" && type != "dataBar" && type != "iconSet";
  static constexpr std::string_view kTypes[] = {
      "cellIs", "expression",   "containsText", "notContainsText", "beginsWith", "endsWith",
      "blanks", "noBlanks",     "errors",       "noErrors",        "duplicate",  "unique",
      "top10",  "aboveAverage", "timePeriod",   "colorScale",      "dataBar",    "iconSet"};
  if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes))
    return std::unexpected(invalid("unknown rule type `" + type + "`"));
  model::Style style;
  if (styled) {
    auto s = rule_style(rule);
    if (!s) return std::unexpected(s.error());
    style = std::move(*s);
  }
  if (type == "cellIs") {
    auto op = compare_op(rule);
    if (!op) return std::unexpected(op.error());
    CfRule::CellIs r;
    r.op = *op;
    r.a = cf_comparison_value(value_text(rule, "value").value_or(""));
    if (auto ok = check_parses("comparison value", r.a); !ok) return std::unexpected(ok.error());
    if (auto b = value_text(rule, "value2")) {
      r.b = cf_comparison_value(*b);
      if (auto ok = check_parses("second comparison value", *r.b); !ok)
        return std::unexpected(ok.error());
    }
    r.style = std::move(style);
    return CfRule(std::move(r));
  }
  if (type == "expression") {
    std::string f = json_text_field(rule, "formula").value_or("");
    f.erase(0, f.find_first_not_of('='));
    if (f.find_first_not_of('=') == std::string::npos) f.clear();
    if (auto ok = check_parses("rule", f); !ok) return std::unexpected(ok.error());
    return CfRule(CfRule::Expression{std::move(f), std::move(style)});
  }
  const std::string text = json_text_field(rule, "text").value_or("");
  if (type == "containsText") return CfRule(CfRule::ContainsText{text, std::move(style)});
  if (type == "notContainsText") return CfRule(CfRule::NotContainsText{text, std::move(style)});
  if (type == "beginsWith") return CfRule(CfRule::BeginsWith{text, std::move(style)});
  if (type == "endsWith") return CfRule(CfRule::EndsWith{text, std::move(style)});
  if (type == "blanks") return CfRule(CfRule::Blanks{std::move(style)});
  if (type == "noBlanks") return CfRule(CfRule::NoBlanks{std::move(style)});
  if (type == "errors") return CfRule(CfRule::Errors{std::move(style)});
  if (type == "noErrors") return CfRule(CfRule::NoErrors{std::move(style)});
  if (type == "duplicate") return CfRule(CfRule::Duplicate{std::move(style)});
  if (type == "unique") return CfRule(CfRule::Unique{std::move(style)});
  if (type == "top10") {
    CfRule::Top10 r;
    r.bottom = bool_field(rule, "bottom", false);
    r.percent = bool_field(rule, "percent", false);
    if (const json::Value* rank = member(rule, "rank"))
      if (const json::Number* n = rank->as_number())
        r.rank = std::uint32_t(std::clamp(n->as_f64(), 0.0, 4294967295.0));
    r.style = std::move(style);
    return CfRule(std::move(r));
  }
  if (type == "aboveAverage") {
    CfRule::AboveAverage r;
    r.below = bool_field(rule, "below", false);
    r.style = std::move(style);
    return CfRule(std::move(r));
  }
  if (type == "timePeriod")
    return CfRule(
        CfRule::TimePeriod{json_text_field(rule, "period").value_or("today"), std::move(style)});
  if (type == "colorScale") {
    std::vector<model::Color> colors;
    if (const json::Value* given = member(rule, "colors"); given && given->as_array()) {
      for (const json::Value& c : *given->as_array())
        colors.push_back(param_color(&c).value_or(model::Color::automatic()));
    } else {
      colors = {model::Color::from_rgb(0xF8696B), model::Color::from_rgb(0xFFEB84),
                model::Color::from_rgb(0x63BE7B)};
    }
    auto at = [&](std::size_t i) {
      return i < colors.size() ? colors[i] : model::Color::automatic();
    };
    CfRule::ColorScale r;
    if (colors.size() == 2) {
      r.stops = {{CfValueKind(CfValueKind::Min{}), at(0)},
                 {CfValueKind(CfValueKind::Max{}), at(1)}};
    } else {
      r.stops = {{CfValueKind(CfValueKind::Min{}), at(0)},
                 {CfValueKind(CfValueKind::Percentile{50}), at(1)},
                 {CfValueKind(CfValueKind::Max{}), at(2)}};
    }
    return CfRule(std::move(r));
  }
  if (type == "dataBar") {
    CfRule::DataBar r;
    r.min = cf_threshold_param(member(rule, "min"), CfValueKind(CfValueKind::Min{}));
    r.max = cf_threshold_param(member(rule, "max"), CfValueKind(CfValueKind::Max{}));
    for (auto [kind, what] : {std::pair{&r.min, "data bar minimum"}, {&r.max, "data bar maximum"}})
      if (const auto* f = kind->get_if<CfValueKind::Formula>())
        if (auto ok = check_parses(what, f->formula); !ok) return std::unexpected(ok.error());
    r.color = param_color(member(rule, "color")).value_or(model::Color::from_rgb(0x638EC6));
    r.gradient = bool_field(rule, "gradient", true);
    r.show_value = true;
    return CfRule(std::move(r));
  }
  CfRule::IconSet r;
  r.set = json_text_field(rule, "set").value_or("3TrafficLights1");
  r.reverse = bool_field(rule, "reverse", false);
  r.show_value = true;
  return CfRule(std::move(r));
}

std::pair<std::uint32_t, std::uint32_t> base_corner(const std::vector<core::RangeRef>& ranges) {
  std::uint32_t row = 0xFFFF'FFFFu, col = 0xFFFF'FFFFu;
  for (const core::RangeRef& r : ranges) {
    row = std::min(row, r.start.row);
    col = std::min(col, r.start.col);
  }
  return {row, col};
}

bool overlaps(const core::RangeRef& a, const core::RangeRef& b) {
  return a.start.row <= b.end.row && b.start.row <= a.end.row && a.start.col <= b.end.col &&
         b.start.col <= a.end.col;
}

std::optional<std::uint32_t> index_param(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  const json::Number* n = v ? v->as_number() : nullptr;
  if (!n || n->repr != json::Number::Repr::U64) return std::nullopt;
  return std::uint32_t(std::min<std::uint64_t>(n->u, 0xFFFF'FFFFu));
}

}  // namespace

std::string cf_comparison_value(std::string_view text) {
  const std::string_view trimmed = base::trim_white_space(text);
  if (core::parse_number_with_format(trimmed, false)) return std::string(text);
  if (!text.empty() && text.front() == '=') {
    const std::size_t first = text.find_first_not_of('=');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
  }
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    std::string inside(text.substr(1, text.size() - 2));
    std::string rest;
    for (std::size_t i = 0; i < inside.size(); ++i) {
      if (inside[i] == '"' && i + 1 < inside.size() && inside[i + 1] == '"') {
        ++i;
        continue;
      }
      rest += inside[i];
    }
    if (rest.find('"') == std::string::npos) return std::string(text);
  }
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

CfValueKind cf_threshold_param(const json::Value* param, CfValueKind fallback) {
  if (!param || !param->as_object()) return fallback;
  const std::string type = json_text_field(*param, "type").value_or("num");
  double v = 0;
  if (const json::Value* value = member(*param, "value"))
    if (const json::Number* n = value->as_number()) v = n->as_f64();
  if (type == "min") return CfValueKind(CfValueKind::Min{});
  if (type == "max") return CfValueKind(CfValueKind::Max{});
  if (type == "percent") return CfValueKind(CfValueKind::Percent{v});
  if (type == "percentile") return CfValueKind(CfValueKind::Percentile{v});
  if (type == "formula")
    return CfValueKind(CfValueKind::Formula{json_text_field(*param, "value").value_or("")});
  return CfValueKind(CfValueKind::Number{v});
}

std::string shift_formula_text(std::string_view text, std::uint32_t from_row,
                               std::uint32_t from_col, std::uint32_t to_row, std::uint32_t to_col) {
  if (from_row == to_row && from_col == to_col) return std::string(text);
  const bool eq = !text.empty() && text.front() == '=';
  const std::size_t first = text.find_first_not_of('=');
  if (first == std::string_view::npos) return std::string(text);
  auto tree = formula::parse_formula(text.substr(first));
  if (!tree) return std::string(text);
  auto moved = formula::offset_formula_references(std::move(*tree),
                                                  std::int64_t(to_row) - std::int64_t(from_row),
                                                  std::int64_t(to_col) - std::int64_t(from_col));
  return (eq ? "=" : "") + formula::formula_to_text(moved);
}

CommandResult conditional_format_command(EngineState& engine, const json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto ranges = param_ranges(engine, params);
  if (!ranges) return std::unexpected(ranges.error());
  const json::Value* rule = member(params, "rule");
  if (!rule || !rule->as_object()) {
    engine.pending_effects.push_back(PendingEffect{
        PendingEffect::Kind::InterfaceAction, "newFormattingRule", json::Value(json::Object())});
    return json::Value();
  }
  auto built = build_rule(*rule);
  if (!built) return std::unexpected(built.error());
  const std::size_t index = *sheet;
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    auto s = sheet_by_index(ctx.workbook, index);
    if (!s) return std::unexpected(s.error());
    auto& list = (*s)->cond_formats;
    for (model::CondFormat& cf : list) ++cf.priority;
    list.insert(list.begin(), model::CondFormat{*ranges, std::move(*built), 1, false});
    json::Object out;
    out.set("rules", json::Value::u64(list.size()));
    return json::Value(std::move(out));
  });
}

CommandResult clear_rules_command(EngineState& engine, const json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  auto ranges = param_ranges(engine, params);
  if (!ranges) return std::unexpected(ranges.error());
  const json::Value* whole = member(params, "sheet");
  const bool whole_sheet = whole && whole->as_bool() && *whole->as_bool();
  const std::size_t index = *sheet;
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    auto s = sheet_by_index(ctx.workbook, index);
    if (!s) return std::unexpected(s.error());
    auto& list = (*s)->cond_formats;
    if (whole_sheet) {
      list.clear();
      return json::Value();
    }
    for (model::CondFormat& cf : list) {
      const bool had = !cf.ranges.empty();
      const auto [r0, c0] = base_corner(cf.ranges);
      std::erase_if(cf.ranges, [&](const core::RangeRef& r) {
        return std::any_of(ranges->begin(), ranges->end(),
                           [&](const core::RangeRef& t) { return overlaps(r, t); });
      });
      if (!had || cf.ranges.empty()) continue;
      const auto [r1, c1] = base_corner(cf.ranges);
      if (auto* cell_is = std::get_if<CfRule::CellIs>(&cf.rule.data)) {
        cell_is->a = shift_formula_text(cell_is->a, r0, c0, r1, c1);
        if (cell_is->b) cell_is->b = shift_formula_text(*cell_is->b, r0, c0, r1, c1);
      } else if (auto* expr = std::get_if<CfRule::Expression>(&cf.rule.data)) {
        expr->formula = shift_formula_text(expr->formula, r0, c0, r1, c1);
      }
    }
    std::erase_if(list, [](const model::CondFormat& cf) { return cf.ranges.empty(); });
    return json::Value();
  });
}

CommandResult manage_rules_command(EngineState& engine, const json::Value& params) {
  auto sheet = param_sheet(engine, params);
  if (!sheet) return std::unexpected(sheet.error());
  const bool edits =
      member(params, "delete") || member(params, "moveUp") || member(params, "moveDown");
  if (!edits) {
    const Document* d = active_document_or_null(engine);
    if (!d) return std::unexpected(CommandError::no_workbook());
    if (*sheet >= d->workbook->sheets.size())
      return std::unexpected(CommandError::message("no such sheet"));
    json::Array rules;
    for (const model::CondFormat& cf : d->workbook->sheets[*sheet]->cond_formats) {
      auto v = tabulorix::json::cond_format_to_json_value(cf);
      if (!v) return std::unexpected(CommandError::message(v.error().display()));
      rules.push_back(std::move(*v));
    }
    json::Object out;
    out.set("rules", json::Value(std::move(rules)));
    return json::Value(std::move(out));
  }
  const std::size_t index = *sheet;
  return commit_edit(engine, [&](EditContext& ctx) -> CommandResult {
    auto s = sheet_by_index(ctx.workbook, index);
    if (!s) return std::unexpected(s.error());
    auto& list = (*s)->cond_formats;
    if (auto i = index_param(params, "delete"); i && *i < list.size())
      list.erase(list.begin() + *i);
    if (auto i = index_param(params, "moveUp"); i && *i >= 1 && *i < list.size())
      std::swap(list[*i], list[*i - 1]);
    if (auto i = index_param(params, "moveDown"); i && std::uint64_t(*i) + 1 < list.size())
      std::swap(list[*i], list[*i + 1]);
    for (std::size_t k = 0; k < list.size(); ++k) list[k].priority = std::uint32_t(k + 1);
    return json::Value();
  });
}

}  // namespace tabulorix::engine
