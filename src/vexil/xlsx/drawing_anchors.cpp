#include "vexil/xlsx/drawing_anchors.h"

#include <algorithm>
#include <cmath>

#include "base/decimal.h"
#include "base/unicode.h"
#include "vexil/xlsx/attrs.h"
#include "vexil/xml/access.h"

namespace vexil::xlsx {
namespace {

using xml::XmlElement;
using xml::XmlNode;

// Coordinates written as huge decimals are pinned here, well inside the 64-bit range.
constexpr double kCoordinateClamp = 9e18;

const XmlElement* first_child(std::span<const XmlNode> children, std::string_view name) {
  for (const XmlNode& node : children)
    if (const XmlElement* e = node.element(); e && e->name == name) return e;
  return nullptr;
}

std::int64_t attr_coordinate(const XmlElement* element, std::string_view name) {
  if (!element) return 0;
  const auto value = xml::xml_attr(*element, name);
  return value ? xlsx_read_coordinate(*value) : 0;
}

bool is_position_child(std::string_view name) {
  return name == "xdr:from" || name == "xdr:to" || name == "xdr:ext" || name == "xdr:pos" ||
         name == "xdr:clientData";
}

// A text node in an element of its own, as the markers hold their numbers.
XmlElement text_element(std::string_view name, std::string text) {
  XmlElement e{std::string(name)};
  e.children.push_back(XmlNode{xml::XmlText{std::move(text)}});
  return e;
}

XmlElement extent_element(std::string_view name, std::string_view x_name, std::int64_t x,
                          std::string_view y_name, std::int64_t y) {
  return xml_with_attr_i64_display(
      xml_with_attr_i64_display(XmlElement{std::string(name)}, x_name, x), y_name, y);
}

}  // namespace

std::int64_t xlsx_read_coordinate(std::string_view text) {
  const std::string_view trimmed = base::trim_white_space(text);
  if (const auto whole = xml::parse_xml_i64(trimmed)) return *whole;
  std::string_view number = trimmed;
  // A decimal may carry one "+", which the decimal reader itself refuses.
  if (number.starts_with('+')) {
    number.remove_prefix(1);
    if (number.starts_with('-') || number.starts_with('+')) return 0;
  }
  const auto parsed = base::parse_decimal(number);
  if (!parsed) return 0;  // invalid, or too large to be finite; underflow reads as 0 too
  const double x = std::clamp(*parsed, -kCoordinateClamp, kCoordinateClamp);
  return static_cast<std::int64_t>(std::trunc(x));
}

std::string xlsx_xdr_child_text(std::span<const XmlNode> children, std::string_view local_name) {
  std::string name = "xdr:";
  name.append(local_name);
  const XmlElement* child = first_child(children, name);
  if (!child) return {};
  return std::string(base::trim_white_space(xml::xml_text(*child).view()));
}

XlsxCellMarker xlsx_read_cell_marker(std::span<const XmlNode> children) {
  XlsxCellMarker marker;
  marker.col = xml::parse_xml_u32(xlsx_xdr_child_text(children, "col")).value_or(0);
  marker.col_off = xlsx_read_coordinate(xlsx_xdr_child_text(children, "colOff"));
  marker.row = xml::parse_xml_u32(xlsx_xdr_child_text(children, "row")).value_or(0);
  marker.row_off = xlsx_read_coordinate(xlsx_xdr_child_text(children, "rowOff"));
  return marker;
}

std::optional<XlsxDrawingAnchor> xlsx_read_anchor(const XmlElement& element) {
  const std::span<const XmlNode> children = element.children;
  XlsxAnchorPlacement placement;
  if (element.name == "xdr:twoCellAnchor") {
    const XmlElement* from = first_child(children, "xdr:from");
    if (!from) return std::nullopt;
    XlsxAnchorPlacement::TwoCell two;
    if (const auto edit_as = xml::xml_attr(element, "editAs")) two.edit_as = std::string(*edit_as);
    two.from = xlsx_read_cell_marker(from->children);
    if (const XmlElement* to = first_child(children, "xdr:to"))
      two.to = xlsx_read_cell_marker(to->children);
    placement.value = std::move(two);
  } else if (element.name == "xdr:oneCellAnchor") {
    XlsxAnchorPlacement::OneCell one;
    const XmlElement* ext = first_child(children, "xdr:ext");
    one.cx = attr_coordinate(ext, "cx");
    one.cy = attr_coordinate(ext, "cy");
    const XmlElement* from = first_child(children, "xdr:from");
    if (!from) return std::nullopt;
    one.from = xlsx_read_cell_marker(from->children);
    placement.value = one;
  } else if (element.name == "xdr:absoluteAnchor") {
    XlsxAnchorPlacement::Absolute absolute;
    const XmlElement* pos = first_child(children, "xdr:pos");
    const XmlElement* ext = first_child(children, "xdr:ext");
    absolute.x = attr_coordinate(pos, "x");
    absolute.y = attr_coordinate(pos, "y");
    absolute.cx = attr_coordinate(ext, "cx");
    absolute.cy = attr_coordinate(ext, "cy");
    placement.value = absolute;
  } else {
    return std::nullopt;
  }

  const XmlElement* content = nullptr;
  for (const XmlNode& node : children) {
    const XmlElement* e = node.element();
    if (e && !is_position_child(e->name)) {
      content = e;
      break;
    }
  }
  if (!content) return std::nullopt;
  XlsxDrawingAnchor anchor{*content, std::nullopt, std::move(placement)};
  if (const XmlElement* client_data = first_child(children, "xdr:clientData"))
    anchor.client_data = *client_data;
  return anchor;
}

std::string xlsx_i64_text(std::int64_t value) { return base::format_integer(value); }

XmlElement xlsx_build_cell_marker(const XlsxCellMarker& marker, std::string_view name) {
  XmlElement e{std::string(name)};
  e.children.reserve(4);
  e.children.push_back(XmlNode{text_element("xdr:col", base::format_unsigned(marker.col))});
  e.children.push_back(XmlNode{text_element("xdr:colOff", xlsx_i64_text(marker.col_off))});
  e.children.push_back(XmlNode{text_element("xdr:row", base::format_unsigned(marker.row))});
  e.children.push_back(XmlNode{text_element("xdr:rowOff", xlsx_i64_text(marker.row_off))});
  return e;
}

XmlElement xlsx_build_anchor(const XlsxDrawingAnchor& anchor) {
  XmlElement e;
  const auto& placement = anchor.placement.value;
  if (const auto* two = std::get_if<XlsxAnchorPlacement::TwoCell>(&placement)) {
    e.name = "xdr:twoCellAnchor";
    if (two->edit_as) xml_set_attr(e, "editAs", *two->edit_as);
    e.children.push_back(XmlNode{xlsx_build_cell_marker(two->from, "xdr:from")});
    e.children.push_back(XmlNode{xlsx_build_cell_marker(two->to, "xdr:to")});
  } else if (const auto* one = std::get_if<XlsxAnchorPlacement::OneCell>(&placement)) {
    e.name = "xdr:oneCellAnchor";
    e.children.push_back(XmlNode{xlsx_build_cell_marker(one->from, "xdr:from")});
    e.children.push_back(XmlNode{extent_element("xdr:ext", "cx", one->cx, "cy", one->cy)});
  } else {
    const auto& absolute = std::get<XlsxAnchorPlacement::Absolute>(placement);
    e.name = "xdr:absoluteAnchor";
    e.children.push_back(XmlNode{extent_element("xdr:pos", "x", absolute.x, "y", absolute.y)});
    e.children.push_back(XmlNode{extent_element("xdr:ext", "cx", absolute.cx, "cy", absolute.cy)});
  }
  e.children.push_back(XmlNode{anchor.content});
  e.children.push_back(
      XmlNode{anchor.client_data ? *anchor.client_data : XmlElement{"xdr:clientData"}});
  return e;
}

std::vector<XlsxDrawingItem> xlsx_read_drawing_items(std::span<const XmlNode> children) {
  std::vector<XlsxDrawingItem> items;
  for (const XmlNode& node : children) {
    const XmlElement* e = node.element();
    if (!e) continue;
    if (auto anchor = xlsx_read_anchor(*e))
      items.push_back({XlsxDrawingItem::Anchor{std::move(*anchor)}});
    else
      items.push_back({XlsxDrawingItem::Other{*e}});
  }
  return items;
}

std::vector<XlsxDrawingAnchor> xlsx_read_anchors(std::span<const XmlNode> children) {
  std::vector<XlsxDrawingAnchor> anchors;
  for (const XmlNode& node : children)
    if (const XmlElement* e = node.element())
      if (auto anchor = xlsx_read_anchor(*e)) anchors.push_back(std::move(*anchor));
  return anchors;
}

std::vector<XlsxDrawingAnchor> xlsx_read_alternate_content_anchors(
    const XmlElement& alternate_content) {
  const XmlElement* branch = first_child(alternate_content.children, "mc:Choice");
  if (!branch) branch = first_child(alternate_content.children, "mc:Fallback");
  if (!branch) return {};
  return xlsx_read_anchors(branch->children);
}

}  // namespace vexil::xlsx
