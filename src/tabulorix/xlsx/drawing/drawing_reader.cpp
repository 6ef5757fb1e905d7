#include "tabulorix/xlsx/drawing/drawing_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/unicode.h"
#include "tabulorix/xlsx/drawing/chart_import.h"
#include "tabulorix/xlsx/drawing/chartex_import.h"
#include "tabulorix/xlsx/drawing/equations.h"
#include "tabulorix/xlsx/drawing/local_tree.h"
#include "tabulorix/xlsx/drawing/picture_formats.h"
#include "tabulorix/xlsx/drawing/shapes.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xml/tree.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::uint32_t kMaxColumn = 16383;
constexpr std::uint32_t kMaxRow = 1048575;
constexpr double kMaxUnits = 10'000'000;

float units(std::int64_t emu) {
  return static_cast<float>(
      std::clamp(static_cast<double>(emu) / kEmuPerUnit, -kMaxUnits, kMaxUnits));
}
float non_negative(float v) { return v < 0 ? 0.0f : v; }

bool is_limit_error(vexil::xml::XmlErrorKind kind) {
  using K = vexil::xml::XmlErrorKind;
  return kind == K::TooLarge || kind == K::TooDeep || kind == K::TooManyNodes ||
         kind == K::TooManyElements || kind == K::TooManyAttributesOnElement ||
         kind == K::TooManyAttributes;
}

std::uint32_t next_id(XlsxReader& reader) {
  const std::uint32_t id = reader.next_object_id;
  if (reader.next_object_id != UINT32_MAX) ++reader.next_object_id;
  return id;
}

struct DrawingContext {
  XlsxReader& reader;
  std::string_view part;
  model::Sheet& sheet;
  const RelList& rels;
  std::size_t object = 0;
};

const XlsxRelationship* relationship(const RelList& rels, std::string_view id) {
  for (const auto& r : rels)
    if (r.id == id) return &r;
  return nullptr;
}

std::expected<void, XlsxReadError> read_picture(DrawingContext& c, const XlsxElement& pic,
                                                const model::Anchor& anchor) {
  const XlsxElement* blip = local_child(local_child(&pic, "blipFill"), "blip");
  const auto embed = blip ? xml_attr(*blip, "embed") : std::nullopt;
  if (!embed) return {};
  const XlsxRelationship* rel = relationship(c.rels, *embed);
  if (!rel || rel->external) {
    c.reader.notices.push_warning_str("a linked (not embedded) picture was skipped");
    return {};
  }
  auto bytes = xlsx_read_part(c.reader.package, rel->target);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!bytes->has_value()) {
    c.reader.notices.push_warning(fmt::format("missing picture {}", rel->target));
    return {};
  }
  model::Image image;
  image.data = base::Arc<std::vector<std::uint8_t>>::make(std::move(**bytes));
  image.mime = std::string(image_content_type_of_name(rel->target));
  if (const XlsxElement* cnv = local_child(local_child(&pic, "nvPicPr"), "cNvPr"))
    image.alt = std::string(xml_attr(*cnv, "descr").value_or(""));
  image.anchor = anchor;
  image.id = next_id(c.reader);
  c.sheet.images.push_back(std::move(image));
  return {};
}

std::expected<void, XlsxReadError> read_chart_frame(DrawingContext& c, const XlsxElement& frame,
                                                    const model::Anchor& anchor) {
  const XlsxElement* data = local_child(local_child(&frame, "graphic"), "graphicData");
  if (!data) return {};
  const std::string_view uri = xml_attr(*data, "uri").value_or("");
  const bool chartex = uri.find("chartex") != std::string_view::npos;
  const XlsxElement* chart = xlsx_child(*data, "chart");
  const auto id = chart ? xml_attr(*chart, "id") : std::nullopt;
  if (!id) {
    c.reader.notices.push_warning(
        chartex || uri.find("chartEx") != std::string_view::npos
            ? fmt::format("a histogram, waterfall, treemap… chart without its chart part was "
                          "skipped ({}, object {})",
                          c.part, c.object)
            : fmt::format("an embedded object (SmartArt, OLE…) was skipped ({}, object {})", c.part,
                          c.object));
    return {};
  }
  const XlsxRelationship* rel = relationship(c.rels, *id);
  if (!rel) {
    c.reader.notices.push_warning(fmt::format(
        "a chart without its chart part was skipped ({}, object {})", c.part, c.object));
    return {};
  }
  auto tree = xlsx_read_optional_part_xml(c.reader, rel->target);
  if (!tree) return std::unexpected(std::move(tree.error()));
  if (!tree->has_value()) {
    c.reader.notices.push_warning(
        fmt::format("chart {} is missing from the package and was skipped ({}, object {})",
                    rel->target, c.part, c.object));
    return {};
  }
  std::optional<model::Chart> imported;
  imported = chartex ? import_chartex_part(**tree) : import_chart_part(**tree);
  if (!imported) {
    c.reader.notices.push_warning(
        fmt::format("chart {} has no supported plot and was skipped", rel->target));
    return {};
  }
  imported->anchor = anchor;
  imported->id = next_id(c.reader);
  c.sheet.charts.push_back(std::move(*imported));
  return {};
}

void read_shape_element(DrawingContext& c, const XlsxElement& sp, const model::Anchor& anchor) {
  if (!xlsx_child(sp, "spPr")) return;
  model::Shape shape = read_shape(sp, anchor);
  if (const XlsxElement* body = xlsx_child(sp, "txBody");
      body && shape.kind != model::ShapeKind::Equation && holds_omml(*body, 8))
    c.reader.notices.push_warning(fmt::format("an equation in {} was read as plain text", c.part));
  shape.id = next_id(c.reader);
  c.sheet.shapes.push_back(std::move(shape));
}

// The elements an anchored object places: the Choice of a chart frame, else the Fallback.
std::vector<const XlsxElement*> elements_to_place(const XlsxElement& object) {
  std::vector<const XlsxElement*> out;
  if (object.name != "AlternateContent") {
    out.push_back(&object);
    return out;
  }
  const XlsxElement* choice = xlsx_child(object, "Choice");
  const XlsxElement* from = nullptr;
  if (choice && xlsx_child(*choice, "graphicFrame")) from = choice;
  if (!from && choice)
    if (const XlsxElement* sp = xlsx_child(*choice, "sp"))
      if (const XlsxElement* body = xlsx_child(*sp, "txBody"); body && read_equation_omml(*body))
        from = choice;
  if (!from) from = xlsx_child(object, "Fallback");
  if (from)
    for (const auto& child : from->children) out.push_back(&child);
  return out;
}

}  // namespace

model::Anchor model_anchor_of(const vexil::xlsx::XlsxAnchorPlacement& placement,
                              const model::Sheet& sheet) {
  using P = vexil::xlsx::XlsxAnchorPlacement;
  model::Anchor a;
  const auto cell_of = [](const vexil::xlsx::XlsxCellMarker& m) {
    return core::CellRef{std::min(m.row, kMaxRow), std::min(m.col, kMaxColumn)};
  };
  if (const auto* two = std::get_if<P::TwoCell>(&placement.value)) {
    a.cell = cell_of(two->from);
    a.dx = units(two->from.col_off);
    a.dy = units(two->from.row_off);
    const auto to = cell_of(two->to);
    const double right = model::column_offset(sheet, to.col) + units(two->to.col_off);
    const double left = model::column_offset(sheet, a.cell.col) + a.dx;
    const double bottom = model::row_offset(sheet, to.row) + units(two->to.row_off);
    const double top = model::row_offset(sheet, a.cell.row) + a.dy;
    a.width = non_negative(static_cast<float>(right - left));
    a.height = non_negative(static_cast<float>(bottom - top));
    a.mode = two->edit_as == "oneCell"    ? model::AnchorMode::MoveOnly
             : two->edit_as == "absolute" ? model::AnchorMode::Absolute
                                          : model::AnchorMode::MoveAndSize;
  } else if (const auto* one = std::get_if<P::OneCell>(&placement.value)) {
    a.cell = cell_of(one->from);
    a.dx = units(one->from.col_off);
    a.dy = units(one->from.row_off);
    a.width = units(one->cx);
    a.height = units(one->cy);
    a.mode = model::AnchorMode::MoveOnly;
  } else if (const auto* abs = std::get_if<P::Absolute>(&placement.value)) {
    const double x = units(abs->x), y = units(abs->y);
    a.cell.col = model::line_at_offset(x, sheet.default_col_width, sheet.cols, kMaxColumn + 1);
    a.cell.row = model::line_at_offset(y, sheet.default_row_height, sheet.rows, kMaxRow + 1);
    a.dx = static_cast<float>(x - model::column_offset(sheet, a.cell.col));
    a.dy = static_cast<float>(y - model::row_offset(sheet, a.cell.row));
    a.width = units(abs->cx);
    a.height = units(abs->cy);
    a.mode = model::AnchorMode::Absolute;
  }
  a.dx = non_negative(a.dx);
  a.dy = non_negative(a.dy);
  a.width = non_negative(a.width);
  a.height = non_negative(a.height);
  return a;
}

vexil::xlsx::XlsxCellMarker read_anchor_marker(const XlsxElement& marker) {
  const auto number = [&](std::string_view name) -> std::int64_t {
    const XlsxElement* c = xlsx_child(marker, name);
    if (!c) return 0;
    const std::string_view t = base::trim_white_space(c->text);
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc{} && end == t.data() + t.size() ? v : 0;
  };
  vexil::xlsx::XlsxCellMarker m;
  m.col = static_cast<std::uint32_t>(std::clamp<std::int64_t>(number("col"), 0, kMaxColumn));
  m.row = static_cast<std::uint32_t>(std::clamp<std::int64_t>(number("row"), 0, kMaxRow));
  m.col_off = number("colOff");
  m.row_off = number("rowOff");
  return m;
}

std::expected<void, XlsxReadError> read_drawing_part(XlsxReader& reader, std::string_view part_name,
                                                     model::Sheet& sheet) {
  auto bytes = xlsx_read_part(reader.package, part_name);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (!bytes->has_value()) {
    reader.notices.push_warning(fmt::format("missing part {}", part_name));
    return {};
  }
  auto options = vexil::xlsx::xlsx_part_xml_options(reader.package.limits());
  options.max_bytes = kDrawingMaxBytes;
  options.max_depth = kDrawingMaxDepth;
  options.max_nodes = kDrawingMaxNodes;
  options.max_elements = vexil::xml::kXmlNoLimit;
  options.max_attributes_per_element = kDrawingMaxAttributesPerElement;
  options.max_attributes_total = kDrawingMaxAttributes;
  const std::string text = decode_xml_bytes(
      std::string_view(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size()));
  auto root = vexil::xml::parse_xml_tree(text, options);
  if (!root) {
    const std::string message = vexil::xml::format_xml_error(root.error());
    if (is_limit_error(root.error().kind))
      return std::unexpected(
          XlsxReadError{XlsxReadError::Kind::TooLarge, fmt::format("{}: {}", part_name, message)});
    reader.notices.push_warning(fmt::format("skipped {}: {}", part_name, message));
    return {};
  }
  std::vector<vexil::xlsx::XlsxDrawingAnchor> anchors;
  std::vector<vexil::xlsx::XlsxDrawingAnchor> alternate;
  for (auto& item : vexil::xlsx::xlsx_read_drawing_items(root->children)) {
    if (auto* a = std::get_if<vexil::xlsx::XlsxDrawingItem::Anchor>(&item.value)) {
      anchors.push_back(std::move(a->anchor));
    } else if (auto* other = std::get_if<vexil::xlsx::XlsxDrawingItem::Other>(&item.value);
               other && other->element.name == "mc:AlternateContent") {
      for (auto& a2 : vexil::xlsx::xlsx_read_alternate_content_anchors(other->element))
        alternate.push_back(std::move(a2));
    }
  }
  for (auto& a : alternate) anchors.push_back(std::move(a));
  auto rels = xlsx_read_part_rels(reader.package, part_name);
  if (!rels) return std::unexpected(std::move(rels.error()));

  DrawingContext c{reader, part_name, sheet, *rels};
  for (const auto& anchor : anchors) {
    ++c.object;
    const model::Anchor placed = model_anchor_of(anchor.placement, sheet);
    const XlsxElement object = to_local_element(anchor.content);
    for (const XlsxElement* e : elements_to_place(object)) {
      if (e->name == "pic") {
        if (auto ok = read_picture(c, *e, placed); !ok) return ok;
      } else if (e->name == "graphicFrame") {
        if (auto ok = read_chart_frame(c, *e, placed); !ok) return ok;
      } else if (e->name == "sp" || e->name == "cxnSp") {
        read_shape_element(c, *e, placed);
      } else if (e->name == "grpSp") {
        reader.notices.push_warning(
            fmt::format("grouped shapes are not supported and were skipped ({}, object {})",
                        part_name, c.object));
      }
    }
  }
  return {};
}

}  // namespace tabulorix::xlsx
