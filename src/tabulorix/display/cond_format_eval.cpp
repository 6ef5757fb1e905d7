#include "tabulorix/display/cond_format_eval.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "base/unicode.h"
#include "tabulorix/calc/recalc/ad_hoc.h"
#include "tabulorix/calc/recalc/passes.h"
#include "tabulorix/core/compare.h"
#include "tabulorix/core/date.h"
#include "tabulorix/core/input.h"
#include "tabulorix/formula/ref_adjust.h"
#include "tabulorix/formula/tree_walk.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

namespace tabulorix::display {

namespace {

using core::Value;
using Rule = model::CfRule;

bool contains(const core::RangeRef& r, std::uint32_t row, std::uint32_t col) {
  return model::range_contains(r, row, col);
}

// Where the rule's formulas are written: the smallest start row and column of its ranges.
core::CellRef formula_base(const model::CondFormat& cf) {
  core::CellRef base{UINT32_MAX, UINT32_MAX};
  for (const core::RangeRef& r : cf.ranges) {
    base.row = std::min(base.row, r.start.row);
    base.col = std::min(base.col, r.start.col);
  }
  return base;
}

// The rule's formula moved from its base cell to this cell and evaluated there.
Value eval_shifted(const model::Workbook& wb, std::size_t sheet, std::uint32_t row,
                   std::uint32_t col, core::CellRef base, std::string_view text) {
  auto tree = model::formula_tree(model::formula_from_text(text));
  if (!tree) return Value::error(core::ErrorKind::Name);
  auto moved = formula::offset_formula_references(formula::clone_formula_tree(*tree),
                                                  std::int64_t(row) - base.row,
                                                  std::int64_t(col) - base.col);
  return calc::eval_formula(wb, sheet, row, col, moved);
}

// An error's literal; otherwise the value as text ("" when that fails).
std::string cell_text(const Value& v) {
  if (v.is_error()) return std::string(core::error_literal(v.as_error()));
  auto t = core::value_to_text(v);
  return t ? *t : std::string();
}

enum class StatsMode { None, Numbers, Texts };

StatsMode stats_mode(const Rule& rule) {
  switch (rule.kind()) {
    case Rule::Kind::Top10:
    case Rule::Kind::AboveAverage:
    case Rule::Kind::DataBar:
    case Rule::Kind::IconSet:
      return StatsMode::Numbers;
    case Rule::Kind::ColorScale: {
      const auto n = rule.get_if<Rule::ColorScale>()->stops.size();
      return n == 2 || n == 3 ? StatsMode::Numbers : StatsMode::None;
    }
    case Rule::Kind::Duplicate:
    case Rule::Kind::Unique:
      return StatsMode::Texts;
    default:
      return StatsMode::None;
  }
}

CfRangeStats compute_stats(const model::Sheet& sheet, const model::CondFormat& cf, StatsMode mode) {
  CfRangeStats st;
  auto used = model::sheet_used_range(sheet);
  std::size_t visited = 0;
  auto take = [&](const Value& v) {
    if (mode == StatsMode::Numbers) {
      if (v.is_number()) st.numbers.push_back(v.as_number());
    } else if (!v.is_empty()) {
      ++st.text_counts[base::to_lower(cell_text(v))];
    }
    return ++visited < kMaxCfStatsPositions;
  };
  std::set<std::pair<core::CellRef, core::CellRef>> done;
  bool more = used.has_value();
  for (const core::RangeRef& r : cf.ranges) {
    if (!more) break;
    core::RangeRef clip{
        {std::max(r.start.row, used->start.row), std::max(r.start.col, used->start.col)},
        {std::min(r.end.row, used->end.row), std::min(r.end.col, used->end.col)}};
    if (clip.start.row > clip.end.row || clip.start.col > clip.end.col) continue;
    if (!done.insert({clip.start, clip.end}).second) continue;
    more = model::walk_cells_in(sheet.cells, clip,
                                [&](std::uint32_t row, std::uint32_t col, const model::Cell&) {
                                  return take(model::cell_value(sheet, row, col));
                                });
    if (!more) break;
    model::spilled_values_in(sheet.spill_values, clip,
                             [&](const core::CellRef& at, const Value& v) {
                               if (model::cell_store_get(sheet.cells, at.row, at.col)) return true;
                               more = take(v);
                               return more;
                             });
  }
  std::sort(st.numbers.begin(), st.numbers.end());
  double sum = 0;
  for (double x : st.numbers) sum += x;
  const double count = st.numbers.empty() ? 1.0 : double(st.numbers.size());
  st.mean = sum / count;
  double squares = 0;
  for (double x : st.numbers) squares += (x - st.mean) * (x - st.mean);
  st.std_deviation = std::sqrt(squares / count);
  return st;
}

const CfRangeStats& stats_for(CfStatsCache& cache, const model::Sheet& sheet, std::size_t index,
                              const model::CondFormat& cf) {
  auto it = cache.rules.find(index);
  if (it == cache.rules.end())
    it = cache.rules.emplace(index, compute_stats(sheet, cf, stats_mode(cf.rule))).first;
  return it->second;
}

bool compare_holds(model::CompareOp op, const Value& x, const Value& a, const Value& b) {
  using enum model::CompareOp;
  const core::Ordering c = core::compare_values(x, a);
  switch (op) {
    case Equal:
      return c == core::Ordering::Equal;
    case NotEqual:
      return c != core::Ordering::Equal;
    case Greater:
      return c == core::Ordering::Greater;
    case Less:
      return c == core::Ordering::Less;
    case GreaterOrEqual:
      return c != core::Ordering::Less;
    case LessOrEqual:
      return c != core::Ordering::Greater;
    case Between:
    case NotBetween: {
      const bool swap = core::compare_values(a, b) == core::Ordering::Greater;
      const Value& lo = swap ? b : a;
      const Value& hi = swap ? a : b;
      const bool inside = core::compare_values(x, lo) != core::Ordering::Less &&
                          core::compare_values(x, hi) != core::Ordering::Greater;
      return op == Between ? inside : !inside;
    }
  }
  return false;
}

bool time_period_matches(std::string_view period, double value, const model::Workbook& wb,
                         const CfStatsCache& cache) {
  const bool d1904 = wb.date_system == model::DateSystem::D1904;
  double now = cache.now ? *cache.now : calc::pass_now(std::nullopt);
  if (d1904) now -= 1462;
  const double today = std::floor(now), d = std::floor(value);
  if (period == "today") return d == today;
  if (period == "yesterday") return d == today - 1;
  if (period == "tomorrow") return d == today + 1;
  if (period == "last7Days") return today - 7 < d && d <= today;
  if (period == "lastWeek" || period == "thisWeek" || period == "nextWeek") {
    auto parts = core::serial_to_date_parts(d1904, today);
    if (!parts) return false;
    const double s = today - parts->weekday;
    if (period == "lastWeek") return s - 7 <= d && d < s;
    if (period == "thisWeek") return s <= d && d < s + 7;
    return s + 7 <= d && d < s + 14;
  }
  int offset = 0;
  if (period == "lastMonth")
    offset = -1;
  else if (period == "nextMonth")
    offset = 1;
  else if (period != "thisMonth")
    return false;
  auto today_parts = core::serial_to_date_parts(d1904, today);
  std::int64_t year = today_parts ? today_parts->year : 2026;
  std::int64_t month = (today_parts ? std::int64_t(today_parts->month) : 1) + offset;
  if (month == 0) month = 12, --year;
  if (month == 13) month = 1, ++year;
  auto cell = core::serial_to_date_parts(d1904, d);
  return cell && cell->year == year && std::int64_t(cell->month) == month;
}

const model::Style* rule_style(const Rule& rule) {
  return std::visit(
      [](const auto& r) -> const model::Style* {
        if constexpr (requires { r.style; }) return &r.style;
        return nullptr;
      },
      rule.data);
}

// Whether a style rule holds for the cell.
bool style_rule_matches(CfStatsCache& cache, const model::Workbook& wb, std::size_t sheet_index,
                        std::uint32_t row, std::uint32_t col, const Value& v, std::size_t index,
                        const model::CondFormat& cf) {
  const model::Sheet& sheet = *wb.sheets[sheet_index];
  const Rule& rule = cf.rule;
  auto lower_text = [&] { return base::to_lower(cell_text(v)); };
  auto lower = [](std::string_view t) { return base::to_lower(t); };
  switch (rule.kind()) {
    case Rule::Kind::CellIs: {
      if (v.is_error()) return false;
      const auto& r = *rule.get_if<Rule::CellIs>();
      const core::CellRef base = formula_base(cf);
      const Value a = eval_shifted(wb, sheet_index, row, col, base, r.a);
      const Value b = r.b ? eval_shifted(wb, sheet_index, row, col, base, *r.b) : Value();
      return compare_holds(r.op, v, a, b);
    }
    case Rule::Kind::Expression: {
      const Value x = eval_shifted(wb, sheet_index, row, col, formula_base(cf),
                                   rule.get_if<Rule::Expression>()->formula);
      if (x.is_error()) return false;
      auto b = core::value_to_bool(x);
      return b && *b;
    }
    case Rule::Kind::ContainsText:
      return !v.is_error() &&
             lower_text().find(lower(rule.get_if<Rule::ContainsText>()->text)) != std::string::npos;
    case Rule::Kind::NotContainsText:
      return v.is_error() || lower_text().find(lower(rule.get_if<Rule::NotContainsText>()->text)) ==
                                 std::string::npos;
    case Rule::Kind::BeginsWith:
      return !v.is_error() &&
             lower_text().starts_with(lower(rule.get_if<Rule::BeginsWith>()->text));
    case Rule::Kind::EndsWith:
      return !v.is_error() && lower_text().ends_with(lower(rule.get_if<Rule::EndsWith>()->text));
    case Rule::Kind::Blanks:
      return !v.is_error() && (v.is_empty() || base::trim_white_space(cell_text(v)).empty());
    case Rule::Kind::NoBlanks:
      return !v.is_empty() && !base::trim_white_space(cell_text(v)).empty();
    case Rule::Kind::Errors:
      return v.is_error();
    case Rule::Kind::NoErrors:
      return !v.is_error();
    case Rule::Kind::Duplicate:
    case Rule::Kind::Unique: {
      if (v.is_empty()) return false;
      const CfRangeStats& st = stats_for(cache, sheet, index, cf);
      auto it = st.text_counts.find(lower_text());
      if (it == st.text_counts.end()) return false;
      return rule.kind() == Rule::Kind::Duplicate ? it->second >= 2 : it->second == 1;
    }
    case Rule::Kind::Top10: {
      if (!v.is_number()) return false;
      const CfRangeStats& st = stats_for(cache, sheet, index, cf);
      if (st.numbers.empty()) return false;
      const auto& r = *rule.get_if<Rule::Top10>();
      const std::uint64_t n = st.numbers.size();
      std::uint64_t k = r.percent ? std::max<std::uint64_t>(1, n * r.rank / 100) : r.rank;
      k = k == 0 ? 1 : std::min(k, n);
      return r.bottom ? v.as_number() <= st.numbers[k - 1] : v.as_number() >= st.numbers[n - k];
    }
    case Rule::Kind::AboveAverage: {
      if (!v.is_number()) return false;
      const CfRangeStats& st = stats_for(cache, sheet, index, cf);
      const auto& r = *rule.get_if<Rule::AboveAverage>();
      const double sd = r.below ? -st.std_deviation : st.std_deviation;
      const double t = st.mean + r.std_dev * sd;
      const double x = v.as_number();
      return r.below ? (x < t || (x == t && r.equal)) : (x > t || (x == t && r.equal));
    }
    case Rule::Kind::TimePeriod:
      return v.is_number() &&
             time_period_matches(rule.get_if<Rule::TimePeriod>()->period, v.as_number(), wb, cache);
    default:
      return false;
  }
}

// A later matching rule fills in only what the gathered style leaves unstated.
void fill_in(model::Style& into, const model::Style& from) {
  if (into.font.color.is_auto()) into.font.color = from.font.color;
  into.font.bold = into.font.bold || from.font.bold;
  into.font.italic = into.font.italic || from.font.italic;
  into.font.strike = into.font.strike || from.font.strike;
  if (into.font.underline == model::Underline::None) into.font.underline = from.font.underline;
  if (into.fill.pattern == model::PatternType::None) into.fill = from.fill;
  for (auto side : {&model::Borders::left, &model::Borders::right, &model::Borders::top,
                    &model::Borders::bottom, &model::Borders::diag_down, &model::Borders::diag_up})
    if ((into.borders.*side).style == model::BorderStyle::None)
      into.borders.*side = from.borders.*side;
  if (into.num_fmt.view() == "General") into.num_fmt = from.num_fmt;
  if (!into.align.reading_order) into.align.reading_order = from.align.reading_order;
}

std::uint8_t lerp_channel(std::uint32_t a, std::uint32_t b, double t) {
  const double x = double(a) + t * (double(b) - double(a));
  return std::uint8_t(std::clamp(std::round(x), 0.0, 255.0));
}

std::uint32_t lerp_color(std::uint32_t a, std::uint32_t b, double t) {
  t = t >= 0 ? std::min(t, 1.0) : 0.0;  // NaN too: the channels are converted to integers
  std::uint32_t out = 0;
  for (int shift : {16, 8, 0})
    out |= std::uint32_t(lerp_channel((a >> shift) & 0xFF, (b >> shift) & 0xFF, t)) << shift;
  return out;
}

std::uint32_t icon_count(std::string_view set) {
  if (set.empty() || set.front() < '0' || set.front() > '9') return 3;
  return std::clamp<std::uint32_t>(std::uint32_t(set.front() - '0'), 3, 5);
}

// (x - lo) / (hi - lo), from halves where a difference overflows between the largest numbers.
double fraction_between(double x, double lo, double hi) {
  const double part = x - lo, whole = hi - lo;
  if (std::isfinite(part) && std::isfinite(whole)) return part / whole;
  return (x * 0.5 - lo * 0.5) / (hi * 0.5 - lo * 0.5);
}

double threshold_from_value(const Value& v) {
  if (v.is_number()) return v.as_number();
  if (v.is_text()) {
    auto n = core::parse_number_with_format(base::trim_white_space(v.as_text()), false);
    return n ? n->number : 0;
  }
  if (v.is_bool()) return v.as_bool() ? 1 : 0;
  if (v.is_array()) {
    const core::Array& a = v.as_array();
    return a.data.empty() ? 0 : threshold_from_value(a.data.front());
  }
  return 0;
}

}  // namespace

std::uint32_t color_rgb(const model::Color& color, const model::Theme& theme,
                        std::uint32_t when_auto) {
  auto packed = model::resolve_color(color, theme);
  if (!packed) return when_auto;
  // Packed colours keep red in the low byte.
  return ((*packed & 0xFFu) << 16) | (*packed & 0xFF00u) | ((*packed >> 16) & 0xFFu);
}

double cf_threshold_value(const model::Workbook& workbook, std::size_t sheet, std::uint32_t row,
                          std::uint32_t col, const CfRangeStats& stats,
                          const model::CfValueKind& threshold) {
  using K = model::CfValueKind;
  const auto& nums = stats.numbers;
  const double lo = nums.empty() ? 0 : nums.front(), hi = nums.empty() ? 0 : nums.back();
  switch (threshold.kind()) {
    case K::Kind::Min:
      return lo;
    case K::Kind::Max:
      return hi;
    case K::Kind::Number:
      return threshold.get_if<K::Number>()->value;
    case K::Kind::Percent:
      return lo + (hi - lo) * threshold.get_if<K::Percent>()->value / 100;
    case K::Kind::Percentile: {
      if (nums.empty()) return 0;
      const double d = std::clamp(threshold.get_if<K::Percentile>()->value / 100, 0.0, 1.0) *
                       double(nums.size() - 1);
      const auto a = std::size_t(std::floor(d)), b = std::size_t(std::ceil(d));
      return nums[a] + (d - double(a)) * (nums[b] - nums[a]);
    }
    case K::Kind::Formula:
      return threshold_from_value(calc::eval_formula_text(workbook, sheet, row, col,
                                                          threshold.get_if<K::Formula>()->formula));
  }
  return 0;
}

std::vector<model::CfValueKind> icon_set_default_thresholds(std::string_view set) {
  const std::uint32_t n = icon_count(set);
  std::vector<model::CfValueKind> out;
  for (std::uint32_t i = 0; i < n; ++i)
    out.emplace_back().data.emplace<model::CfValueKind::Percent>(std::round(double(i) * 100.0 / n));
  return out;
}

std::optional<CfDisplay> evaluate_conditional_formats(CfStatsCache& cache,
                                                      const model::Workbook& workbook,
                                                      std::size_t sheet_index, std::uint32_t row,
                                                      std::uint32_t col) {
  if (sheet_index >= workbook.sheets.size()) return std::nullopt;
  const model::Sheet& sheet = *workbook.sheets[sheet_index];
  if (sheet.cond_formats.empty()) return std::nullopt;
  const Value v = model::cell_value(sheet, row, col);
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < sheet.cond_formats.size(); ++i) {
    const auto& ranges = sheet.cond_formats[i].ranges;
    if (std::any_of(ranges.begin(), ranges.end(),
                    [&](const core::RangeRef& r) { return contains(r, row, col); }))
      order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return sheet.cond_formats[a].priority < sheet.cond_formats[b].priority;
  });
  CfDisplay out;
  bool applied = false, scale_seen = false, bar_seen = false, icon_seen = false;
  for (std::size_t index : order) {
    const model::CondFormat& cf = sheet.cond_formats[index];
    const Rule& rule = cf.rule;
    if (const model::Style* style = rule_style(rule)) {
      if (!style_rule_matches(cache, workbook, sheet_index, row, col, v, index, cf)) continue;
      applied = true;
      if (!out.style)
        out.style = *style;
      else
        fill_in(*out.style, *style);
      if (cf.stop_if_true) break;
      continue;
    }
    if (!v.is_number()) continue;
    const double x = v.as_number();
    if (const auto* scale = rule.get_if<Rule::ColorScale>()) {
      const auto& stops = scale->stops;
      // A scale of another size is ignored, so it does not hide the next one.
      if (scale_seen || (stops.size() != 2 && stops.size() != 3)) continue;
      scale_seen = true;
      const CfRangeStats& st = stats_for(cache, sheet, index, cf);
      std::vector<std::pair<double, std::uint32_t>> s;
      for (const auto& [threshold, color] : stops)
        s.emplace_back(cf_threshold_value(workbook, sheet_index, row, col, st, threshold),
                       color_rgb(color, workbook.theme, 0xFFFFFF));
      if (s.size() == 2 || x <= s[1].first) {
        const double t = s[1].first > s[0].first ? fraction_between(x, s[0].first, s[1].first) : 0;
        out.scale_color = lerp_color(s[0].second, s[1].second, t);
      } else {
        const double t = s[2].first > s[1].first ? fraction_between(x, s[1].first, s[2].first) : 1;
        out.scale_color = lerp_color(s[1].second, s[2].second, t);
      }
      applied = true;
    } else if (const auto* bar = rule.get_if<Rule::DataBar>()) {
      if (bar_seen) continue;
      bar_seen = true;
      const CfRangeStats& st = stats_for(cache, sheet, index, cf);
      const double lo =
          std::min(0.0, cf_threshold_value(workbook, sheet_index, row, col, st, bar->min));
      const double hi = cf_threshold_value(workbook, sheet_index, row, col, st, bar->max);
      const double t = hi > lo ? std::clamp(fraction_between(x, lo, hi), 0.0, 1.0) : 1.0;
      const float tf = float(t);
      out.bar = CfBar{tf > 0 ? 0.9f * tf + 0.1f : 0.0f,
                      color_rgb(bar->color, workbook.theme, 0x638EC6), bar->gradient};
      if (!bar->show_value) out.hide_value = true;
      applied = true;
    } else if (const auto* icons = rule.get_if<Rule::IconSet>()) {
      if (icon_seen) continue;
      icon_seen = true;
      const CfRangeStats& st = stats_for(cache, sheet, index, cf);
      const std::uint32_t n = icon_count(icons->set);
      std::vector<model::CfValueKind> compared;
      if (icons->thresholds.size() == n)
        compared.assign(icons->thresholds.begin() + 1, icons->thresholds.end());
      else if (icons->thresholds.size() == n - 1)
        compared = icons->thresholds;
      else {
        auto defaults = icon_set_default_thresholds(icons->set);
        compared.assign(defaults.begin() + 1, defaults.end());
      }
      std::uint32_t at = 0;
      for (const auto& t : compared)
        if (x >= cf_threshold_value(workbook, sheet_index, row, col, st, t)) ++at;
      if (icons->reverse) at = at > n - 1 ? 0 : n - 1 - at;
      at = std::min(at, n - 1);
      out.icon = CfIcon{icons->set, at};
      if (!icons->show_value) out.hide_value = true;
      applied = true;
    }
  }
  if (!applied) return std::nullopt;
  return out;
}

}  // namespace tabulorix::display
