#include "vexil/ui/mesh.h"

namespace vexil::ui {

bool Mesh::is_valid() const {
  if (indices.size() % 3 != 0) return false;
  for (std::uint32_t i : indices) {
    if (i >= vertices.size()) return false;
  }
  return true;
}

Rect Mesh::bounding_rect() const {
  Rect r = Rect::NOTHING;
  for (const Vertex& v : vertices) r = r.union_with(Rect::from_min_max(v.pos, v.pos));
  return r;
}

void Mesh::add_rect_with_uv(const Rect& rect, const Rect& uv, Color32 color) {
  auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.push_back({rect.left_top(), uv.left_top(), color});
  vertices.push_back({rect.right_top(), uv.right_top(), color});
  vertices.push_back({rect.left_bottom(), uv.left_bottom(), color});
  vertices.push_back({rect.right_bottom(), uv.right_bottom(), color});
  add_triangle(base, base + 1, base + 2);
  add_triangle(base + 2, base + 1, base + 3);
}

}  // namespace vexil::ui
