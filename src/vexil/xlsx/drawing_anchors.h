#pragma once
// Anchors of a drawing part ("xdr:wsDr"): where each object sits on the sheet, read into plain
// records and built back. The anchored element and "xdr:clientData" are carried as trees and not
// interpreted. Names are compared exactly: parts are parsed with the canonical prefixes, so
// "xdr:", "a:" and "mc:" are fixed. Reading never fails: what is not an anchor is left to the
// caller as it was read.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vexil/xml/tree.h"

namespace vexil::xlsx {

// "xdr:from" / "xdr:to": zero-based column and row, offsets inside them in EMU.
struct XlsxCellMarker {
  std::uint32_t col = 0;
  std::int64_t col_off = 0;
  std::uint32_t row = 0;
  std::int64_t row_off = 0;
  friend bool operator==(const XlsxCellMarker&, const XlsxCellMarker&) = default;
};

struct XlsxAnchorPlacement {
  struct TwoCell {
    std::optional<std::string> edit_as;  // "editAs" as written, unchecked
    XlsxCellMarker from;
    XlsxCellMarker to;
    friend bool operator==(const TwoCell&, const TwoCell&) = default;
  };
  struct OneCell {
    XlsxCellMarker from;
    std::int64_t cx = 0;
    std::int64_t cy = 0;
    friend bool operator==(const OneCell&, const OneCell&) = default;
  };
  struct Absolute {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t cx = 0;
    std::int64_t cy = 0;
    friend bool operator==(const Absolute&, const Absolute&) = default;
  };
  std::variant<TwoCell, OneCell, Absolute> value;
  friend bool operator==(const XlsxAnchorPlacement&, const XlsxAnchorPlacement&) = default;
};

struct XlsxDrawingAnchor {
  xml::XmlElement content;                     // the anchored shape, picture, frame or group
  std::optional<xml::XmlElement> client_data;  // "xdr:clientData" as read
  XlsxAnchorPlacement placement;
};

// A child of the drawing root: an anchor, or any other element unchanged as read (for example
// "mc:AlternateContent", see xlsx_read_alternate_content_anchors).
struct XlsxDrawingItem {
  struct Anchor {
    XlsxDrawingAnchor anchor;
  };
  struct Other {
    xml::XmlElement element;
  };
  std::variant<Anchor, Other> value;
};

// Nothing when the element is not a two-cell, one-cell or absolute anchor with a position and
// an anchored element.
std::optional<XlsxDrawingAnchor> xlsx_read_anchor(const xml::XmlElement& element);
// Missing or unreadable parts of the marker read as 0.
XlsxCellMarker xlsx_read_cell_marker(std::span<const xml::XmlNode> children);
// The trimmed direct text of the first child named "xdr:<local_name>"; empty when there is none.
std::string xlsx_xdr_child_text(std::span<const xml::XmlNode> children,
                                std::string_view local_name);
// A coordinate text: a 64-bit integer, else a finite decimal clamped to +-9e18 and truncated
// toward zero, else 0.
std::int64_t xlsx_read_coordinate(std::string_view text);

// Every anchor is written with "xdr:clientData" last (empty when none was read).
xml::XmlElement xlsx_build_anchor(const XlsxDrawingAnchor& anchor);
xml::XmlElement xlsx_build_cell_marker(const XlsxCellMarker& marker, std::string_view name);
std::string xlsx_i64_text(std::int64_t value);

// Every child element in order: an anchor when it reads as one, else a copy.
std::vector<XlsxDrawingItem> xlsx_read_drawing_items(std::span<const xml::XmlNode> children);
// The anchors of the first "mc:Choice", else of the first "mc:Fallback"; empty with neither.
std::vector<XlsxDrawingAnchor> xlsx_read_alternate_content_anchors(
    const xml::XmlElement& alternate_content);
// The child elements that read as anchors, in order; the others are dropped.
std::vector<XlsxDrawingAnchor> xlsx_read_anchors(std::span<const xml::XmlNode> children);

}  // namespace vexil::xlsx
