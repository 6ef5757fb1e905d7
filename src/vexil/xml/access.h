#pragma once
// Accessors over XML element trees: children, attributes by exact or local name, booleans,
// numbers and text. Name comparisons are exact and case-sensitive; trimming removes Unicode
// White_Space from both ends.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vexil/xml/tree.h"

namespace vexil::xml {

// The first child element named exactly `name`.
const XmlElement* xml_child(const XmlElement& element, std::string_view name) noexcept;
// The value of the first attribute named exactly `name`.
std::optional<std::string_view> xml_attr(const XmlElement& element, std::string_view name) noexcept;
// As xml_attr; failing that, for a prefixed name, the attribute named by its local part alone.
std::optional<std::string_view> xml_attr_or_local(const XmlElement& element,
                                                  std::string_view name) noexcept;
// Lookup by local part, never matching a namespace declaration; an exact unprefixed match wins.
std::optional<std::string_view> xml_attr_by_local_name(const XmlElement& element,
                                                       std::string_view name) noexcept;
// Removes every attribute named `name`; returns the first one's value.
std::optional<std::string> xml_remove_attr(XmlElement& element, std::string_view name);
bool xml_attr_bool(const XmlElement& element, std::string_view name, bool fallback) noexcept;
std::optional<std::uint32_t> xml_attr_u32(const XmlElement& element,
                                          std::string_view name) noexcept;

// The element's direct Text and CData children joined: a view when at most one suffices.
class XmlTextRef {
 public:
  explicit XmlTextRef(std::string_view view) : text_(view) {}
  explicit XmlTextRef(std::string joined) : text_(std::move(joined)) {}
  std::string_view view() const noexcept {
    return std::holds_alternative<std::string>(text_)
               ? std::string_view(std::get<std::string>(text_))
               : std::get<std::string_view>(text_);
  }
  operator std::string_view() const noexcept {
    return view();
  }  // NOLINT: used where a view is expected
  std::string str() const { return std::string(view()); }

 private:
  std::variant<std::string_view, std::string> text_;
};
XmlTextRef xml_text(const XmlElement& element);
// Every Text and CData below the element, in document order.
std::string xml_text_deep(const XmlElement& element);

// Whether the part of `qualified` after its last ':' equals `local`.
bool xml_local_name_eq(std::string_view local, std::string_view qualified) noexcept;

// "1" "t" "true" "on" / "0" "f" "false" "off" after trimming; anything else is nullopt.
std::optional<bool> parse_xml_bool(std::string_view text) noexcept;
std::optional<std::uint32_t> parse_xml_u32(std::string_view text) noexcept;
std::optional<std::int32_t> parse_xml_i32(std::string_view text) noexcept;
std::optional<std::int64_t> parse_xml_i64(std::string_view text) noexcept;
// An integer or decimal number clamped to 0 ... 4294967295 (truncated toward zero).
std::optional<std::uint32_t> parse_xml_count(std::string_view text) noexcept;

}  // namespace vexil::xml
