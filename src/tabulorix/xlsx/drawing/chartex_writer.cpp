#include "tabulorix/xlsx/drawing/chartex_writer.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/unicode.h"
#include "tabulorix/xlsx/drawing/chart_data_refs.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

using model::ChartKind;

constexpr std::size_t kMaxDataPoints = 10'000;
constexpr std::string_view kGrey =
    "<a:schemeClr val=\"tx1\"><a:lumMod val=\"25000\"/><a:lumOff val=\"75000\"/></a:schemeClr>";

std::string escaped(std::string_view t) { return vexil::xml::xml_escape_text(t); }

std::string value_text(const core::Value& v) {
  if (v.is_error()) return std::string(core::error_literal(v.as_error()));
  auto t = core::value_to_text(v);
  return t ? std::move(*t) : std::string();
}

std::string srgb(const model::Color& color, const model::Theme& theme) {
  std::uint32_t rgb = color.rgb & 0xFFFFFF;
  if (color.kind == model::Color::Kind::Theme) {
    const std::uint32_t base = color.theme < 12 ? theme.colors[color.theme] : 0;
    const std::uint32_t packed = ((base >> 16) & 0xFF) | (base & 0xFF00) | ((base & 0xFF) << 16);
    const std::uint32_t tinted = model::apply_color_tint(packed, color.tint / 1000.0);
    rgb = ((tinted & 0xFF) << 16) | (tinted & 0xFF00) | ((tinted >> 16) & 0xFF);
  }
  return fmt::format("<a:srgbClr val=\"{:06X}\"/>", rgb);
}

std::string_view layout_of(ChartKind k) {
  switch (k) {
    case ChartKind::Waterfall:
      return "waterfall";
    case ChartKind::Funnel:
      return "funnel";
    case ChartKind::Treemap:
      return "treemap";
    case ChartKind::Sunburst:
      return "sunburst";
    case ChartKind::BoxWhisker:
      return "boxWhisker";
    default:
      return "clusteredColumn";
  }
}

std::string data_point(std::size_t j, unsigned accent) {
  return fmt::format(
      "<cx:dataPt idx=\"{}\"><cx:spPr><a:solidFill><a:schemeClr "
      "val=\"accent{}\"/></a:solidFill></cx:spPr></cx:dataPt>",
      j, accent);
}

std::string axis_title(const std::optional<std::string>& t) {
  if (!t || t->empty()) return {};
  return "<cx:title><cx:tx><cx:txData><cx:v>" + escaped(*t) +
         "</cx:v></cx:txData></cx:tx></cx:title>";
}

}  // namespace

std::string write_chartex_formula_ref(const model::Workbook& wb, std::size_t sheet,
                                      std::string_view text, ChartexRefList& refs) {
  const auto range = resolve_series_range(wb, sheet, text);
  const std::size_t n = refs.size();
  refs.emplace_back(text);
  const bool row =
      range && range->first_row == range->last_row && range->last_col > range->first_col;
  return fmt::format("<cx:f{}>_xlchart.v1.{}</cx:f>", row ? " dir=\"row\"" : "", n);
}

std::string write_chartex_part(const model::Workbook& wb, std::size_t sheet,
                               const model::Chart& chart, ChartexRefList& refs) {
  const ChartKind kind = chart.kind;
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<cx:chartSpace xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:cx=\"http://schemas.microsoft.com/office/drawing/2014/chartex\"><cx:chartData>";
  for (std::size_t i = 0; i < chart.series.size(); ++i) {
    const model::Series& s = chart.series[i];
    out += fmt::format("<cx:data id=\"{}\">", i);
    if (kind != ChartKind::Histogram && s.categories &&
        !base::trim_white_space(*s.categories).empty())
      out += "<cx:strDim type=\"cat\">" +
             write_chartex_formula_ref(wb, sheet, *s.categories, refs) + "</cx:strDim>";
    const std::string_view type =
        kind == ChartKind::Treemap || kind == ChartKind::Sunburst ? "size" : "val";
    // A series without values names nothing: an empty name would not read back.
    const std::string values = base::trim_white_space(s.values).empty()
                                   ? std::string()
                                   : write_chartex_formula_ref(wb, sheet, s.values, refs);
    out += fmt::format("<cx:numDim type=\"{}\">{}</cx:numDim></cx:data>", type, values);
  }
  out += "</cx:chartData><cx:chart>";
  if (chart.title && !chart.title->empty())
    out += "<cx:title pos=\"t\" align=\"ctr\" overlay=\"0\"><cx:tx><cx:txData><cx:v>" +
           escaped(*chart.title) + "</cx:v></cx:txData></cx:tx></cx:title>";
  out += "<cx:plotArea><cx:plotAreaRegion>";
  for (std::size_t i = 0; i < chart.series.size(); ++i) {
    const model::Series& s = chart.series[i];
    out += fmt::format(
        "<cx:series layoutId=\"{}\" uniqueId=\"{{00000000-0000-0000-0000-{:08X}{:04X}}}\">",
        layout_of(kind), chart.id, i);
    if (s.name) {
      if (resolve_series_range(wb, sheet, *s.name)) {
        const auto values = read_series_cache_values(wb, sheet, *s.name);
        const std::string text =
            values && !values->empty() ? value_text(values->front()) : std::string();
        out += "<cx:tx><cx:txData>" + write_chartex_formula_ref(wb, sheet, *s.name, refs) +
               "<cx:v>" + escaped(text) + "</cx:v></cx:txData></cx:tx>";
      } else {
        std::string_view t = base::trim_white_space(*s.name);
        std::string_view shown = *s.name;
        if (t.size() >= 2 && t.front() == '"' && t.back() == '"') shown = t.substr(1, t.size() - 2);
        out += "<cx:tx><cx:txData><cx:v>" + escaped(shown) + "</cx:v></cx:txData></cx:tx>";
      }
    }
    const bool colored = s.color && !s.color->is_auto();
    const std::string color = colored ? srgb(*s.color, wb.theme)
                                      : fmt::format("<a:schemeClr val=\"accent{}\"/>", i % 6 + 1);
    const std::string line = kind == ChartKind::BoxWhisker ? "<a:ln w=\"9525\"><a:solidFill>" +
                                                                 color + "</a:solidFill></a:ln>"
                                                           : "";
    out += "<cx:spPr><a:solidFill>" + color + "</a:solidFill>" + line + "</cx:spPr>";
    if (kind == ChartKind::Waterfall) {
      if (const auto values = read_series_cache_values(wb, sheet, s.values))
        for (std::size_t j = 0; j < std::min(values->size(), kMaxDataPoints); ++j)
          if ((*values)[j].is_number() && (*values)[j].as_number() < 0)
            out += data_point(j, static_cast<unsigned>((i + 1) % 6 + 1));
    } else if ((kind == ChartKind::Treemap || kind == ChartKind::Sunburst) && !s.color) {
      if (const auto values = read_series_cache_values(wb, sheet, s.values))
        for (std::size_t j = 0; j < std::min(values->size(), kMaxDataPoints); ++j)
          out += data_point(j, static_cast<unsigned>(j % 6 + 1));
    }
    if (chart.data_labels)
      out +=
          "<cx:dataLabels><cx:visibility seriesName=\"0\" categoryName=\"0\" "
          "value=\"1\"/></cx:dataLabels>";
    out += fmt::format("<cx:dataId val=\"{}\"/>", i);
    if (kind == ChartKind::Histogram)
      out += "<cx:layoutPr><cx:binning intervalClosed=\"r\"/></cx:layoutPr>";
    if (kind == ChartKind::Treemap)
      out += "<cx:layoutPr><cx:parentLabelLayout val=\"overlapping\"/></cx:layoutPr>";
    if (kind == ChartKind::BoxWhisker)
      out += fmt::format(
          "<cx:layoutPr><cx:visibility meanLine=\"0\" meanMarker=\"1\" nonoutliers=\"0\" "
          "outliers=\"1\"/>"
          "<cx:statistics quartileMethod=\"{}\"/></cx:layoutPr>",
          s.quartiles == model::QuartileMethod::Inclusive ? "inclusive" : "exclusive");
    out += "</cx:series>";
  }
  out += "</cx:plotAreaRegion>";
  if (kind == ChartKind::Histogram || kind == ChartKind::Waterfall || kind == ChartKind::Funnel ||
      kind == ChartKind::BoxWhisker) {
    const std::string_view gap = kind == ChartKind::Histogram   ? "0"
                                 : kind == ChartKind::Waterfall ? "0.5"
                                 : kind == ChartKind::Funnel    ? "0.06"
                                                                : "1";
    out += fmt::format(
        "<cx:axis id=\"0\"><cx:catScaling gapWidth=\"{}\"/>{}<cx:tickLabels/></cx:axis>", gap,
        axis_title(chart.x_title));
    if (kind != ChartKind::Funnel) {
      const std::string grid = chart.gridlines
                                   ? "<cx:majorGridlines><cx:spPr><a:ln w=\"9525\"><a:solidFill>" +
                                         std::string(kGrey) +
                                         "</a:solidFill></a:ln></cx:spPr></cx:majorGridlines>"
                                   : "";
      out += "<cx:axis id=\"1\"><cx:valScaling/>" + axis_title(chart.y_title) + grid +
             "<cx:tickLabels/></cx:axis>";
    }
  }
  out += "</cx:plotArea>";
  if (chart.legend != model::LegendPosition::None) {
    const std::string_view pos = chart.legend == model::LegendPosition::Bottom ? "b"
                                 : chart.legend == model::LegendPosition::Top  ? "t"
                                 : chart.legend == model::LegendPosition::Left ? "l"
                                                                               : "r";
    out += fmt::format("<cx:legend pos=\"{}\" align=\"ctr\" overlay=\"0\"/>", pos);
  }
  return out +
         "</cx:chart><cx:spPr><a:solidFill><a:schemeClr val=\"bg1\"/></a:solidFill><a:ln "
         "w=\"9525\"><a:solidFill>" +
         std::string(kGrey) + "</a:solidFill></a:ln></cx:spPr></cx:chartSpace>";
}

std::string write_chart_style() {
  static constexpr std::string_view kNames[] = {"axisTitle",
                                                "categoryAxis",
                                                "chartArea",
                                                "dataLabel",
                                                "dataLabelCallout",
                                                "dataPoint",
                                                "dataPoint3D",
                                                "dataPointLine",
                                                "dataPointMarker",
                                                "dataPointMarkerLayout",
                                                "dataPointWireframe",
                                                "dataTable",
                                                "downBar",
                                                "dropLine",
                                                "errorBar",
                                                "floor",
                                                "gridlineMajor",
                                                "gridlineMinor",
                                                "hiLoLine",
                                                "leaderLine",
                                                "legend",
                                                "plotArea",
                                                "plotArea3D",
                                                "seriesAxis",
                                                "seriesLine",
                                                "title",
                                                "trendline",
                                                "trendlineLabel",
                                                "upBar",
                                                "valueAxis",
                                                "wall"};
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<cs:chartStyle xmlns:cs=\"http://schemas.microsoft.com/office/drawing/2012/chartStyle\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" id=\"201\">";
  for (const auto name : kNames) {
    if (name == "dataPointMarkerLayout")
      out += "<cs:dataPointMarkerLayout symbol=\"circle\" size=\"5\"/>";
    else
      out += fmt::format(
          "<cs:{0}><cs:lnRef idx=\"0\"/><cs:fillRef idx=\"0\"/><cs:effectRef "
          "idx=\"0\"/><cs:fontRef idx=\"minor\">"
          "<a:schemeClr val=\"tx1\"/></cs:fontRef></cs:{0}>",
          name);
  }
  return out + "</cs:chartStyle>";
}

std::string write_chart_color_style() {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<cs:colorStyle xmlns:cs=\"http://schemas.microsoft.com/office/drawing/2012/chartStyle\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" meth=\"cycle\" id=\"10\">";
  for (int k = 1; k <= 6; ++k) out += fmt::format("<a:schemeClr val=\"accent{}\"/>", k);
  return out + "<cs:variation/></cs:colorStyle>";
}

}  // namespace tabulorix::xlsx
