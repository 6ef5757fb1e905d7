#include "tabulorix/xlsx/drawing/drawing_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "base/log.h"
#include "tabulorix/xlsx/drawing/chart_writer.h"
#include "tabulorix/xlsx/drawing/equations.h"
#include "tabulorix/xlsx/drawing/picture_formats.h"
#include "tabulorix/xlsx/drawing/shapes.h"
#include "vexil/xlsx/drawing_part.h"
#include "vexil/xml/tree.h"

namespace tabulorix::xlsx {
namespace {

namespace vx = vexil::xlsx;
using vexil::xml::XmlElement;

constexpr std::uint32_t kColumnCount = 16384;
constexpr std::uint32_t kRowCount = 1048576;

// The chartex namespaces differ for funnels.
std::pair<std::string_view, std::string_view> chartex_namespace(model::ChartKind kind) {
  if (kind == model::ChartKind::Funnel)
    return {"cx2", "http://schemas.microsoft.com/office/drawing/2015/10/21/chartex"};
  return {"cx1", "http://schemas.microsoft.com/office/drawing/2015/9/8/chartex"};
}

XmlElement* descend(XmlElement& e, std::initializer_list<std::string_view> path) {
  XmlElement* at = &e;
  for (const std::string_view name : path) {
    XmlElement* next = nullptr;
    for (auto& node : at->children)
      if (auto* child = node.element(); child && child->name == name) {
        next = child;
        break;
      }
    if (!next) return nullptr;
    at = next;
  }
  return at;
}

void set_attr(XmlElement& e, std::string_view name, std::string value) {
  for (auto& a : e.attributes)
    if (a.name == name) {
      a.value = std::move(value);
      return;
    }
  e.attributes.push_back({std::string(name), std::move(value)});
}

void set_extent(XmlElement* ext, const model::Anchor& a) {
  if (!ext) return;
  set_attr(*ext, "cx",
           std::to_string(nearest(std::max(static_cast<double>(a.width), 0.0) * kEmuPerUnit)));
  set_attr(*ext, "cy",
           std::to_string(nearest(std::max(static_cast<double>(a.height), 0.0) * kEmuPerUnit)));
}

std::optional<XmlElement> parse_object(std::string_view text) {
  const vexil::xml::XmlLimits limits{
      .namespace_mode = vexil::xml::NamespaceMode::AsWritten,
      .prefix_table = nullptr,
      .max_bytes = 512ull << 20,
      .max_depth = 256,
      .max_nodes = 1'000'000,
      .max_elements = vexil::xml::kXmlNoLimit,
      .max_attributes_per_element = 1024,
      .max_attributes_total = 4'000'000,
      .detach_depth = 0,
      .keep_namespace_declarations = true,
      .strict = false,
      .check_end_tags = true,
      .keep_cdata = true,
      .keep_processing_instructions = false,
      .keep_comments = false,
      .drop_whitespace_text = false,
      .undefined_entities = vexil::xml::UndefinedEntities::KeepLiteral,
      .doctype = vexil::xml::DocTypePolicy::Refuse};
  auto tree = vexil::xml::parse_xml_tree(text, limits);
  if (!tree) return std::nullopt;
  return std::move(*tree);
}

std::string chartex_frame(const model::Chart& chart, std::uint32_t id, std::uint32_t number,
                          std::string_view rid) {
  const auto [prefix, ns] = chartex_namespace(chart.kind);
  const float w = chart.anchor.width, h = chart.anchor.height;
  return fmt::format(
      "<mc:AlternateContent "
      "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><mc:Choice "
      "xmlns:{0}=\"{1}\" Requires=\"{0}\"><xdr:graphicFrame "
      "macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"{2}\" "
      "name=\"Chart "
      "{3}\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>{4}<a:graphic><a:graphicData "
      "uri=\"http://schemas.microsoft.com/office/drawing/2014/chartex\"><cx:chart "
      "xmlns:cx=\"http://schemas.microsoft.com/office/drawing/2014/chartex\" "
      "r:id=\"{5}\"/></a:graphicData></a:graphic>"
      "</xdr:graphicFrame></mc:Choice><mc:Fallback><xdr:sp macro=\"\" "
      "textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"0\" "
      "name=\"\"/><xdr:cNvSpPr><a:spLocks "
      "noTextEdit=\"1\"/></xdr:cNvSpPr></xdr:nvSpPr><xdr:spPr>{6}<a:prstGeom "
      "prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr><xdr:txBody><a:bodyPr/><a:lstStyle/"
      "><a:p><a:r><a:rPr "
      "lang=\"en-US\"/><a:t>This chart type can't be shown by this "
      "application.</a:t></a:r></a:p></xdr:txBody></xdr:sp>"
      "</mc:Fallback></mc:AlternateContent>",
      prefix, ns, id, number, xfrm_xml(w, h, "xdr:xfrm", 0), rid, xfrm_xml(w, h, "a:xfrm", 0));
}

}  // namespace

bool is_chartex_kind(model::ChartKind k) {
  using K = model::ChartKind;
  return k == K::Histogram || k == K::Waterfall || k == K::Funnel || k == K::Treemap ||
         k == K::Sunburst || k == K::BoxWhisker;
}

vx::XlsxDrawingAnchor drawing_anchor_from_model(const model::Sheet& sheet, const model::Anchor& a) {
  vx::XlsxAnchorPlacement::TwoCell two;
  const std::uint32_t col = std::min<std::uint32_t>(a.cell.col, kColumnCount - 1);
  const std::uint32_t row = std::min<std::uint32_t>(a.cell.row, kRowCount - 1);
  two.from = {col, nearest(std::max(static_cast<double>(a.dx), 0.0) * kEmuPerUnit), row,
              nearest(std::max(static_cast<double>(a.dy), 0.0) * kEmuPerUnit)};
  const double x =
      model::column_offset(sheet, col) + a.dx + std::max(static_cast<double>(a.width), 0.0);
  const std::uint32_t to_col =
      model::line_at_offset(x, sheet.default_col_width, sheet.cols, kColumnCount);
  const double y =
      model::row_offset(sheet, row) + a.dy + std::max(static_cast<double>(a.height), 0.0);
  const std::uint32_t to_row =
      model::line_at_offset(y, sheet.default_row_height, sheet.rows, kRowCount);
  two.to = {to_col, nearest(std::max(x - model::column_offset(sheet, to_col), 0.0) * kEmuPerUnit),
            to_row, nearest(std::max(y - model::row_offset(sheet, to_row), 0.0) * kEmuPerUnit)};
  if (a.mode == model::AnchorMode::MoveOnly) two.edit_as = "oneCell";
  if (a.mode == model::AnchorMode::Absolute) two.edit_as = "absolute";
  vx::XlsxDrawingAnchor out;
  out.placement.value = std::move(two);
  return out;
}

std::string write_drawing_part(const model::Sheet& sheet, const model::Theme& theme,
                               const std::vector<DrawingObjectRef>& objects) {
  vx::XlsxDrawing drawing;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const DrawingObjectRef& o = objects[i];
    const auto id = static_cast<std::uint32_t>(i + 2);
    const auto number = static_cast<std::uint32_t>(i + 1);
    const model::Anchor& anchor = o.kind == DrawingObjectRef::Kind::Picture ? o.image->anchor
                                  : o.kind == DrawingObjectRef::Kind::Chart ? o.chart->anchor
                                                                            : o.shape->anchor;
    vx::XlsxDrawingAnchor placed = drawing_anchor_from_model(sheet, anchor);
    if (o.kind == DrawingObjectRef::Kind::Picture) {
      placed = vx::xlsx_build_picture(placed.placement, id, fmt::format("Picture {}", number),
                                      o.image->alt, o.relationship_id);
      set_extent(descend(placed.content, {"xdr:spPr", "a:xfrm", "a:ext"}), anchor);
    } else if (o.kind == DrawingObjectRef::Kind::Chart && !is_chartex_kind(o.chart->kind)) {
      placed = vx::xlsx_build_graphic_frame(placed.placement, id, fmt::format("Chart {}", number),
                                            o.relationship_id);
      set_extent(descend(placed.content, {"xdr:xfrm", "a:ext"}), anchor);
    } else {
      std::string text;
      if (o.kind == DrawingObjectRef::Kind::Chart) {
        text = chartex_frame(*o.chart, id, number, o.relationship_id);
      } else if (o.shape->kind == model::ShapeKind::Equation) {
        text = equation_shape_xml(*o.shape, id, number, theme);
      } else if (auto ink = ink_shape_xml(*o.shape, id, theme)) {
        text = std::move(*ink);
      } else {
        text = shape_xml(*o.shape, id, number, theme);
      }
      auto element = parse_object(text);
      if (!element) {
        // Our own templates always parse; a loss here is a fault to see in tests.
        base::log_warn("xlsx", "a drawing object's XML did not parse and was left out");
        assert(false && "drawing object XML did not parse");
        continue;
      }
      placed.content = std::move(*element);
    }
    drawing.items.push_back({vx::XlsxDrawingItem::Anchor{std::move(placed)}});
  }
  return vx::xlsx_build_drawing_part(drawing);
}

std::string write_sheet_drawing(const model::Workbook& wb, std::size_t sheet_index,
                                PackageParts& parts, RelationshipList& sheet_relationships,
                                DrawingWriteState& state) {
  const model::Sheet& sheet = *wb.sheets[sheet_index];
  RelationshipList rels;
  std::vector<DrawingObjectRef> objects;
  for (const auto& image : sheet.images) {
    if (!image.data || image.data->empty()) continue;
    const std::string_view ext = image_extension(image.mime, *image.data);
    const std::string name = fmt::format("image{}.{}", ++state.media, ext);
    add_default_content_type(parts, ext, image_content_type(ext));
    add_package_part(parts, "xl/media/" + name, std::vector<std::uint8_t>(*image.data), "");
    DrawingObjectRef o;
    o.kind = DrawingObjectRef::Kind::Picture;
    o.image = &image;
    o.relationship_id = add_relationship(rels, "image", "../media/" + name);
    objects.push_back(std::move(o));
  }
  for (const auto& chart : sheet.charts) {
    const std::uint32_t n = ++state.charts;
    DrawingObjectRef o;
    o.kind = DrawingObjectRef::Kind::Chart;
    o.chart = &chart;
    if (is_chartex_kind(chart.kind)) {
      add_package_part(parts, fmt::format("xl/charts/chartEx{}.xml", n),
                       write_chartex_part(wb, sheet_index, chart, state.chartex_refs),
                       "application/vnd.ms-office.chartex+xml");
      add_package_part(parts, fmt::format("xl/charts/style{}.xml", n), write_chart_style(),
                       "application/vnd.ms-office.chartstyle+xml");
      add_package_part(parts, fmt::format("xl/charts/colors{}.xml", n), write_chart_color_style(),
                       "application/vnd.ms-office.chartcolorstyle+xml");
      RelationshipList chart_rels;
      add_relationship(chart_rels,
                       "http://schemas.microsoft.com/office/2011/relationships/chartStyle",
                       fmt::format("style{}.xml", n));
      add_relationship(chart_rels,
                       "http://schemas.microsoft.com/office/2011/relationships/chartColorStyle",
                       fmt::format("colors{}.xml", n));
      add_package_part(parts, fmt::format("xl/charts/_rels/chartEx{}.xml.rels", n),
                       write_rels_part(chart_rels), "");
      o.relationship_id =
          add_relationship(rels, "http://schemas.microsoft.com/office/2014/relationships/chartEx",
                           fmt::format("../charts/chartEx{}.xml", n));
    } else {
      add_package_part(parts, fmt::format("xl/charts/chart{}.xml", n),
                       write_chart_part(wb, sheet_index, chart, state.workbook_file_name),
                       "application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
      o.relationship_id = add_relationship(rels, "chart", fmt::format("../charts/chart{}.xml", n));
    }
    objects.push_back(std::move(o));
  }
  for (const auto& shape : sheet.shapes) {
    DrawingObjectRef o;
    o.kind = DrawingObjectRef::Kind::Shape;
    o.shape = &shape;
    objects.push_back(std::move(o));
  }
  if (objects.empty()) return {};
  const std::uint32_t d = ++state.drawings;
  add_package_part(parts, fmt::format("xl/drawings/drawing{}.xml", d),
                   write_drawing_part(sheet, wb.theme, objects),
                   "application/vnd.openxmlformats-officedocument.drawing+xml");
  if (!rels.empty())
    add_package_part(parts, fmt::format("xl/drawings/_rels/drawing{}.xml.rels", d),
                     write_rels_part(rels), "");
  const std::string rid =
      add_relationship(sheet_relationships, "drawing", fmt::format("../drawings/drawing{}.xml", d));
  return fmt::format("<drawing r:id=\"{}\"/>", rid);
}

}  // namespace tabulorix::xlsx
