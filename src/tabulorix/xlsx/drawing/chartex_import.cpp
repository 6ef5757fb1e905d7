#include "tabulorix/xlsx/drawing/chartex_import.h"

#include "base/unicode.h"
#include "tabulorix/xlsx/drawing/local_tree.h"
#include "tabulorix/xlsx/drawing/self_prefix.h"
#include "tabulorix/xlsx/drawing/shapes.h"
#include "tabulorix/xlsx/formula/package_formula.h"
#include "vexil/chart_xml/chartex_space.h"
#include "vexil/xml/access.h"

namespace tabulorix::xlsx {
namespace {

namespace cx = vexil::chart_xml;

std::optional<std::string> dim_formula(const XlsxElement* dimension) {
  const XlsxElement* f = local_child(dimension, "f");
  if (!f) return std::nullopt;
  return formula_from_ooxml(strip_self_workbook_prefix(f->text));
}

const XlsxElement* first_dim(const XlsxElement& data, std::string_view name,
                             std::initializer_list<std::string_view> types) {
  for (const auto& c : data.children)
    if (c.name == name) {
      const auto type = xml_attr(c, "type");
      for (const auto t : types)
        if (type == t) return &c;
    }
  return nullptr;
}

model::Series import_series(const cx::ParsedSeries& parsed, std::size_t i, const XlsxElement* e,
                            const std::vector<ChartexDataRefs>& refs, bool chart_inclusive) {
  model::Series s;
  const ChartexDataRefs* entry = nullptr;
  if (const XlsxElement* id = local_child(e, "dataId"); id && !refs.empty())
    if (const auto val = xml_attr(*id, "val"))
      for (const auto& r : refs)
        if (r.id == *val) {
          entry = &r;
          break;
        }
  s.values = entry && entry->value_formula ? *entry->value_formula : std::string();
  if (entry) s.categories = entry->category_formula;
  if (const XlsxElement* fill = local_child(local_child(e, "spPr"), "solidFill")) {
    s.color = read_fill_color(*fill);
    if (s.color == model::Color::from_theme(static_cast<std::uint8_t>(4 + i % 6), 0))
      s.color.reset();
  }
  const XlsxElement* stats = local_child(local_child(e, "layoutPr"), "statistics");
  const auto method = stats ? xml_attr(*stats, "quartileMethod") : std::nullopt;
  const bool inclusive = method ? *method == "inclusive" : chart_inclusive;
  s.quartiles = inclusive ? model::QuartileMethod::Inclusive : model::QuartileMethod::Exclusive;
  const XlsxElement* tx = local_child(e, "tx");
  const XlsxElement* tx_data = local_child(tx, "txData");
  if (const XlsxElement* f = local_child(tx_data, "f"))
    s.name = strip_self_workbook_prefix(f->text);
  else if (const XlsxElement* v = local_child(tx_data, "v"))
    s.name = v->text;
  else if (const XlsxElement* rich = tx_data ? nullptr : local_child(tx, "rich");
           rich && !plain_paragraphs_text(*rich).empty())
    s.name = plain_paragraphs_text(*rich);
  else if (!parsed.name.empty())
    s.name = parsed.name;
  return s;
}

}  // namespace

std::vector<ChartexDataRefs> chartex_data_refs(const XlsxElement* chart_data) {
  std::vector<ChartexDataRefs> out;
  if (!chart_data) return out;
  for (const auto& data : chart_data->children) {
    if (data.name != "data") continue;
    ChartexDataRefs r;
    r.id = std::string(xml_attr(data, "id").value_or(""));
    const XlsxElement* cat = first_dim(data, "strDim", {"x", "cat"});
    if (!cat) cat = first_dim(data, "numDim", {"x", "cat"});
    r.category_formula = dim_formula(cat);
    r.value_formula = dim_formula(first_dim(data, "numDim", {"val", "size", "y"}));
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<const XlsxElement*> chartex_series_elements(const XlsxElement* region) {
  std::vector<const XlsxElement*> out;
  if (!region) return out;
  for (const auto& s : region->children) {
    if (s.name != "series" || xml_attr(s, "layoutId") == "paretoLine") continue;
    if (local_attr_bool(s, "hidden") == std::optional<bool>(true)) continue;
    out.push_back(&s);
  }
  return out;
}

std::optional<std::string> chartex_axis_title(const XlsxElement& root, ChartexAxis axis) {
  const XlsxElement* plot = local_child(local_child(&root, "chart"), "plotArea");
  if (!plot) return std::nullopt;
  const std::string_view scaling = axis == ChartexAxis::Category ? "catScaling" : "valScaling";
  for (const auto& a : plot->children) {
    if (a.name != "axis" || !xlsx_child(a, scaling)) continue;
    const XlsxElement* tx = local_child(xlsx_child(a, "title"), "tx");
    if (const XlsxElement* v = local_child(local_child(tx, "txData"), "v")) {
      const std::string_view t = base::trim_white_space(v->text);
      if (!t.empty()) return std::string(t);
    }
    if (const XlsxElement* rich = local_child(tx, "rich")) {
      std::string text = plain_paragraphs_text(*rich);
      if (!base::trim_white_space(text).empty()) return text;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<model::Chart> import_chartex_part(const XlsxElement& root) {
  vexil::xml::XmlElement converted = from_local_element(root);
  if (!xlsx_child(root, "chartData")) {
    vexil::xml::XmlElement data("data");
    data.attributes.push_back({"id", "0"});
    vexil::xml::XmlElement chart_data("chartData");
    chart_data.children.push_back({std::move(data)});
    converted.children.push_back({std::move(chart_data)});
  }
  const auto parsed = cx::read_chartex_space(converted);
  if (!parsed) return std::nullopt;
  using P = cx::ParsedChartKind;
  model::Chart chart;
  switch (parsed->kind) {
    case P::Histogram:
    case P::Pareto:
      chart.kind = model::ChartKind::Histogram;
      break;
    case P::BoxWhisker:
      chart.kind = model::ChartKind::BoxWhisker;
      break;
    case P::Waterfall:
      chart.kind = model::ChartKind::Waterfall;
      break;
    case P::Funnel:
      chart.kind = model::ChartKind::Funnel;
      break;
    case P::Treemap:
      chart.kind = model::ChartKind::Treemap;
      break;
    case P::Sunburst:
      chart.kind = model::ChartKind::Sunburst;
      break;
    default:
      return std::nullopt;
  }
  const auto refs = chartex_data_refs(xlsx_child(root, "chartData"));
  const auto elements = chartex_series_elements(
      local_child(local_child(local_child(&root, "chart"), "plotArea"), "plotAreaRegion"));
  for (std::size_t i = 0; i < parsed->series.size(); ++i)
    chart.series.push_back(import_series(parsed->series[i], i,
                                         i < elements.size() ? elements[i] : nullptr, refs,
                                         parsed->quartile_inclusive));
  chart.title = parsed->title;
  chart.x_title = chartex_axis_title(root, ChartexAxis::Category);
  chart.y_title = chartex_axis_title(root, ChartexAxis::Value);
  const auto& pos = parsed->legend_position;
  chart.legend = !pos          ? model::LegendPosition::None
                 : *pos == "b" ? model::LegendPosition::Bottom
                 : *pos == "t" ? model::LegendPosition::Top
                 : *pos == "l" ? model::LegendPosition::Left
                               : model::LegendPosition::Right;
  chart.data_labels = parsed->show_values;
  chart.gridlines = parsed->value_axis.major_gridlines;
  chart.style = 2;
  chart.hole_size = 75;
  return chart;
}

}  // namespace tabulorix::xlsx
