#include "tabulorix/xlsx/drawing/chart_import.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/signed_decimal.h"
#include "base/unicode.h"
#include "tabulorix/model/chart_kinds.h"
#include "tabulorix/xlsx/drawing/chart_kinds.h"
#include "tabulorix/xlsx/drawing/local_tree.h"
#include "tabulorix/xlsx/drawing/self_prefix.h"
#include "tabulorix/xlsx/drawing/shapes.h"
#include "vexil/chart_xml/chart_space.h"
#include "vexil/chart_xml/number_forms.h"

namespace tabulorix::xlsx {
namespace {

namespace cx = vexil::chart_xml;
using model::ChartKind;

constexpr std::size_t kMaxTrendlineElements = 16;
constexpr double kMaxForecast = 100000;

std::optional<std::string_view> child_val(const XlsxElement* e, std::string_view name) {
  const XlsxElement* c = local_child(e, name);
  return c ? xml_attr(*c, "val") : std::nullopt;
}

std::vector<std::string> axis_ids(const XlsxElement& group) {
  std::vector<std::string> ids;
  for (const auto& c : group.children)
    if (c.name == "axId")
      if (const auto v = xml_attr(c, "val")) ids.emplace_back(*v);
  return ids;
}

bool is_group(const XlsxElement& e) { return e.name.size() >= 5 && e.name.ends_with("Chart"); }

std::optional<std::uint8_t> scheme_theme_index(cx::SchemeColor c) {
  using S = cx::SchemeColor;
  switch (c) {
    case S::Lt1:
    case S::Bg1:
      return 0;
    case S::Dk1:
    case S::Tx1:
      return 1;
    case S::Lt2:
    case S::Bg2:
      return 2;
    case S::Dk2:
    case S::Tx2:
      return 3;
    case S::Hlink:
      return 10;
    case S::FolHlink:
      return 11;
    case S::PhClr:
      return std::nullopt;
    default:
      return static_cast<std::uint8_t>(4 + static_cast<int>(c) - static_cast<int>(S::Accent1));
  }
}

std::optional<model::Color> color_of(const cx::DrawingColor& c) {
  if (const auto* rgb = std::get_if<cx::Rgba>(&c.base))
    return model::Color::from_rgb((std::uint32_t{rgb->r} << 16) | (std::uint32_t{rgb->g} << 8) |
                                  rgb->b);
  if (const auto* scheme = std::get_if<cx::SchemeColor>(&c.base)) {
    const auto index = scheme_theme_index(*scheme);
    return index ? std::optional(model::Color::from_theme(*index, 0)) : std::nullopt;
  }
  if (const auto* sys = std::get_if<cx::SystemColor>(&c.base))
    return model::Color::from_rgb((std::uint32_t{sys->last.r} << 16) |
                                  (std::uint32_t{sys->last.g} << 8) | sys->last.b);
  return std::nullopt;
}

std::optional<model::Color> solid_color(const std::optional<cx::DrawingFill>& fill) {
  if (!fill) return std::nullopt;
  const auto* c = std::get_if<cx::DrawingColor>(&*fill);
  return c ? color_of(*c) : std::nullopt;
}

struct SeriesEntry {
  const XlsxElement* ser = nullptr;
  bool secondary = false;
  ChartKind kind = ChartKind::ColumnClustered;
};

std::optional<std::string> reference_or_literal(const std::optional<std::string>& ref,
                                                const XlsxElement* ser, std::string_view a,
                                                std::string_view b) {
  if (ref) return strip_self_workbook_prefix(*ref);
  if (!ser) return std::nullopt;
  const XlsxElement* source = local_child(ser, a);
  if (!source && !b.empty()) source = local_child(ser, b);
  return literal_series_formula(source);
}

double forecast(std::optional<double> parsed, const XlsxElement* element, std::string_view name) {
  double v = parsed.value_or(0);
  if (element)
    if (const auto text = child_val(element, name))
      if (const auto d = base::parse_signed_decimal(base::trim_white_space(*text));
          d && std::isfinite(*d))
        v = *d;
  return std::isfinite(v) && v > 0 ? std::min(v, kMaxForecast) : 0.0;
}

model::Trendline import_trendline(const cx::ParsedTrendline& parsed, const XlsxElement* element) {
  model::Trendline t;
  switch (parsed.kind) {
    case cx::ParsedTrendlineKind::Exponential:
      t.kind = model::TrendlineKind::Exponential{};
      break;
    case cx::ParsedTrendlineKind::Linear:
      t.kind = model::TrendlineKind::Linear{};
      break;
    case cx::ParsedTrendlineKind::Logarithmic:
      t.kind = model::TrendlineKind::Logarithmic{};
      break;
    case cx::ParsedTrendlineKind::Power:
      t.kind = model::TrendlineKind::Power{};
      break;
    case cx::ParsedTrendlineKind::Polynomial:
      t.kind = model::TrendlineKind::Polynomial{
          static_cast<std::uint8_t>(std::clamp<std::uint32_t>(parsed.order.value_or(2), 2, 6))};
      break;
    case cx::ParsedTrendlineKind::MovingAverage:
      t.kind = model::TrendlineKind::MovingAverage{
          std::clamp<std::uint32_t>(parsed.period.value_or(2), 2, 255)};
      break;
  }
  t.name = parsed.name;
  t.intercept = parsed.intercept;
  t.forward = forecast(parsed.forward, element, "forward");
  t.backward = forecast(parsed.backward, element, "backward");
  t.display_equation = parsed.display_equation;
  t.display_r_squared = parsed.display_r_squared;
  if (!element) return t;
  if (const XlsxElement* d = local_child(element, "dispEq"))
    t.display_equation = local_attr_bool(*d, "val") != std::optional<bool>(false);
  if (const XlsxElement* d = local_child(element, "dispRSqr"))
    t.display_r_squared = local_attr_bool(*d, "val") != std::optional<bool>(false);
  if (const XlsxElement* ln = local_child(local_child(element, "spPr"), "ln")) {
    if (const XlsxElement* fill = local_child(ln, "solidFill")) t.color = read_fill_color(*fill);
    if (const auto w = xml_attr(*ln, "w"))
      if (const auto d = base::parse_signed_decimal(base::trim_white_space(*w))) {
        const float pt = static_cast<float>(*d / 12700.0);
        if (std::isfinite(pt) && pt >= 0) t.width = pt;
      }
    static constexpr std::pair<std::string_view, model::LineDash> kDashes[] = {
        {"solid", model::LineDash::Solid},
        {"dot", model::LineDash::Dot},
        {"dash", model::LineDash::Dash},
        {"lgDash", model::LineDash::LgDash},
        {"dashDot", model::LineDash::DashDot},
        {"lgDashDot", model::LineDash::LgDashDot},
        {"lgDashDotDot", model::LineDash::LgDashDotDot},
        {"sysDash", model::LineDash::SysDash},
        {"sysDot", model::LineDash::SysDot},
        {"sysDashDot", model::LineDash::SysDashDot},
        {"sysDashDotDot", model::LineDash::SysDashDotDot}};
    if (const auto dash = child_val(ln, "prstDash"))
      for (const auto& [name, value] : kDashes)
        if (name == *dash) t.dash = value;
  }
  return t;
}

bool is_trendline_type(std::optional<std::string_view> v) {
  return v == "exp" || v == "linear" || v == "log" || v == "movingAvg" || v == "poly" ||
         v == "power";
}

}  // namespace

const XlsxElement* find_axis_element(const XlsxElement* plot_area,
                                     const std::vector<std::string_view>& names,
                                     const std::vector<std::string_view>& positions,
                                     const std::vector<std::string>& primary_ids) {
  if (!plot_area) return nullptr;
  const XlsxElement *primary_shown = nullptr, *shown = nullptr, *primary = nullptr,
                    *first = nullptr;
  for (const auto& e : plot_area->children) {
    if (std::find(names.begin(), names.end(), e.name) == names.end()) continue;
    if (!positions.empty()) {
      const auto pos = child_val(&e, "axPos");
      if (!pos || std::find(positions.begin(), positions.end(), *pos) == positions.end()) continue;
    }
    const XlsxElement* del = local_child(&e, "delete");
    const bool deleted = del && local_attr_bool(*del, "val") != std::optional<bool>(false);
    const auto id = child_val(&e, "axId");
    const bool on_primary =
        id && std::find(primary_ids.begin(), primary_ids.end(), *id) != primary_ids.end();
    if (!first) first = &e;
    if (on_primary && !primary) primary = &e;
    if (!deleted && !shown) shown = &e;
    if (on_primary && !deleted && !primary_shown) primary_shown = &e;
  }
  return primary_shown ? primary_shown : shown ? shown : primary ? primary : first;
}

std::string axis_title_text(const XlsxElement& title) {
  const XlsxElement* tx = xlsx_child(title, "tx");
  if (const XlsxElement* rich = local_child(tx, "rich")) {
    std::string out = plain_paragraphs_text(*rich);
    return out.empty() ? "Axis Title" : out;
  }
  if (const XlsxElement* ref = local_child(tx, "strRef")) {
    if (const XlsxElement* v = local_child(local_child(local_child(ref, "strCache"), "pt"), "v"))
      return v->text;
    if (const XlsxElement* f = xlsx_child(*ref, "f"))
      return std::string(base::trim_white_space(f->text));
  }
  return "Axis Title";
}

std::optional<std::string> literal_series_formula(const XlsxElement* source) {
  if (!source) return std::nullopt;
  const XlsxElement* points = local_child(source, "numLit");
  const bool numeric = points != nullptr;
  if (!points) points = local_child(source, "strLit");
  if (!points) return std::nullopt;
  std::string out = "{";
  bool first = true;
  for (const auto& pt : points->children) {
    if (pt.name != "pt") continue;
    const XlsxElement* v = xlsx_child(pt, "v");
    if (!v) continue;
    if (!first) out.push_back(',');
    first = false;
    if (numeric) {
      out += base::trim_white_space(v->text);
    } else {
      out.push_back('"');
      for (char c : v->text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
      }
      out.push_back('"');
    }
  }
  out.push_back('}');
  return out;
}

std::optional<model::Chart> import_chart_part(const XlsxElement& chart_space) {
  const auto parsed = cx::read_chart_space(from_local_element(chart_space));
  if (!parsed) return std::nullopt;
  const XlsxElement* plot_area = local_child(local_child(&chart_space, "chart"), "plotArea");

  std::vector<const XlsxElement*> groups;
  if (plot_area)
    for (const auto& e : plot_area->children)
      if (is_group(e)) groups.push_back(&e);
  std::vector<std::pair<const XlsxElement*, ChartKind>> classified;
  for (const XlsxElement* g : groups)
    if (const auto k = classify_chart_group(*g)) classified.emplace_back(g, *k);
  if (std::any_of(classified.begin(), classified.end(),
                  [](const auto& c) { return local_child(c.first, "ser") != nullptr; }))
    std::erase_if(classified, [](const auto& c) { return local_child(c.first, "ser") == nullptr; });
  const ChartKind chart_kind = classified.empty() ? chart_kind_from_parsed(parsed->kind, plot_area)
                                                  : classified.front().second;

  // Value-axis positions by id; the first axis of an id counts.
  std::vector<std::pair<std::string, std::string>> positions;
  if (plot_area)
    for (const auto& e : plot_area->children) {
      if (e.name != "valAx") continue;
      const auto id = child_val(&e, "axId");
      const auto pos = child_val(&e, "axPos");
      if (!id || !pos) continue;
      if (std::none_of(positions.begin(), positions.end(),
                       [&](const auto& p) { return p.first == *id; }))
        positions.emplace_back(*id, *pos);
    }
  const auto position_of = [&](std::string_view id) -> std::optional<std::string_view> {
    for (const auto& p : positions)
      if (p.first == id) return p.second;
    return std::nullopt;
  };
  std::vector<std::string> primary;
  if (!positions.empty())
    for (const auto& [g, k] : classified) {
      const auto ids = axis_ids(*g);
      if (ids.size() >= 2) {
        const auto pos = position_of(ids[1]);
        if (pos == "b" || pos == "l") {
          primary = ids;
          break;
        }
      }
    }
  if (primary.empty())
    for (const auto& [g, k] : classified)
      if (auto ids = axis_ids(*g); !ids.empty()) {
        primary = std::move(ids);
        break;
      }
  ChartKind axis_kind = chart_kind;
  for (const auto& [g, k] : classified)
    if (axis_ids(*g) == primary) {
      axis_kind = k;
      break;
    }

  model::Chart chart;
  const bool xy = axis_kind == ChartKind::Scatter || axis_kind == ChartKind::ScatterLines ||
                  axis_kind == ChartKind::Bubble;
  const XlsxElement* x_axis = xy ? find_axis_element(plot_area, {"valAx"}, {"b", "t"}, primary)
                                 : find_axis_element(plot_area, {"catAx", "dateAx"}, {}, primary);
  const XlsxElement* y_axis = xy ? find_axis_element(plot_area, {"valAx"}, {"l", "r"}, primary)
                                 : find_axis_element(plot_area, {"valAx"}, {}, primary);
  if (const XlsxElement* t = local_child(x_axis, "title")) chart.x_title = axis_title_text(*t);
  if (const XlsxElement* t = local_child(y_axis, "title")) chart.y_title = axis_title_text(*t);

  std::vector<SeriesEntry> entries;
  for (const XlsxElement* g : groups) {
    const auto d = classify_chart_group(*g);
    const auto ids = axis_ids(*g);
    const bool secondary = !ids.empty() && ids != primary;
    for (const auto& ser : g->children)
      if (ser.name == "ser")
        entries.push_back({&ser, secondary, d ? refine_series_kind(*g, *d, ser) : chart_kind});
  }

  chart.data_labels = parsed->show_values;
  struct Imported {
    model::Series series;
    ChartKind kind;
    const XlsxElement* ser;
  };
  std::vector<Imported> imported;
  for (std::size_t i = 0; i < parsed->series.size(); ++i) {
    const cx::ParsedSeries& p = parsed->series[i];
    if (p.show_values == cx::kValuesShown) chart.data_labels = true;
    const SeriesEntry* entry = i < entries.size() ? &entries[i] : nullptr;
    const XlsxElement* ser = entry ? entry->ser : nullptr;
    model::Series s;
    ChartKind kind = chart_kind;
    if (entry) {
      s.secondary = entry->secondary;
      kind = entry->kind;
    } else {
      s.secondary = p.secondary;
      if (p.kind != cx::kSeriesKindOfChart)
        kind = chart_kind_from_parsed(static_cast<cx::ParsedChartKind>(p.kind), plot_area);
    }
    s.color = solid_color(p.fill);
    if (!s.color && p.line) s.color = solid_color(p.line->fill);
    if (!s.color)
      if (const XlsxElement* fill =
              local_child(local_child(local_child(ser, "marker"), "spPr"), "solidFill"))
        s.color = read_fill_color(*fill);
    if (p.name_ref)
      s.name = strip_self_workbook_prefix(*p.name_ref);
    else if (!p.name.empty())
      s.name = p.name;
    s.categories = reference_or_literal(p.categories_ref, ser, "cat", "xVal");
    s.values = reference_or_literal(p.values_ref, ser, "val", "yVal").value_or("");
    s.bubble_sizes = reference_or_literal(p.bubble_sizes_ref, ser, "bubbleSize", "");
    if (ser) {
      const XlsxElement* smooth = local_child(ser, "smooth");
      s.smooth = smooth && local_attr_bool(*smooth, "val") != std::optional<bool>(false);
    } else {
      s.smooth = p.smooth;
    }
    std::vector<const XlsxElement*> trend_elements;
    if (ser) {
      std::size_t examined = 0;
      for (const auto& t : ser->children) {
        if (t.name != "trendline") continue;
        if (examined++ == kMaxTrendlineElements) break;
        if (is_trendline_type(child_val(&t, "trendlineType"))) trend_elements.push_back(&t);
      }
    }
    for (std::size_t t = 0; t < p.trendlines.size(); ++t)
      s.trendlines.push_back(import_trendline(
          p.trendlines[t], t < trend_elements.size() ? trend_elements[t] : nullptr));
    imported.push_back({std::move(s), kind, ser});
  }

  if (imported.size() >= 2) {
    std::vector<std::uint32_t> orders;
    for (const auto& im : imported) {
      const auto v = child_val(im.ser, "order");
      const auto o = v ? cx::parse_strict_u32(*v) : std::nullopt;
      if (!o) break;
      orders.push_back(*o);
    }
    if (orders.size() == imported.size()) {
      std::vector<std::size_t> index(imported.size());
      for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
      std::stable_sort(index.begin(), index.end(),
                       [&](std::size_t a, std::size_t b) { return orders[a] < orders[b]; });
      std::vector<Imported> sorted;
      sorted.reserve(imported.size());
      for (std::size_t i : index) sorted.push_back(std::move(imported[i]));
      imported = std::move(sorted);
    }
  }

  if (!parsed->legend_position)
    chart.legend = model::LegendPosition::None;
  else if (*parsed->legend_position == "b")
    chart.legend = model::LegendPosition::Bottom;
  else if (*parsed->legend_position == "t")
    chart.legend = model::LegendPosition::Top;
  else if (*parsed->legend_position == "l")
    chart.legend = model::LegendPosition::Left;
  else
    chart.legend = model::LegendPosition::Right;

  chart.hole_size = 75;
  if (local_child(plot_area, "doughnutChart")) {
    const double h = std::round(parsed->doughnut_hole_size * 100);
    chart.hole_size = static_cast<std::uint8_t>(std::isnan(h) ? 10 : std::clamp(h, 10.0, 90.0));
  }
  if (parsed->pivot_source && !parsed->pivot_source->empty()) {
    const std::string& name = *parsed->pivot_source;
    const auto close = name.starts_with('[') ? name.find(']', 1) : std::string::npos;
    if (close == std::string::npos)
      chart.pivot = name;
    else if (close + 1 < name.size())
      chart.pivot = name.substr(close + 1);
  }
  chart.title = parsed->title;
  if (parsed->data_table)
    chart.data_table =
        model::ChartDataTable{parsed->data_table->show_keys, parsed->data_table->horizontal_border,
                              parsed->data_table->vertical_border, parsed->data_table->outline};
  chart.style = parsed->style;
  chart.first_slice_angle = parsed->first_slice_angle;
  chart.gridlines = parsed->value_axis.major_gridlines;
  chart.by_rows = false;
  chart.kind = chart_kind;
  std::vector<ChartKind> kinds;
  for (auto& im : imported) {
    chart.series.push_back(std::move(im.series));
    kinds.push_back(im.kind);
  }
  model::apply_series_kinds(chart, kinds, chart_kind);
  return chart;
}

}  // namespace tabulorix::xlsx
