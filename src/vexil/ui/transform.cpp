#include "vexil/ui/transform.h"

#include <cmath>
#include <numbers>

namespace vexil::ui {
namespace {

constexpr int kArcSegments = 8;       // per rounded corner
constexpr int kEllipseSegments = 64;  // per turned ellipse
constexpr float kUnbounded = Rect::kInf * 0.5f;

struct Mirror {
  float axis;
  float x(float v) const { return 2.0f * axis - v; }
  Pos2 p(Pos2 v) const { return {x(v.x), v.y}; }
  template <std::size_t N>
  void all(std::array<Pos2, N>& pts) const {
    for (Pos2& q : pts) q = p(q);
  }
  void all(std::vector<Pos2>& pts) const {
    for (Pos2& q : pts) q = p(q);
  }

  void operator()(NoopShape&) const {}
  void operator()(RectShape& s) const {
    s.rect = s.rect.mirror_x(axis);
    s.corner_radius = s.corner_radius.mirror_x();
  }
  void operator()(CircleShape& s) const { s.center = p(s.center); }
  void operator()(EllipseShape& s) const { s.center = p(s.center); }
  void operator()(LineSegmentShape& s) const { all(s.points); }
  void operator()(PathShape& s) const { all(s.points); }
  void operator()(DashedShape& s) const { all(s.points); }
  void operator()(QuadraticBezierShape& s) const { all(s.points); }
  void operator()(CubicBezierShape& s) const { all(s.points); }
  void operator()(MeshShape& s) const {
    for (Vertex& v : s.mesh.vertices) v.pos = p(v.pos);
  }
  // The turned box pos + R(a)·(u, v) reflects to M(pos) + R(−a)·(−u, v); re-basing u on the
  // galley's far edge keeps the glyphs in reading order.
  void operator()(TextShape& s) const {
    Pos2 m = p(s.pos);
    if (s.galley) {
      float span = s.galley->rect.min.x + s.galley->rect.max.x;
      float a = -s.angle;
      float c = a == 0.0f ? 1.0f : std::cos(a);
      float sn = a == 0.0f ? 0.0f : std::sin(a);
      m += Vec2{-span * c, -span * sn};
    }
    s.pos = m;
    s.angle = -s.angle;
  }
};

struct Rotate {
  Pos2 pivot;
  float c;
  float s;
  Pos2 p(Pos2 v) const {
    Vec2 d = v - pivot;
    return pivot + Vec2{d.x * c - d.y * s, d.x * s + d.y * c};
  }
  template <std::size_t N>
  void all(std::array<Pos2, N>& pts) const {
    for (Pos2& q : pts) q = p(q);
  }
  void all(std::vector<Pos2>& pts) const {
    for (Pos2& q : pts) q = p(q);
  }
  Rect clip(const Rect& r) const {
    if (!(std::fabs(r.min.x) < kUnbounded && std::fabs(r.min.y) < kUnbounded &&
          std::fabs(r.max.x) < kUnbounded && std::fabs(r.max.y) < kUnbounded)) {
      return r;
    }
    if (r.is_negative()) return r;
    Rect out = Rect::NOTHING;
    for (Pos2 q : {r.left_top(), r.right_top(), r.right_bottom(), r.left_bottom()}) {
      Pos2 t = p(q);
      out = out.union_with(Rect::from_min_max(t, t));
    }
    return out;
  }
};

void rotate_one(Shape& shape, const Rotate& rot, float angle) {
  if (auto* r = shape.as<RectShape>()) {
    PathShape path{rect_outline(*r), true, r->fill, r->stroke};
    shape = std::move(path);
  } else if (auto* e = shape.as<EllipseShape>()) {
    std::vector<Pos2> pts;
    pts.reserve(kEllipseSegments);
    for (int i = 0; i < kEllipseSegments; ++i) {
      float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kEllipseSegments;
      pts.push_back(e->center + Vec2{e->radius.x * std::cos(t), e->radius.y * std::sin(t)});
    }
    shape = PathShape{std::move(pts), true, e->fill, e->stroke};
  }
  struct Visitor {
    const Rotate& rot;
    float angle;
    void operator()(NoopShape&) const {}
    void operator()(RectShape&) const {}
    void operator()(EllipseShape&) const {}
    void operator()(CircleShape& s) const { s.center = rot.p(s.center); }
    void operator()(LineSegmentShape& s) const { rot.all(s.points); }
    void operator()(PathShape& s) const { rot.all(s.points); }
    void operator()(DashedShape& s) const { rot.all(s.points); }
    void operator()(QuadraticBezierShape& s) const { rot.all(s.points); }
    void operator()(CubicBezierShape& s) const { rot.all(s.points); }
    void operator()(MeshShape& s) const {
      for (Vertex& v : s.mesh.vertices) v.pos = rot.p(v.pos);
    }
    void operator()(TextShape& s) const {
      s.pos = rot.p(s.pos);
      s.angle += angle;
    }
  };
  std::visit(Visitor{rot, angle}, shape.kind);
}

}  // namespace

void mirror_shapes(std::span<ClippedShape> shapes, const Rect& frame) {
  Mirror m{frame.center().x};
  for (ClippedShape& cs : shapes) {
    cs.clip_rect = cs.clip_rect.mirror_x(m.axis);
    std::visit(m, cs.shape.kind);
  }
}

void rotate_shapes(std::span<ClippedShape> shapes, Pos2 pivot, float angle) {
  if (angle == 0.0f) return;
  Rotate rot{pivot, std::cos(angle), std::sin(angle)};
  for (ClippedShape& cs : shapes) {
    cs.clip_rect = rot.clip(cs.clip_rect);
    rotate_one(cs.shape, rot, angle);
  }
}

std::vector<Pos2> rect_outline(const RectShape& shape) {
  Rect r = shape.rect;
  if (!shape.stroke.is_empty()) {
    if (shape.stroke_kind == StrokeKind::Inside) r = r.shrink(shape.stroke.width * 0.5f);
    if (shape.stroke_kind == StrokeKind::Outside) r = r.expand(shape.stroke.width * 0.5f);
  }
  CornerRadius cr = shape.corner_radius.at_most(r.width(), r.height());
  struct Corner {
    Pos2 center;
    float radius;
    float start;  // radians, y down: 0 is right, π/2 is down
  };
  constexpr float kPi = std::numbers::pi_v<float>;
  const Corner corners[] = {
      {{r.min.x + cr.nw, r.min.y + cr.nw}, cr.nw, kPi},
      {{r.max.x - cr.ne, r.min.y + cr.ne}, cr.ne, 1.5f * kPi},
      {{r.max.x - cr.se, r.max.y - cr.se}, cr.se, 0.0f},
      {{r.min.x + cr.sw, r.max.y - cr.sw}, cr.sw, 0.5f * kPi},
  };
  std::vector<Pos2> out;
  for (const Corner& k : corners) {
    if (k.radius <= 0.0f) {
      out.push_back(k.center);
      continue;
    }
    for (int i = 0; i <= kArcSegments; ++i) {
      float t = k.start + 0.5f * kPi * static_cast<float>(i) / kArcSegments;
      out.push_back(k.center + Vec2{k.radius * std::cos(t), k.radius * std::sin(t)});
    }
  }
  return out;
}

}  // namespace vexil::ui
