#include "tabulorix/xlsx/drawing/local_tree.h"

#include <utility>
#include <vector>

#include "vexil/xml/access.h"

namespace tabulorix::xlsx {
namespace {

std::string_view after_first_colon(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void copy_shallow(const vexil::xml::XmlElement& from, XlsxElement& to) {
  to.name = std::string(after_first_colon(from.name));
  to.attributes.reserve(from.attributes.size());
  for (const auto& a : from.attributes)
    to.attributes.push_back({std::string(after_first_colon(a.name)), a.value});
  std::size_t elements = 0;
  for (const auto& node : from.children) {
    if (node.is_element())
      ++elements;
    else if (const auto* t = node.text())
      to.text += t->text;
    else if (const auto* c = node.cdata())
      to.text += c->text;
  }
  to.children.resize(elements);
}

}  // namespace

XlsxElement to_local_element(const vexil::xml::XmlElement& element) {
  XlsxElement root;
  // The children vectors are sized before their addresses are taken, so the pointers hold.
  std::vector<std::pair<const vexil::xml::XmlElement*, XlsxElement*>> stack{{&element, &root}};
  while (!stack.empty()) {
    auto [from, to] = stack.back();
    stack.pop_back();
    copy_shallow(*from, *to);
    std::size_t i = 0;
    for (const auto& node : from->children)
      if (const auto* child = node.element()) stack.emplace_back(child, &to->children[i++]);
  }
  return root;
}

vexil::xml::XmlElement from_local_element(const XlsxElement& element) {
  vexil::xml::XmlElement root;
  std::vector<std::pair<const XlsxElement*, vexil::xml::XmlElement*>> stack{{&element, &root}};
  while (!stack.empty()) {
    auto [from, to] = stack.back();
    stack.pop_back();
    to->name = from->name;
    for (const auto& a : from->attributes) to->attributes.push_back({a.name, a.value});
    to->children.resize(from->children.size());
    for (std::size_t i = 0; i < from->children.size(); ++i) {
      to->children[i].value = vexil::xml::XmlElement();
      stack.emplace_back(&from->children[i], to->children[i].element());
    }
    if (!from->text.empty()) to->children.push_back({vexil::xml::XmlText{from->text}});
  }
  return root;
}

std::optional<bool> local_attr_bool(const XlsxElement& element, std::string_view name) {
  const auto v = xml_attr(element, name);
  return v ? vexil::xml::parse_xml_bool(*v) : std::nullopt;
}

const XlsxElement* local_child(const XlsxElement* element, std::string_view name) {
  return element ? xlsx_child(*element, name) : nullptr;
}

}  // namespace tabulorix::xlsx
