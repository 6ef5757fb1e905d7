#include "vexil/ui/shape.h"

#include <cmath>
#include <span>

namespace vexil::ui {
namespace {

// Tiny dashes on long or infinite lines must not exhaust memory.
constexpr std::size_t kMaxDashes = 1u << 16;

Rect points_rect(std::span<const Pos2> points) {
  Rect r = Rect::NOTHING;
  for (Pos2 p : points) r = r.union_with(Rect::from_min_max(p, p));
  return r;
}

Rect stroked(Rect r, const Stroke& s) { return s.is_empty() ? r : r.expand(s.width * 0.5f); }

}  // namespace

std::vector<LineSegmentShape> DashedShape::segments() const {
  std::vector<LineSegmentShape> out;
  float period = dash_length + gap_length;
  if (!(dash_length > 0.0f) || !(gap_length >= 0.0f) || !std::isfinite(period)) return out;
  float phase = std::fmod(dash_offset, period);
  if (!std::isfinite(phase)) phase = 0.0f;
  if (phase < 0.0f) phase += period;
  bool drawing = phase < dash_length;
  float remaining = drawing ? dash_length - phase : period - phase;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    Pos2 a = points[i];
    Pos2 b = points[i + 1];
    float len = a.distance(b);
    Vec2 dir = (b - a).normalized();
    Pos2 start = a;
    float t = 0.0f;
    while (len - t > remaining) {
      t += remaining;
      Pos2 p = a + dir * t;
      if (drawing) {
        out.push_back({{start, p}, stroke});
        if (out.size() >= kMaxDashes) return out;
      }
      start = p;
      drawing = !drawing;
      remaining = drawing ? dash_length : gap_length;
    }
    remaining -= len - t;
    if (drawing && start != b) {
      out.push_back({{start, b}, stroke});
      if (out.size() >= kMaxDashes) return out;
    }
  }
  return out;
}

Pos2 QuadraticBezierShape::sample(float t) const {
  float u = 1.0f - t;
  float a = u * u, b = 2.0f * u * t, c = t * t;
  return {a * points[0].x + b * points[1].x + c * points[2].x,
          a * points[0].y + b * points[1].y + c * points[2].y};
}

Pos2 CubicBezierShape::sample(float t) const {
  float u = 1.0f - t;
  float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
  return {a * points[0].x + b * points[1].x + c * points[2].x + d * points[3].x,
          a * points[0].y + b * points[1].y + c * points[2].y + d * points[3].y};
}

std::array<Pos2, 4> TextShape::corners(const Rect& r) const {
  std::array<Vec2, 4> local = {r.left_top().to_vec2(), r.right_top().to_vec2(),
                               r.right_bottom().to_vec2(), r.left_bottom().to_vec2()};
  std::array<Pos2, 4> out;
  // Unturned text stays exact (no sin/cos rounding).
  float c = angle == 0.0f ? 1.0f : std::cos(angle);
  float s = angle == 0.0f ? 0.0f : std::sin(angle);
  for (std::size_t i = 0; i < 4; ++i) {
    Vec2 v = local[i];
    out[i] = pos + Vec2{v.x * c - v.y * s, v.x * s + v.y * c};
  }
  return out;
}

Rect Shape::visual_bounding_rect() const {
  struct Visitor {
    Rect operator()(const NoopShape&) const { return Rect::NOTHING; }
    Rect operator()(const RectShape& s) const {
      if (s.stroke.is_empty() || s.stroke_kind == StrokeKind::Inside) return s.rect;
      return s.rect.expand(s.stroke_kind == StrokeKind::Middle ? s.stroke.width * 0.5f
                                                               : s.stroke.width);
    }
    Rect operator()(const CircleShape& s) const {
      return stroked(Rect::from_center_size(s.center, Vec2::splat(2.0f * s.radius)), s.stroke);
    }
    Rect operator()(const EllipseShape& s) const {
      return stroked(Rect::from_center_size(s.center, s.radius * 2.0f), s.stroke);
    }
    Rect operator()(const LineSegmentShape& s) const {
      return stroked(points_rect(s.points), s.stroke);
    }
    Rect operator()(const PathShape& s) const { return stroked(points_rect(s.points), s.stroke); }
    Rect operator()(const DashedShape& s) const { return stroked(points_rect(s.points), s.stroke); }
    // A Bézier curve lies inside the hull of its control points.
    Rect operator()(const QuadraticBezierShape& s) const {
      return stroked(points_rect(s.points), s.stroke);
    }
    Rect operator()(const CubicBezierShape& s) const {
      return stroked(points_rect(s.points), s.stroke);
    }
    Rect operator()(const MeshShape& s) const { return s.mesh.bounding_rect(); }
    Rect operator()(const TextShape& s) const {
      if (!s.galley) return Rect::NOTHING;
      return points_rect(s.corners(s.galley->mesh_bounds));
    }
  };
  return std::visit(Visitor{}, kind);
}

void Shape::translate(Vec2 d) {
  struct Visitor {
    Vec2 d;
    void operator()(NoopShape&) const {}
    void operator()(RectShape& s) const { s.rect = s.rect.translate(d); }
    void operator()(CircleShape& s) const { s.center += d; }
    void operator()(EllipseShape& s) const { s.center += d; }
    void operator()(LineSegmentShape& s) const {
      for (Pos2& p : s.points) p += d;
    }
    void operator()(PathShape& s) const {
      for (Pos2& p : s.points) p += d;
    }
    void operator()(DashedShape& s) const {
      for (Pos2& p : s.points) p += d;
    }
    void operator()(QuadraticBezierShape& s) const {
      for (Pos2& p : s.points) p += d;
    }
    void operator()(CubicBezierShape& s) const {
      for (Pos2& p : s.points) p += d;
    }
    void operator()(MeshShape& s) const { s.mesh.translate(d); }
    void operator()(TextShape& s) const { s.pos += d; }
  };
  std::visit(Visitor{d}, kind);
}

}  // namespace vexil::ui
