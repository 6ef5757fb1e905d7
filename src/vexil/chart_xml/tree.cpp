#include "vexil/chart_xml/tree.h"

#include <utility>
#include <vector>

#include "base/utf8.h"
#include "vexil/xml/access.h"

namespace vexil::chart_xml {

std::string_view local_name(std::string_view qualified) noexcept {
  const auto colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

bool has_local_name(const XmlElement& element, std::string_view name) noexcept {
  return local_name(element.name) == name;
}

const XmlElement* find_child(const XmlElement* element, std::string_view name) noexcept {
  if (!element) return nullptr;
  for (const auto& node : element->children)
    if (const XmlElement* child = node.element(); child && has_local_name(*child, name))
      return child;
  return nullptr;
}

const XmlElement* find_descendant(const XmlElement* element, std::string_view name) {
  if (!element) return nullptr;
  // (children, next index) frames instead of recursion.
  std::vector<std::pair<const std::vector<xml::XmlNode>*, std::size_t>> stack;
  stack.emplace_back(&element->children, 0);
  while (!stack.empty()) {
    auto& [children, index] = stack.back();
    if (index >= children->size()) {
      stack.pop_back();
      continue;
    }
    const XmlElement* child = (*children)[index++].element();
    if (!child) continue;
    if (has_local_name(*child, name)) return child;
    if (!child->children.empty()) stack.emplace_back(&child->children, 0);
  }
  return nullptr;
}

bool has_child_elements(const XmlElement& element) noexcept {
  for (const auto& node : element.children)
    if (node.is_element()) return true;
  return false;
}

std::optional<std::string_view> attr(const XmlElement* element, std::string_view name) noexcept {
  if (!element) return std::nullopt;
  return xml::xml_attr_by_local_name(*element, name);
}

std::optional<std::string_view> child_val(const XmlElement* element,
                                          std::string_view child_name) noexcept {
  return attr(find_child(element, child_name), "val");
}

std::string strip_control_chars(std::string_view text, std::size_t max_chars) {
  std::string out;
  std::size_t kept = 0;
  std::size_t i = 0;
  while (i < text.size() && kept < max_chars) {
    const std::size_t start = i;
    const char32_t c = base::utf8_next(text, i);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) continue;
    out.append(text.substr(start, i - start));
    ++kept;
  }
  return out;
}

}  // namespace vexil::chart_xml
