// Copying and destroying element trees without recursion: a tree may be as deep as its caller
// allowed at parse time, or deeper when built by hand.
#include <utility>

#include "vexil/xml/tree.h"

namespace vexil::xml {
namespace {

// Copies the children of `from` into `to` (whose children are empty), level by level.
void copy_children(const XmlElement& from, XmlElement& to) {
  struct Frame {
    const XmlElement* source;
    XmlElement* target;
  };
  std::vector<Frame> stack{{&from, &to}};
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    f.target->children.reserve(f.source->children.size());
    for (const XmlNode& child : f.source->children) {
      if (const XmlElement* e = child.element()) {
        XmlElement shallow;
        shallow.name = e->name;
        shallow.attributes = e->attributes;
        f.target->children.push_back(XmlNode{std::move(shallow)});
      } else {
        f.target->children.push_back(child);
      }
    }
    // Children are complete now, so their addresses are stable while we descend.
    for (std::size_t i = 0; i < f.source->children.size(); ++i)
      if (const XmlElement* e = f.source->children[i].element(); e && !e->children.empty())
        stack.push_back({e, f.target->children[i].element()});
  }
}

}  // namespace

XmlElement::XmlElement(const XmlElement& other) : name(other.name), attributes(other.attributes) {
  copy_children(other, *this);
}

XmlElement& XmlElement::operator=(const XmlElement& other) {
  if (this != &other) *this = XmlElement(other);
  return *this;
}

XmlElement& XmlElement::operator=(XmlElement&& other) noexcept {
  if (this != &other) {
    // Release the old subtree through the iterative destructor.
    XmlElement old(std::move(*this));
    name = std::move(other.name);
    attributes = std::move(other.attributes);
    children = std::move(other.children);
  }
  return *this;
}

XmlElement::~XmlElement() {
  const auto has_grandchildren = [](const std::vector<XmlNode>& nodes) {
    for (const XmlNode& n : nodes)
      if (const XmlElement* e = n.element(); e && !e->children.empty()) return true;
    return false;
  };
  if (!has_grandchildren(children)) return;  // the members' own destruction is shallow
  // Take every child list out of its element before that element dies, so each destructor
  // call below sees no children.
  std::vector<std::vector<XmlNode>> pending;
  pending.push_back(std::move(children));
  while (!pending.empty()) {
    std::vector<XmlNode> level = std::move(pending.back());
    pending.pop_back();
    for (XmlNode& n : level)
      if (XmlElement* e = n.element(); e && !e->children.empty())
        pending.push_back(std::move(e->children));
  }
}

}  // namespace vexil::xml
