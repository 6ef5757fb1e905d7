#pragma once
// The XML front end of the package reader: a light element tree (local names, one text per
// element) built leniently and within fixed bounds, with chosen elements handed to the caller as
// they close so that large parts stream; and the number and text forms the part writers share.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil/xlsx/error.h"

namespace tabulorix::xlsx {

using XlsxError = vexil::xlsx::XlsxError;
using XlsxReadError = vexil::xlsx::XlsxError;

inline constexpr std::size_t kMaxXmlDepth = 256;  // hostile parts must not exhaust the stack
// Elements that stay in one tree; streamed elements do not count.
inline constexpr std::size_t kMaxXmlElements = 1'000'000;

struct XlsxAttribute {
  std::string name;  // local name: "r:id" is "id"
  std::string value;
  friend bool operator==(const XlsxAttribute&, const XlsxAttribute&) = default;
};

// One element with its subtree; the text joins all character data directly inside.
struct XlsxElement {
  std::string name;  // local name
  std::vector<XlsxAttribute> attributes;
  std::vector<XlsxElement> children;
  std::string text;
};

// The first attribute of that name.
std::optional<std::string_view> xml_attr(const XlsxElement& element, std::string_view name);
// The first child of that name, or null.
const XlsxElement* xlsx_child(const XlsxElement& element, std::string_view name);
// The text of the first child of that name; empty when there is none.
std::string_view xlsx_child_text(const XlsxElement& element, std::string_view name);

// Receives each watched element (a child or grandchild of the top-level element) as it closes.
using XlsxElementHandler = std::function<std::expected<void, XlsxError>(XlsxElement&&)>;

// The part's first top-level element as a tree, or an Xml error (a handler's error keeps its
// kind). A part cut off in the middle closes its open elements and is not an error.
std::expected<XlsxElement, XlsxError> xlsx_parse_xml(std::span<const std::uint8_t> bytes,
                                                     std::span<const std::string_view> watched = {},
                                                     const XlsxElementHandler& handler = {});
std::expected<XlsxElement, XlsxError> xlsx_parse_xml(std::string_view bytes,
                                                     std::span<const std::string_view> watched = {},
                                                     const XlsxElementHandler& handler = {});

// UTF-8 text of a part: a byte-order mark removed, UTF-16 (marked or sniffed) converted.
std::string decode_xml_bytes(std::string_view bytes);

// Number text as the part writers put it: integers below 1e15 plainly, otherwise the shortest
// round-trip form, in exponent form from 1e16 up and below 1e-4; NaN and infinities give "0".
std::string xlsx_format_number(double x);

// "<t>…</t>", with xml:space="preserve" where leading or trailing white space or a line feed
// must survive.
std::string xlsx_text_element(std::string_view text);

}  // namespace tabulorix::xlsx
