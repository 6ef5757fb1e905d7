#include "vexil/chart_xml/series.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/unicode.h"
#include "vexil/chart_xml/drawing_colors.h"
#include "vexil/chart_xml/number_forms.h"
#include "vexil/xml/access.h"

namespace vexil::chart_xml {
namespace {

constexpr std::size_t kMaxTrendlineNameChars = 255;
constexpr double kMaxTrendlineMagnitude = 1e12;

void spend(CachePointBudget& budget, std::size_t n) {
  budget.remaining = budget.remaining > n ? budget.remaining - n : 0;
}

const XmlElement* first_of(const XmlElement* e, std::string_view a, std::string_view b) {
  const XmlElement* x = find_child(e, a);
  return x ? x : find_child(e, b);
}

std::optional<double> bounded(const XmlElement* e, std::string_view child) {
  const auto v = raw_decimal(child_val(e, child));
  if (!v || !std::isfinite(*v) || std::fabs(*v) > kMaxTrendlineMagnitude) return std::nullopt;
  return v;
}

std::optional<ParsedTrendline> read_trendline(const XmlElement& t) {
  const auto type = child_val(&t, "trendlineType");
  if (!type) return std::nullopt;
  ParsedTrendline out;
  if (*type == "exp")
    out.kind = ParsedTrendlineKind::Exponential;
  else if (*type == "linear")
    out.kind = ParsedTrendlineKind::Linear;
  else if (*type == "log")
    out.kind = ParsedTrendlineKind::Logarithmic;
  else if (*type == "movingAvg")
    out.kind = ParsedTrendlineKind::MovingAverage;
  else if (*type == "poly")
    out.kind = ParsedTrendlineKind::Polynomial;
  else if (*type == "power")
    out.kind = ParsedTrendlineKind::Power;
  else
    return std::nullopt;
  if (const XmlElement* name = find_child(&t, "name")) {
    const std::string cleaned =
        strip_control_chars(xml::xml_text_deep(*name), kMaxTrendlineNameChars);
    const std::string_view trimmed = base::trim_white_space(cleaned);
    if (!trimmed.empty()) out.name = std::string(trimmed);
  }
  if (out.kind == ParsedTrendlineKind::MovingAverage)
    if (const auto p = count(child_val(&t, "period")))
      out.period = std::clamp<std::uint32_t>(*p, 2, 255);
  if (out.kind == ParsedTrendlineKind::Polynomial)
    if (const auto o = count(child_val(&t, "order")))
      out.order = std::clamp<std::uint32_t>(*o, 2, 6);
  out.forward = bounded(&t, "forward");
  out.backward = bounded(&t, "backward");
  out.intercept = bounded(&t, "intercept");
  out.display_equation = boolean(child_val(&t, "dispEq")).value_or(false);
  out.display_r_squared = boolean(child_val(&t, "dispRSqr")).value_or(false);
  return out;
}

bool is_xy(ParsedChartKind k) {
  return k == ParsedChartKind::Scatter || k == ParsedChartKind::Bubble;
}

const XmlElement* chosen_error_bars(const XmlElement& ser, ParsedChartKind kind) {
  if (!is_xy(kind)) return find_child(&ser, "errBars");
  for (const auto& node : ser.children) {
    const XmlElement* e = node.element();
    if (!e || !has_local_name(*e, "errBars")) continue;
    const XmlElement* dir = find_child(e, "errDir");
    const auto val = attr(dir, "val");
    if (!dir || !val || *val == "y") return e;
  }
  return nullptr;
}

std::optional<std::string> linked_format(const XmlElement* dlbls) {
  const XmlElement* fmt = find_child(dlbls, "numFmt");
  if (!fmt) return std::nullopt;
  const auto linked = attr(fmt, "sourceLinked");
  if (linked && *linked == "1") return std::nullopt;
  const auto code = attr(fmt, "formatCode");
  if (!code) return std::nullopt;
  return std::string(*code);
}

}  // namespace

std::vector<std::string> read_chart_cache(const XmlElement* source, CachePointBudget& budget) {
  std::vector<std::string> out;
  if (!source) return out;
  const std::uint64_t limit = std::min(budget.remaining, kMaxCachePointsPerSource);
  const XmlElement* points = find_descendant(source, "strCache");
  if (!points) points = find_descendant(source, "numCache");
  if (!points) points = find_descendant(source, "strLit");
  if (!points) points = find_descendant(source, "numLit");
  if (points) {
    const std::uint64_t declared = count(child_val(points, "ptCount")).value_or(0);
    out.resize(static_cast<std::size_t>(std::min(declared, limit)));
    std::uint64_t visited = 0;
    for (const auto& node : points->children) {
      const XmlElement* pt = node.element();
      if (!pt || !has_local_name(*pt, "pt")) continue;
      if (visited++ == kMaxCachePointsPerSource) break;
      const std::uint64_t idx = count(attr(pt, "idx")).value_or(0);
      if (idx >= limit) continue;
      const XmlElement* v = find_child(pt, "v");
      if (out.size() < idx + 1) out.resize(static_cast<std::size_t>(idx + 1));
      out[static_cast<std::size_t>(idx)] = v ? xml::xml_text_deep(*v) : std::string();
    }
  } else if (const XmlElement* multi = find_descendant(source, "multiLvlStrCache");
             multi && find_child(multi, "lvl")) {
    const XmlElement* lvl = find_child(multi, "lvl");
    for (const auto& node : lvl->children) {
      const XmlElement* pt = node.element();
      if (!pt || !has_local_name(*pt, "pt")) continue;
      if (out.size() >= limit) break;
      const XmlElement* v = find_child(pt, "v");
      out.push_back(v ? xml::xml_text_deep(*v) : std::string());
    }
  } else if (budget.remaining > 0) {
    if (const XmlElement* v = find_child(source, "v")) out.push_back(xml::xml_text_deep(*v));
  }
  spend(budget, out.size());
  return out;
}

std::optional<std::string> read_series_formula(const XmlElement* source) {
  if (!source) return std::nullopt;
  for (const auto& node : source->children) {
    const XmlElement* ref = node.element();
    if (!ref) continue;
    const std::string_view name = local_name(ref->name);
    if (name != "numRef" && name != "strRef" && name != "multiLvlStrRef") continue;
    const XmlElement* f = find_child(ref, "f");
    if (!f) return std::nullopt;
    // The joined text may be owned by the reference: keep it alive while it is read.
    const xml::XmlTextRef joined = xml::xml_text(*f);
    const std::string_view text = base::trim_white_space(joined);
    if (text.empty() || text.size() > kMaxFormulaBytes) return std::nullopt;
    return std::string(text);
  }
  return std::nullopt;
}

std::vector<std::optional<double>> cache_to_numbers(const std::vector<std::string>& texts) {
  std::vector<std::optional<double>> out;
  out.reserve(texts.size());
  for (const auto& t : texts) {
    auto v = parse_raw_decimal(base::trim_white_space(t));
    out.push_back(v && std::isfinite(*v) ? v : std::nullopt);
  }
  return out;
}

std::vector<std::optional<double>> cache_to_x_values(const std::vector<std::string>& texts) {
  std::vector<std::optional<double>> out;
  out.reserve(texts.size());
  for (const auto& t : texts) out.push_back(parse_raw_decimal(base::trim_white_space(t)));
  return out;
}

SeriesRead read_series(const XmlElement& ser, const SeriesGroupContext& group,
                       CachePointBudget& budget) {
  SeriesRead read;
  ParsedSeries& s = read.series;
  const XmlElement* tx = find_child(&ser, "tx");
  if (tx) {
    auto names = read_chart_cache(tx, budget);
    if (!names.empty()) s.name = std::move(names.front());
  }
  const XmlElement* sp_pr = find_child(&ser, "spPr");
  s.fill = read_drawing_fill(sp_pr);
  if (const XmlElement* ln = find_child(sp_pr, "ln")) s.line = read_line_props(*ln);
  s.smooth = boolean(child_val(&ser, "smooth")).value_or(false);
  if (const auto symbol = child_val(find_child(&ser, "marker"), "symbol");
      symbol && *symbol != "none")
    s.marker_symbol = std::string(*symbol);

  const XmlElement* dlbls = find_child(&ser, "dLbls");
  if (const XmlElement* show = find_child(dlbls, "showVal"))
    s.show_values =
        boolean(attr(show, "val")) == std::optional<bool>(false) ? kValuesHidden : kValuesShown;
  else
    s.show_values = group.show_values == kValuesHidden ? kValuesHidden : kValuesNotStated;

  std::size_t examined = 0;
  for (const auto& node : ser.children) {
    const XmlElement* t = node.element();
    if (!t || !has_local_name(*t, "trendline")) continue;
    if (examined++ == kMaxTrendlinesPerSeries) break;
    if (auto parsed = read_trendline(*t)) s.trendlines.push_back(std::move(*parsed));
  }

  const XmlElement* values_source = first_of(&ser, "val", "yVal");
  std::optional<std::string> values_format;
  if (const XmlElement* cache = find_descendant(values_source, "numCache"))
    if (const XmlElement* code = find_child(cache, "formatCode"))
      values_format = xml::xml_text_deep(*code);
  std::optional<std::string> label_format = linked_format(dlbls);
  if (!label_format) label_format = linked_format(find_child(group.group, "dLbls"));
  if (!label_format) label_format = values_format;
  if (label_format && !label_format->empty()) s.label_number_format = std::move(label_format);

  for (const auto& node : ser.children) {
    const XmlElement* dpt = node.element();
    if (!dpt || !has_local_name(*dpt, "dPt")) continue;
    const auto idx = count(child_val(dpt, "idx"));
    auto fill = read_drawing_fill(find_child(dpt, "spPr"));
    if (idx && fill) s.point_fills.push_back({*idx, std::move(*fill)});
  }

  const XmlElement* cat_source = first_of(&ser, "cat", "xVal");
  read.category_points = read_chart_cache(cat_source, budget);
  if (is_xy(group.kind)) s.x_values = cache_to_x_values(read.category_points);
  s.values = cache_to_numbers(read_chart_cache(values_source, budget));

  if (const XmlElement* bars = chosen_error_bars(ser, group.kind)) {
    ParsedErrorBars eb = default_error_bars();
    if (const auto v = child_val(bars, "errBarType")) eb.bar_type = std::string(*v);
    if (const auto v = child_val(bars, "errValType")) eb.value_type = std::string(*v);
    if (const auto v = raw_decimal(child_val(bars, "val")); v && std::isfinite(*v)) eb.value = *v;
    eb.plus = cache_to_numbers(read_chart_cache(find_child(bars, "plus"), budget));
    eb.minus = cache_to_numbers(read_chart_cache(find_child(bars, "minus"), budget));
    eb.end_cap = boolean(child_val(bars, "noEndCap")) != std::optional<bool>(true);
    s.error_bars = std::move(eb);
  }

  const XmlElement* bubble = find_child(&ser, "bubbleSize");
  s.bubble_sizes = cache_to_numbers(read_chart_cache(bubble, budget));

  s.name_ref = read_series_formula(tx);
  s.categories_ref = read_series_formula(cat_source);
  s.values_ref = read_series_formula(values_source);
  s.bubble_sizes_ref = read_series_formula(bubble);
  s.secondary = group.secondary;
  s.kind = static_cast<std::uint8_t>(group.kind);
  return read;
}

}  // namespace vexil::chart_xml
