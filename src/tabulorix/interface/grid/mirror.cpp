#include "tabulorix/interface/grid/mirror.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tabulorix::interface::grid {

using vexil::ui::Pos2;

namespace {

void flip(Pos2& p, float axis_sum) { p.x = axis_sum - p.x; }

}  // namespace

void mirror_shape(vexil::ui::Shape& shape, float axis_sum) {
  namespace ui = vexil::ui;
  // Text and meshes move unscaled so that their box lands mirrored.
  const auto move_box = [&](const ui::Rect& box, auto&& shift) {
    if (!box.is_finite()) return;
    shift(axis_sum - box.max.x - box.min.x);
  };
  std::visit(
      [&](auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, ui::CircleShape> || std::is_same_v<T, ui::EllipseShape>) {
          flip(s.center, axis_sum);
        } else if constexpr (std::is_same_v<T, ui::LineSegmentShape> ||
                             std::is_same_v<T, ui::QuadraticBezierShape> ||
                             std::is_same_v<T, ui::CubicBezierShape>) {
          for (Pos2& p : s.points) flip(p, axis_sum);
        } else if constexpr (std::is_same_v<T, ui::PathShape> ||
                             std::is_same_v<T, ui::DashedShape>) {
          for (Pos2& p : s.points) flip(p, axis_sum);
          std::reverse(s.points.begin(), s.points.end());
        } else if constexpr (std::is_same_v<T, ui::RectShape>) {
          const float lo = axis_sum - s.rect.max.x;
          const float hi = axis_sum - s.rect.min.x;
          s.rect.min.x = lo;
          s.rect.max.x = hi;
          std::swap(s.corner_radius.nw, s.corner_radius.ne);
          std::swap(s.corner_radius.sw, s.corner_radius.se);
        } else if constexpr (std::is_same_v<T, ui::TextShape>) {
          move_box(shape.visual_bounding_rect(), [&](float dx) { s.pos.x += dx; });
        } else if constexpr (std::is_same_v<T, ui::MeshShape>) {
          move_box(s.mesh.bounding_rect(), [&](float dx) { s.mesh.translate(ui::Vec2{dx, 0}); });
        }
      },
      shape.kind);
}

void mirror_painted(std::span<vexil::ui::ClippedShape> shapes, float axis_sum) {
  for (vexil::ui::ClippedShape& c : shapes) {
    mirror_shape(c.shape, axis_sum);
    if (c.clip_rect.is_finite()) {
      const float lo = axis_sum - c.clip_rect.max.x;
      const float hi = axis_sum - c.clip_rect.min.x;
      c.clip_rect.min.x = lo;
      c.clip_rect.max.x = hi;
    }
  }
}

}  // namespace tabulorix::interface::grid
