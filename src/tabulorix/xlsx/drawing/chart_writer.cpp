#include "tabulorix/xlsx/drawing/chart_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "tabulorix/formula/parser.h"
#include "tabulorix/model/chart_kinds.h"
#include "tabulorix/xlsx/drawing/chart_data_refs.h"
#include "tabulorix/xlsx/drawing/shapes.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using model::ChartKind;
using G = ChartGroupKind;

const char* flag(bool b) { return b ? "1" : "0"; }

// The srgbClr element of a colour; empty for Auto and none.
std::string clr(const std::optional<model::Color>& color, const model::Theme& theme) {
  if (!color || color->is_auto()) return {};
  std::uint32_t rgb = 0;
  if (color->kind == model::Color::Kind::Rgb) {
    rgb = color->rgb & 0xFFFFFF;
  } else {
    const std::uint32_t base = color->theme < 12 ? theme.colors[color->theme] : 0;
    // apply_color_tint works on packed colours (red in the low byte).
    const std::uint32_t packed = ((base >> 16) & 0xFF) | (base & 0xFF00) | ((base & 0xFF) << 16);
    const std::uint32_t tinted = model::apply_color_tint(packed, color->tint / 1000.0);
    rgb = ((tinted & 0xFF) << 16) | (tinted & 0xFF00) | ((tinted >> 16) & 0xFF);
  }
  return fmt::format("<a:srgbClr val=\"{:02X}{:02X}{:02X}\"/>", (rgb >> 16) & 0xFF,
                     (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::string_view dash_name(model::LineDash d) {
  static constexpr std::string_view kNames[] = {"solid",   "dot",        "dash",         "lgDash",
                                                "dashDot", "lgDashDot",  "lgDashDotDot", "sysDash",
                                                "sysDot",  "sysDashDot", "sysDashDotDot"};
  return kNames[static_cast<std::size_t>(d)];
}

std::string write_trendline(const model::Trendline& t, const model::Theme& theme) {
  std::string out = "<c:trendline>";
  if (t.name) out += "<c:name>" + vexil::xml::xml_escape_text(*t.name) + "</c:name>";
  const std::string color = clr(t.color, theme);
  if (!color.empty() || t.width || t.dash) {
    out += "<c:spPr><a:ln";
    if (t.width && std::isfinite(*t.width)) {
      const double w = std::round(static_cast<double>(*t.width) * 12700);
      out += fmt::format(" w=\"{}\"", static_cast<std::int64_t>(
                                          std::isnan(w) ? 0 : std::clamp(w, 0.0, 20116800.0)));
    }
    out += " cap=\"rnd\">";
    if (!color.empty()) out += "<a:solidFill>" + color + "</a:solidFill>";
    if (t.dash) out += fmt::format("<a:prstDash val=\"{}\"/>", dash_name(*t.dash));
    out += "</a:ln></c:spPr>";
  }
  using TK = model::TrendlineKind::Kind;
  static constexpr std::string_view kTypes[] = {"linear", "exp",   "log",
                                                "poly",   "power", "movingAvg"};
  out +=
      fmt::format("<c:trendlineType val=\"{}\"/>", kTypes[static_cast<std::size_t>(t.kind.kind())]);
  if (t.kind.kind() == TK::Polynomial)
    out += fmt::format(
        "<c:order val=\"{}\"/>",
        std::clamp<int>(t.kind.get_if<model::TrendlineKind::Polynomial>()->order, 2, 6));
  if (t.kind.kind() == TK::MovingAverage)
    out += fmt::format("<c:period val=\"{}\"/>",
                       std::clamp<std::uint32_t>(
                           t.kind.get_if<model::TrendlineKind::MovingAverage>()->period, 2, 255));
  if (t.forward > 0 && std::isfinite(t.forward))
    out += fmt::format("<c:forward val=\"{}\"/>", xlsx_format_number(t.forward));
  if (t.backward > 0 && std::isfinite(t.backward))
    out += fmt::format("<c:backward val=\"{}\"/>", xlsx_format_number(t.backward));
  if (t.intercept && std::isfinite(*t.intercept))
    out += fmt::format("<c:intercept val=\"{}\"/>", xlsx_format_number(*t.intercept));
  out += fmt::format("<c:dispRSqr val=\"{}\"/><c:dispEq val=\"{}\"/>", flag(t.display_r_squared),
                     flag(t.display_equation));
  if (t.display_r_squared || t.display_equation)
    out += "<c:trendlineLbl><c:numFmt formatCode=\"General\" sourceLinked=\"0\"/></c:trendlineLbl>";
  return out + "</c:trendline>";
}

bool has_text(const std::optional<std::string>& s) { return s && !s->empty(); }

ChartAxisLayout axis(std::uint32_t id, std::uint32_t cross, bool category, std::string_view pos) {
  ChartAxisLayout a;
  a.id = id;
  a.cross_id = cross;
  a.category = category;
  a.position = pos;
  return a;
}

// The axes of a pass, decided by its first group that has axes.
std::optional<std::pair<ChartAxisLayout, ChartAxisLayout>> axes_for(
    const std::vector<ChartGroup>& groups, bool secondary) {
  for (const auto& g : groups) {
    if (g.kind == G::Pie || g.kind == G::Doughnut) continue;
    const std::uint32_t a = secondary ? 3 : 1, b = secondary ? 4 : 2;
    const std::string_view value_pos = secondary ? "r" : "l";
    if (g.kind == G::Bar && g.direction == 1)
      return std::pair{axis(a, b, true, "l"), axis(b, a, false, secondary ? "t" : "b")};
    if (g.kind == G::Scatter || g.kind == G::Bubble)
      return std::pair{axis(a, b, false, "b"), axis(b, a, false, value_pos)};
    return std::pair{axis(a, b, true, "b"), axis(b, a, false, value_pos)};
  }
  return std::nullopt;
}

std::string write_group(const ChartGroup& g, const SeriesKinds& kinds, const model::Chart& chart,
                        std::uint32_t a, std::uint32_t b, const model::Workbook& wb,
                        std::size_t sheet) {
  std::string s;
  for (const auto& [index, series] : g.series) {
    const ChartKind k =
        index < kinds.size() && kinds[index] ? *kinds[index] : ChartKind::ColumnClustered;
    s += write_chart_series(*series, index, g, k, wb, sheet);
  }
  const std::string l = fmt::format(
      "<c:dLbls><c:showLegendKey val=\"0\"/><c:showVal val=\"{}\"/><c:showCatName "
      "val=\"0\"/><c:showSerName "
      "val=\"0\"/><c:showPercent val=\"0\"/><c:showBubbleSize val=\"0\"/></c:dLbls>",
      flag(chart.data_labels));
  const std::string x = fmt::format("<c:axId val=\"{}\"/><c:axId val=\"{}\"/>", a, b);
  const unsigned angle = chart.first_slice_angle % 360;
  switch (g.kind) {
    case G::Bar:
      return fmt::format(
          "<c:barChart><c:barDir val=\"{}\"/><c:grouping val=\"{}\"/><c:varyColors "
          "val=\"0\"/>{}{}<c:gapWidth "
          "val=\"150\"/>{}{}</c:barChart>",
          g.direction == 1 ? "bar" : "col", g.grouping, s, l,
          g.grouping == "clustered" ? "" : "<c:overlap val=\"100\"/>", x);
    case G::Line:
      return fmt::format(
          "<c:lineChart><c:grouping val=\"{}\"/><c:varyColors val=\"0\"/>{}{}<c:marker "
          "val=\"{}\"/>{}</c:lineChart>",
          g.direction == 1 ? "stacked" : "standard", s, l, g.series.empty() ? g.markers : 1, x);
    case G::Pie:
      return fmt::format(
          "<c:pieChart><c:varyColors val=\"1\"/>{}{}<c:firstSliceAng val=\"{}\"/></c:pieChart>", s,
          l, angle);
    case G::Doughnut:
      return fmt::format(
          "<c:doughnutChart><c:varyColors val=\"1\"/>{}{}<c:firstSliceAng val=\"{}\"/><c:holeSize "
          "val=\"{}\"/></c:doughnutChart>",
          s, l, angle, std::clamp<int>(chart.hole_size, 10, 90));
    case G::Area:
      return fmt::format(
          "<c:areaChart><c:grouping val=\"{}\"/><c:varyColors val=\"0\"/>{}{}{}</c:areaChart>",
          g.grouping, s, l, x);
    case G::Scatter:
      return fmt::format(
          "<c:scatterChart><c:scatterStyle val=\"{}\"/><c:varyColors "
          "val=\"0\"/>{}{}{}</c:scatterChart>",
          !g.series.empty() || g.direction == 1 ? "lineMarker" : "marker", s, l, x);
    case G::Bubble:
      return fmt::format(
          "<c:bubbleChart><c:varyColors val=\"0\"/>{}{}<c:bubbleScale "
          "val=\"100\"/><c:showNegBubbles val=\"0\"/>{}</c:bubbleChart>",
          s, l, x);
    case G::Radar:
      return fmt::format(
          "<c:radarChart><c:radarStyle val=\"marker\"/><c:varyColors "
          "val=\"0\"/>{}{}{}</c:radarChart>",
          s, l, x);
    case G::Stock:
      return fmt::format("<c:stockChart>{}{}<c:hiLowLines/>{}</c:stockChart>", s, l, x);
  }
  return {};
}

}  // namespace

std::string write_chart_title(std::string_view text) {
  std::string out = "<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/>";
  while (true) {
    const auto lf = text.find('\n');
    out += "<a:p><a:pPr><a:defRPr/></a:pPr><a:r><a:t>";
    vexil::xml::xml_escape_text_into(out, text.substr(0, lf));
    out += "</a:t></a:r></a:p>";
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return out + "</c:rich></c:tx><c:overlay val=\"0\"/></c:title>";
}

std::string write_chart_axis(const ChartAxisLayout& a) {
  const std::string_view name = a.category ? "catAx" : "valAx";
  std::string out = fmt::format(
      "<c:{}><c:axId val=\"{}\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete "
      "val=\"{}\"/><c:axPos "
      "val=\"{}\"/>",
      name, a.id, flag(a.deleted), a.position);
  if (a.gridlines) out += "<c:majorGridlines/>";
  if (a.title) out += write_chart_title(*a.title);
  out += fmt::format(
      "<c:numFmt formatCode=\"General\" sourceLinked=\"1\"/><c:majorTickMark "
      "val=\"out\"/><c:minorTickMark "
      "val=\"none\"/><c:tickLblPos val=\"nextTo\"/><c:crossAx val=\"{}\"/><c:crosses val=\"{}\"/>",
      a.cross_id, a.crosses_max ? "max" : "autoZero");
  out += a.category ? "<c:auto val=\"1\"/><c:lblAlgn val=\"ctr\"/><c:lblOffset "
                      "val=\"100\"/><c:noMultiLvlLbl val=\"0\"/></c:catAx>"
                    : "<c:crossBetween val=\"between\"/></c:valAx>";
  return out;
}

std::string write_chart_series(const model::Series& series, std::size_t index,
                               const ChartGroup& group, ChartKind k, const model::Workbook& wb,
                               std::size_t sheet) {
  std::uint8_t d = group.direction, m = group.markers;
  if (group.kind == G::Line &&
      (k == ChartKind::Line || k == ChartKind::LineMarkers || k == ChartKind::LineStacked))
    m = k == ChartKind::LineMarkers ? 1 : 0;
  if (group.kind == G::Scatter && (k == ChartKind::Scatter || k == ChartKind::ScatterLines))
    d = k == ChartKind::ScatterLines ? 1 : 0;
  std::string out = fmt::format("<c:ser><c:idx val=\"{0}\"/><c:order val=\"{0}\"/>", index);
  if (series.name) {
    const std::string& name = *series.name;
    auto tree = formula::parse_formula(base::trim_white_space(name));
    const SeriesRefClass c = classify_series_ref(wb, sheet, name);
    const bool reference = (tree && tree->is<formula::RefNode>()) ||
                           (c.kind != SeriesRefClass::Kind::Other && c.found != nullptr);
    if (reference) {
      out += write_str_data_ref("tx", name, wb, sheet);
    } else {
      std::string_view t = base::trim_white_space(name);
      std::string_view shown = name;
      if (t.size() >= 2 && t.front() == '"' && t.back() == '"') shown = t.substr(1, t.size() - 2);
      out += "<c:tx><c:v>" + vexil::xml::xml_escape_text(shown) + "</c:v></c:tx>";
    }
  }
  const std::string color = clr(series.color, wb.theme);
  const std::string line_a = "<c:spPr><a:ln w=\"28575\" cap=\"rnd\"><a:solidFill>" + color +
                             "</a:solidFill><a:round/></a:ln></c:spPr>";
  const std::string marker_b =
      "<c:spPr><a:ln w=\"19050\"><a:noFill/></a:ln></c:spPr><c:marker><c:symbol "
      "val=\"circle\"/><c:size val=\"5\"/>"
      "<c:spPr><a:solidFill>" +
      color + "</a:solidFill></c:spPr></c:marker>";
  const std::string no_line_c = "<c:spPr><a:ln w=\"19050\"><a:noFill/></a:ln></c:spPr>";
  const std::string marker_none_d = "<c:marker><c:symbol val=\"none\"/></c:marker>";
  const std::string fill_e = "<c:spPr><a:solidFill>" + color + "</a:solidFill></c:spPr>";
  const bool colored = !color.empty();
  switch (group.kind) {
    case G::Line:
      if (colored) out += line_a;
      if (m == 0) out += marker_none_d;
      break;
    case G::Radar:
      if (colored) out += line_a;
      break;
    case G::Scatter:
      if (d == 1) {
        if (colored) out += line_a;
        out += marker_none_d;
      } else {
        out += colored ? marker_b : no_line_c;
      }
      break;
    case G::Bar:
    case G::Bubble:
      if (colored) out += fill_e;
      out += "<c:invertIfNegative val=\"0\"/>";
      break;
    case G::Area:
    case G::Pie:
    case G::Doughnut:
      if (colored) out += fill_e;
      break;
    case G::Stock:
      out += colored ? fill_e : no_line_c;
      out += marker_none_d;
      break;
  }
  if (group.kind != G::Pie && group.kind != G::Doughnut && group.kind != G::Radar)
    for (const auto& t : series.trendlines) out += write_trendline(t, wb.theme);
  // An empty categories text means none: writing it would give an empty formula.
  const bool categories = series.categories && !base::trim_white_space(*series.categories).empty();
  if (group.kind == G::Scatter || group.kind == G::Bubble) {
    if (categories) out += write_num_data_ref("xVal", *series.categories, wb, sheet);
    out += write_num_data_ref("yVal", series.values, wb, sheet);
    if (group.kind == G::Bubble) {
      out +=
          write_num_data_ref("bubbleSize", series.bubble_sizes.value_or(series.values), wb, sheet);
      out += "<c:bubble3D val=\"0\"/>";
    } else {
      out += fmt::format("<c:smooth val=\"{}\"/>", flag(series.smooth));
    }
  } else {
    if (categories) {
      if (auto multi = write_multi_level_categories(*series.categories, series.values, wb, sheet))
        out += *multi;
      else
        out += write_str_data_ref("cat", *series.categories, wb, sheet);
    }
    out += write_num_data_ref("val", series.values, wb, sheet);
    if (group.kind == G::Line) out += fmt::format("<c:smooth val=\"{}\"/>", flag(series.smooth));
  }
  return out + "</c:ser>";
}

std::string write_chart_part(const model::Workbook& wb, std::size_t sheet,
                             const model::Chart& chart, std::string_view workbook_file_name) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships\"><c:roundedCorners val=\"0\"/>";
  if (chart.style >= 1 && chart.style <= 48)
    out += fmt::format("<c:style val=\"{}\"/>", chart.style);
  if (chart.pivot) {
    std::string_view pivot = base::trim_white_space(*chart.pivot);
    if (!pivot.empty()) {
      if (pivot.front() == '[')
        if (const auto close = pivot.find(']'); close != std::string_view::npos)
          pivot.remove_prefix(close + 1);
      out += "<c:pivotSource><c:name>[";
      vexil::xml::xml_escape_text_into(out, workbook_file_name);
      out += "]";
      vexil::xml::xml_escape_text_into(out, pivot);
      out += "</c:name><c:fmtId val=\"0\"/></c:pivotSource>";
    }
  }
  out += "<c:chart>";
  if (has_text(chart.title))
    out += write_chart_title(*chart.title) + "<c:autoTitleDeleted val=\"0\"/>";
  else
    out += "<c:autoTitleDeleted val=\"1\"/>";
  out += "<c:plotArea><c:layout/>";
  // The kinds the series are drawn as, so the saved chart shows what the screen showed.
  SeriesKinds kinds;
  for (const model::ChartKind k : model::chart_series_kind_list(chart)) kinds.push_back(k);
  std::vector<ChartGroup> primary = group_chart_series(chart, kinds, 0);
  std::vector<ChartGroup> secondary;
  if (chart.kind != ChartKind::Stock) secondary = group_chart_series(chart, kinds, 1);
  if (primary.empty()) std::swap(primary, secondary);
  if (primary.empty()) primary.push_back(empty_chart_group(chart.kind));
  for (const auto& g : primary) out += write_group(g, kinds, chart, 1, 2, wb, sheet);
  for (const auto& g : secondary) out += write_group(g, kinds, chart, 3, 4, wb, sheet);
  if (auto axes = axes_for(primary, false)) {
    axes->first.title = chart.x_title;
    axes->second.title = chart.y_title;
    axes->second.gridlines = chart.gridlines;
    out += write_chart_axis(axes->first) + write_chart_axis(axes->second);
  }
  if (auto axes = axes_for(secondary, true)) {
    axes->first.deleted = true;
    axes->second.crosses_max = true;
    out += write_chart_axis(axes->first) + write_chart_axis(axes->second);
  }
  if (chart.data_table)
    out += fmt::format(
        "<c:dTable><c:showHorzBorder val=\"{}\"/><c:showVertBorder val=\"{}\"/><c:showOutline "
        "val=\"{}\"/><c:showKeys "
        "val=\"{}\"/></c:dTable>",
        flag(chart.data_table->horizontal_border), flag(chart.data_table->vertical_border),
        flag(chart.data_table->outline), flag(chart.data_table->show_keys));
  out += "</c:plotArea>";
  if (chart.legend != model::LegendPosition::None) {
    const std::string_view pos = chart.legend == model::LegendPosition::Bottom ? "b"
                                 : chart.legend == model::LegendPosition::Top  ? "t"
                                 : chart.legend == model::LegendPosition::Left ? "l"
                                                                               : "r";
    out += fmt::format("<c:legend><c:legendPos val=\"{}\"/><c:overlay val=\"0\"/></c:legend>", pos);
  }
  return out + "<c:plotVisOnly val=\"1\"/><c:dispBlanksAs val=\"gap\"/></c:chart></c:chartSpace>";
}

}  // namespace tabulorix::xlsx
