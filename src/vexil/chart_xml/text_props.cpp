#include "vexil/chart_xml/text_props.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "vexil/chart_xml/drawing_colors.h"
#include "vexil/chart_xml/number_forms.h"

namespace vexil::chart_xml {
namespace {

// Pre-order over the run-properties elements below `root`, bounded in depth; `test` returns a
// value to stop the walk.
template <typename T, typename Test>
std::optional<T> search(const XmlElement* root, Test&& test) {
  if (!root) return std::nullopt;
  struct Frame {
    const std::vector<xml::XmlNode>* children;
    std::size_t index;
  };
  std::vector<Frame> stack;
  stack.push_back({&root->children, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.index >= top.children->size()) {
      stack.pop_back();
      continue;
    }
    const XmlElement* e = (*top.children)[top.index++].element();
    if (!e) continue;
    const std::string_view name = local_name(e->name);
    if (name == "defRPr" || name == "rPr")
      if (auto hit = test(*e)) return hit;
    // stack.size() is the level of `e`; its children sit one deeper.
    if (static_cast<int>(stack.size()) < kMaxTextPropertyDepth && !e->children.empty())
      stack.push_back({&e->children, 0});
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> find_text_size(const XmlElement* element) {
  return search<double>(element, [](const XmlElement& e) -> std::optional<double> {
    const auto sz = attr(&e, "sz");
    if (!sz) return std::nullopt;
    const auto v = parse_raw_decimal(*sz);
    if (!v || !std::isfinite(*v) || *v <= 0) return std::nullopt;
    return std::clamp(*v / 100.0, 1.0, 400.0);
  });
}

std::optional<bool> find_text_bold(const XmlElement* element) {
  return search<bool>(element, [](const XmlElement& e) { return boolean(attr(&e, "b")); });
}

std::optional<DrawingColor> find_text_color(const XmlElement* element) {
  return search<DrawingColor>(element, [](const XmlElement& e) -> std::optional<DrawingColor> {
    auto fill = read_drawing_fill(&e);
    if (fill)
      if (auto* color = std::get_if<DrawingColor>(&*fill)) return std::move(*color);
    return std::nullopt;
  });
}

}  // namespace vexil::chart_xml
