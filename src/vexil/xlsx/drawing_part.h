#pragma once
// The drawing part of a sheet: chart frames and pictures anchored for writing, and the whole
// "xdr:wsDr" part serialised with its declarations. Anchors kept from reading come back through
// the items unchanged.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexil/xlsx/drawing_anchors.h"
#include "vexil/xml/tree.h"

namespace vexil::xlsx {

struct XlsxDrawing {
  std::vector<XlsxDrawingItem> items;              // in writing order
  std::vector<xml::XmlAttribute> root_attributes;  // of "xdr:wsDr" as read; empty for a new part
};

// The frame's size is the anchor's: its own offset and extent are written as zeros.
XlsxDrawingAnchor xlsx_build_graphic_frame(const XlsxAnchorPlacement& placement, std::uint32_t id,
                                           std::string_view name,
                                           std::string_view chart_relationship_id);
// "descr" only for a non-empty description; the extent is the placement's, zero for two cells.
XlsxDrawingAnchor xlsx_build_picture(const XlsxAnchorPlacement& placement, std::uint32_t id,
                                     std::string_view name, std::string_view description,
                                     std::string_view picture_relationship_id);
// The UTF-8 text of the part: XML declaration, line feed, then the root with prefixed
// declarations only.
std::string xlsx_build_drawing_part(const XlsxDrawing& drawing);

// Removes every attribute named exactly "xmlns", keeping the others in order.
void xml_remove_default_namespace(std::vector<xml::XmlAttribute>& attributes);

}  // namespace vexil::xlsx
