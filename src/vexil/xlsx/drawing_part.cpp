#include "vexil/xlsx/drawing_part.h"

#include <algorithm>
#include <utility>

#include "vexil/xlsx/attrs.h"
#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/worksheet_builder.h"
#include "vexil/xml/write.h"

namespace vexil::xlsx {
namespace {

using xml::XmlElement;
using xml::XmlNode;

XmlElement element(std::string_view name) { return XmlElement{std::string(name)}; }

XmlElement& append(XmlElement& parent, XmlElement child) {
  parent.children.push_back(XmlNode{std::move(child)});
  return *parent.children.back().element();
}

// The transitional chart namespace: the first row of "c" in the canonical table.
std::string_view chart_namespace() {
  for (const CanonicalNamespace& row : xlsx_canonical_namespaces())
    if (row.prefix == "c") return row.uri;
  return {};
}

// "a:off" at 0,0 and "a:ext" of the given extent, under `parent`.
void append_offset_and_extent(XmlElement& parent, std::int64_t cx, std::int64_t cy) {
  XmlElement off = element("a:off");
  xml_set_attr_i32(off, "x", 0);
  xml_set_attr_i32(off, "y", 0);
  append(parent, std::move(off));
  append(parent, xml_with_attr_i64(xml_with_attr_i64(element("a:ext"), "cx", cx), "cy", cy));
}

XmlElement non_visual_properties(std::uint32_t id, std::string_view name) {
  XmlElement c_nv_pr = element("xdr:cNvPr");
  xml_set_attr_u32(c_nv_pr, "id", id);
  xml_set_attr(c_nv_pr, "name", name);
  return c_nv_pr;
}

XlsxDrawingAnchor anchored(const XlsxAnchorPlacement& placement, XmlElement content) {
  return XlsxDrawingAnchor{std::move(content), std::nullopt, placement};
}

}  // namespace

XlsxDrawingAnchor xlsx_build_graphic_frame(const XlsxAnchorPlacement& placement, std::uint32_t id,
                                           std::string_view name,
                                           std::string_view chart_relationship_id) {
  XmlElement frame = element("xdr:graphicFrame");
  xml_set_attr(frame, "macro", "");

  XmlElement& nv = append(frame, element("xdr:nvGraphicFramePr"));
  append(nv, non_visual_properties(id, name));
  append(nv, element("xdr:cNvGraphicFramePr"));

  append_offset_and_extent(append(frame, element("xdr:xfrm")), 0, 0);

  XmlElement& graphic = append(frame, element("a:graphic"));
  XmlElement data = element("a:graphicData");
  xml_set_attr(data, "uri", chart_namespace());
  XmlElement chart = element("c:chart");
  xml_set_attr(chart, "r:id", chart_relationship_id);
  append(data, std::move(chart));
  append(graphic, std::move(data));
  return anchored(placement, std::move(frame));
}

XlsxDrawingAnchor xlsx_build_picture(const XlsxAnchorPlacement& placement, std::uint32_t id,
                                     std::string_view name, std::string_view description,
                                     std::string_view picture_relationship_id) {
  XmlElement pic = element("xdr:pic");

  XmlElement& nv = append(pic, element("xdr:nvPicPr"));
  XmlElement c_nv_pr = non_visual_properties(id, name);
  if (!description.empty()) xml_set_attr(c_nv_pr, "descr", description);
  append(nv, std::move(c_nv_pr));
  XmlElement locks = element("a:picLocks");
  xml_set_attr(locks, "noChangeAspect", "1");
  append(append(nv, element("xdr:cNvPicPr")), std::move(locks));

  XmlElement& fill = append(pic, element("xdr:blipFill"));
  XmlElement blip = element("a:blip");
  xml_set_attr(blip, "r:embed", picture_relationship_id);
  append(fill, std::move(blip));
  append(append(fill, element("a:stretch")), element("a:fillRect"));

  // Two-cell pictures take their size from the cells; the others carry their own extent.
  std::int64_t cx = 0;
  std::int64_t cy = 0;
  if (const auto* one = std::get_if<XlsxAnchorPlacement::OneCell>(&placement.value)) {
    cx = one->cx;
    cy = one->cy;
  } else if (const auto* absolute = std::get_if<XlsxAnchorPlacement::Absolute>(&placement.value)) {
    cx = absolute->cx;
    cy = absolute->cy;
  }
  XmlElement& shape = append(pic, element("xdr:spPr"));
  append_offset_and_extent(append(shape, element("a:xfrm")), cx, cy);
  XmlElement geometry = element("a:prstGeom");
  xml_set_attr(geometry, "prst", "rect");
  append(geometry, element("a:avLst"));
  append(shape, std::move(geometry));
  return anchored(placement, std::move(pic));
}

void xml_remove_default_namespace(std::vector<xml::XmlAttribute>& attributes) {
  std::erase_if(attributes, [](const xml::XmlAttribute& a) { return a.name == "xmlns"; });
}

std::string xlsx_build_drawing_part(const XlsxDrawing& drawing) {
  XmlElement root = element("xdr:wsDr");
  root.attributes = drawing.root_attributes;
  root.children.reserve(drawing.items.size());
  for (const XlsxDrawingItem& item : drawing.items) {
    if (const auto* anchor = std::get_if<XlsxDrawingItem::Anchor>(&item.value))
      append(root, xlsx_build_anchor(anchor->anchor));
    else
      append(root, std::get<XlsxDrawingItem::Other>(item.value).element);
  }
  xlsx_declare_namespaces(root, {});
  // The declarations always open with the worksheet's default namespace; a drawing root carries
  // prefixed declarations only.
  xml_remove_default_namespace(root.attributes);
  xml::XmlWriter writer;
  writer.output = std::string(kXlsxXmlDeclaration);
  xml::xml_write_tree(writer, root);
  return xml::xml_writer_finish(writer);
}

}  // namespace vexil::xlsx
