#pragma once
// Between the XML library's trees and the package reader's local-name trees. Both directions
// walk with explicit stacks; the parsers bound the depth.

#include <optional>
#include <string_view>

#include "tabulorix/xlsx/read/part_xml.h"
#include "vexil/xml/tree.h"

namespace tabulorix::xlsx {

// Names lose everything up to their first ':'; text and CDATA join into the element's text.
XlsxElement to_local_element(const vexil::xml::XmlElement& element);
// Same names and attributes; the element's text, when not empty, follows its child elements.
vexil::xml::XmlElement from_local_element(const XlsxElement& element);

// "1", "t", "true", "on" / "0", "f", "false", "off" after trimming; else none.
std::optional<bool> local_attr_bool(const XlsxElement& element, std::string_view name);
// The first child of that name, or null (null in, null out).
const XlsxElement* local_child(const XlsxElement* element, std::string_view name);

}  // namespace tabulorix::xlsx
