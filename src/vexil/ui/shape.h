#pragma once
// Shape: one paintable primitive in points. A ClippedShape pairs it with the clip rectangle it
// was added under. Shapes stay editable after they are added (see Painter), so frames can be
// mirrored or rotated as a whole once drawn.

#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "base/arc.h"
#include "vexil/ui/color.h"
#include "vexil/ui/galley.h"
#include "vexil/ui/geometry.h"
#include "vexil/ui/mesh.h"

namespace vexil::ui {

// Reserves an index to be replaced later; draws nothing.
struct NoopShape {
  bool operator==(const NoopShape&) const = default;
};

struct RectShape {
  Rect rect;
  CornerRadius corner_radius;
  Color32 fill;
  Stroke stroke;
  StrokeKind stroke_kind = StrokeKind::Inside;
  bool operator==(const RectShape&) const = default;
};

struct CircleShape {
  Pos2 center;
  float radius = 0.0f;
  Color32 fill;
  Stroke stroke;
  bool operator==(const CircleShape&) const = default;
};

struct EllipseShape {
  Pos2 center;
  Vec2 radius;
  Color32 fill;
  Stroke stroke;
  bool operator==(const EllipseShape&) const = default;
};

struct LineSegmentShape {
  std::array<Pos2, 2> points;
  Stroke stroke;
  bool operator==(const LineSegmentShape&) const = default;
};

// A polyline, or a polygon when closed. Only closed paths are filled (convex fill).
struct PathShape {
  std::vector<Pos2> points;
  bool closed = false;
  Color32 fill;
  Stroke stroke;
  bool operator==(const PathShape&) const = default;
};

// A dashed polyline: dashes of `dash_length` separated by gaps of `gap_length`, starting with
// a dash `dash_offset` points into the pattern.
struct DashedShape {
  std::vector<Pos2> points;
  Stroke stroke;
  float dash_length = 1.0f;
  float gap_length = 1.0f;
  float dash_offset = 0.0f;
  // The dashes as line segments; empty for non-positive or NaN lengths.
  std::vector<LineSegmentShape> segments() const;
  bool operator==(const DashedShape&) const = default;
};

struct QuadraticBezierShape {
  std::array<Pos2, 3> points;
  bool closed = false;
  Color32 fill;
  Stroke stroke;
  Pos2 sample(float t) const;
  bool operator==(const QuadraticBezierShape&) const = default;
};

struct CubicBezierShape {
  std::array<Pos2, 4> points;
  bool closed = false;
  Color32 fill;
  Stroke stroke;
  Pos2 sample(float t) const;
  bool operator==(const CubicBezierShape&) const = default;
};

struct MeshShape {
  Mesh mesh;
  bool operator==(const MeshShape&) const = default;
};

// Laid-out text whose galley's top-left corner sits at `pos`, turned clockwise by `angle`
// radians about `pos`.
struct TextShape {
  Pos2 pos;
  base::Arc<Galley> galley;
  Color32 fallback_color;  // for glyphs without a colour of their own
  std::optional<Color32> override_text_color;
  Stroke underline;
  float angle = 0.0f;
  // The galley's rectangle `r` (galley-relative) placed and turned: the four screen corners.
  std::array<Pos2, 4> corners(const Rect& r) const;
  bool operator==(const TextShape& o) const {
    return pos == o.pos && ptr_eq(galley, o.galley) && fallback_color == o.fallback_color &&
           override_text_color == o.override_text_color && underline == o.underline &&
           angle == o.angle;
  }
};

struct Shape {
  using Kind =
      std::variant<NoopShape, RectShape, CircleShape, EllipseShape, LineSegmentShape, PathShape,
                   DashedShape, QuadraticBezierShape, CubicBezierShape, MeshShape, TextShape>;
  Kind kind;

  Shape() = default;
  template <class T>
  requires std::is_constructible_v<Kind, T&&> &&
      (!std::is_same_v<std::decay_t<T>, Shape>)Shape(T&& s)
      : kind(std::forward<T>(s)) {}

  static Shape noop() { return NoopShape{}; }
  static Shape rect_filled(const Rect& r, CornerRadius cr, Color32 fill) {
    return RectShape{r, cr, fill, {}, StrokeKind::Inside};
  }
  static Shape rect_stroke(const Rect& r, CornerRadius cr, Stroke s, StrokeKind kind) {
    return RectShape{r, cr, {}, s, kind};
  }
  static Shape circle_filled(Pos2 c, float radius, Color32 fill) {
    return CircleShape{c, radius, fill, {}};
  }
  static Shape circle_stroke(Pos2 c, float radius, Stroke s) {
    return CircleShape{c, radius, {}, s};
  }
  static Shape line_segment(Pos2 a, Pos2 b, Stroke s) { return LineSegmentShape{{a, b}, s}; }
  static Shape line(std::vector<Pos2> points, Stroke s) {
    return PathShape{std::move(points), false, {}, s};
  }
  static Shape closed_line(std::vector<Pos2> points, Stroke s) {
    return PathShape{std::move(points), true, {}, s};
  }
  static Shape convex_polygon(std::vector<Pos2> points, Color32 fill, Stroke s) {
    return PathShape{std::move(points), true, fill, s};
  }
  static Shape dashed_line(std::vector<Pos2> points, Stroke s, float dash, float gap) {
    return DashedShape{std::move(points), s, dash, gap, 0.0f};
  }
  static Shape galley(Pos2 pos, base::Arc<Galley> g, Color32 fallback) {
    return TextShape{pos, std::move(g), fallback, std::nullopt, {}, 0.0f};
  }
  static Shape image(TextureId tex, const Rect& r, const Rect& uv, Color32 tint) {
    Mesh m;
    m.texture_id = tex;
    m.add_rect_with_uv(r, uv, tint);
    return MeshShape{std::move(m)};
  }

  template <class T>
  T* as() {
    return std::get_if<T>(&kind);
  }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&kind);
  }

  // The area the shape may paint, strokes included (conservative for curves);
  // Rect::NOTHING for a shape that paints nothing.
  Rect visual_bounding_rect() const;
  void translate(Vec2 delta);
  bool operator==(const Shape&) const = default;
};

struct ClippedShape {
  Rect clip_rect;
  Shape shape;
  bool operator==(const ClippedShape&) const = default;
};

}  // namespace vexil::ui
