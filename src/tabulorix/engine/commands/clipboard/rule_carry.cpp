#include "tabulorix/engine/commands/clipboard/rule_carry.h"

#include <algorithm>
#include <utility>

#include "tabulorix/model/rewrite.h"
#include "tabulorix/model/rule_ranges.h"

namespace tabulorix::engine {
namespace {

std::optional<core::RangeRef> intersect(const core::RangeRef& a, const core::RangeRef& b) {
  const core::RangeRef r{{std::max(a.start.row, b.start.row), std::max(a.start.col, b.start.col)},
                         {std::min(a.end.row, b.end.row), std::min(a.end.col, b.end.col)}};
  if (r.end.row < r.start.row || r.end.col < r.start.col) return std::nullopt;
  return r;
}

std::optional<core::RangeRef> shifted(const core::RangeRef& r, std::int64_t dr, std::int64_t dc) {
  const std::int64_t r0 = r.start.row + dr, r1 = r.end.row + dr;
  const std::int64_t c0 = r.start.col + dc, c1 = r.end.col + dc;
  if (r0 < 0 || c0 < 0 || r1 > core::kLastRow || c1 > core::kLastCol) return std::nullopt;
  return core::RangeRef{{static_cast<std::uint32_t>(r0), static_cast<std::uint32_t>(c0)},
                        {static_cast<std::uint32_t>(r1), static_cast<std::uint32_t>(c1)}};
}

template <class Rule, class EachRebased>
std::vector<Rule> carry(const std::vector<Rule>& rules, const core::RangeRef& block,
                        core::CellRef dest, EachRebased&& each) {
  const std::int64_t dr = std::int64_t(dest.row) - block.start.row;
  const std::int64_t dc = std::int64_t(dest.col) - block.start.col;
  std::vector<Rule> out;
  for (const Rule& rule : rules) {
    const auto stored = model::ranges_top_left(rule.ranges);
    std::vector<core::RangeRef> cut;
    for (const auto& r : rule.ranges)
      if (auto part = intersect(r, block)) cut.push_back(*part);
    if (cut.empty()) continue;
    const auto corner = model::ranges_top_left(cut);
    Rule copy = rule;
    copy.ranges.clear();
    for (const auto& r : cut)
      if (auto moved = shifted(r, dr, dc)) copy.ranges.push_back(*moved);
    if (copy.ranges.empty()) continue;
    if (stored && corner && *stored != *corner)
      each(copy, [&](std::string& t) { t = model::shift_formula_text(t, *stored, *corner); });
    out.push_back(std::move(copy));
  }
  return out;
}

void rewrite_text(std::string& text, const FormulaTreeRewrite& rewrite) {
  model::rewrite_formula_text(
      text, model::RewriteContext{},
      [&](formula::FormulaExpr tree, const model::RewriteContext&) {
        return rewrite(std::move(tree));
      },
      model::FormulaParseForm::Plain);
}

void each_value_text(model::CfValueKind& v, const FormulaTreeRewrite& rewrite) {
  if (auto* f = v.get_if<model::CfValueKind::Formula>()) rewrite_text(f->formula, rewrite);
}

}  // namespace

std::vector<model::CondFormat> carry_cond_formats(const std::vector<model::CondFormat>& rules,
                                                  const core::RangeRef& block, core::CellRef dest) {
  return carry(rules, block, dest,
               [](model::CondFormat& cf, auto&& fn) { model::each_rule_formula(cf.rule, fn); });
}

std::vector<model::Validation> carry_validations(const std::vector<model::Validation>& rules,
                                                 const core::RangeRef& block, core::CellRef dest) {
  return carry(rules, block, dest,
               [](model::Validation& v, auto&& fn) { model::each_validation_formula(v, fn); });
}

void rewrite_cond_format_formulas(std::vector<model::CondFormat>& rules,
                                  const FormulaTreeRewrite& rewrite) {
  for (auto& cf : rules) {
    model::each_rule_formula(cf.rule, [&](std::string& t) { rewrite_text(t, rewrite); });
    if (auto* s = cf.rule.get_if<model::CfRule::ColorScale>()) {
      for (auto& stop : s->stops) each_value_text(stop.first, rewrite);
    } else if (auto* d = cf.rule.get_if<model::CfRule::DataBar>()) {
      each_value_text(d->min, rewrite);
      each_value_text(d->max, rewrite);
    } else if (auto* i = cf.rule.get_if<model::CfRule::IconSet>()) {
      for (auto& t : i->thresholds) each_value_text(t, rewrite);
    }
  }
}

void rewrite_validation_formulas(std::vector<model::Validation>& rules,
                                 const FormulaTreeRewrite& rewrite) {
  for (auto& v : rules)
    model::each_validation_formula(v, [&](std::string& t) { rewrite_text(t, rewrite); });
}

std::expected<void, CommandError> apply_moved_area_rules(
    model::Workbook& workbook, std::size_t source_sheet, std::size_t target_sheet,
    const core::RangeRef& source_area, std::uint32_t anchor_row, std::uint32_t anchor_col,
    std::vector<model::CondFormat> moved_cond_formats,
    std::vector<model::Validation> moved_validations) {
  if (source_sheet >= workbook.sheets.size() || target_sheet >= workbook.sheets.size())
    return std::unexpected(CommandError::message("no such sheet"));
  const std::uint64_t h = std::uint64_t(source_area.end.row) - source_area.start.row;
  const std::uint64_t w = std::uint64_t(source_area.end.col) - source_area.start.col;
  const core::RangeRef destination{
      {anchor_row, anchor_col},
      {static_cast<std::uint32_t>(std::min<std::uint64_t>(anchor_row + h, core::kLastRow)),
       static_cast<std::uint32_t>(std::min<std::uint64_t>(anchor_col + w, core::kLastCol))}};
  {
    model::Sheet& source = model::sheet_make_mut(workbook, source_sheet);
    model::update_cond_format_ranges(source.cond_formats, std::span(&source_area, 1));
    model::update_validation_ranges(source.validations, std::span(&source_area, 1));
  }
  model::Sheet& target = model::sheet_make_mut(workbook, target_sheet);
  model::update_cond_format_ranges(target.cond_formats, std::span(&destination, 1));
  model::update_validation_ranges(target.validations, std::span(&destination, 1));
  for (auto& cf : moved_cond_formats) target.cond_formats.push_back(std::move(cf));
  for (auto& v : moved_validations) target.validations.push_back(std::move(v));
  return {};
}

std::expected<void, CommandError> move_cut_area_rules(
    model::Workbook& workbook, const model::Sheet& source_before, std::size_t source_sheet,
    std::size_t target_sheet, const core::RangeRef& source_area, core::CellRef anchor) {
  auto cond_formats = carry_cond_formats(source_before.cond_formats, source_area, anchor);
  auto validations = carry_validations(source_before.validations, source_area, anchor);
  if (target_sheet != source_sheet) {
    model::qualify_cond_format_formulas(cond_formats, source_before.name);
    model::qualify_validation_formulas(validations, source_before.name);
  }
  return apply_moved_area_rules(workbook, source_sheet, target_sheet, source_area, anchor.row,
                                anchor.col, std::move(cond_formats), std::move(validations));
}

}  // namespace tabulorix::engine
