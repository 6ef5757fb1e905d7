#pragma once
// Points, vectors and rectangles in logical points (y grows downwards), and alignment.

#include <algorithm>
#include <cmath>

namespace vexil::ui {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  static constexpr Vec2 splat(float v) { return {v, v}; }

  float length() const { return std::hypot(x, y); }
  constexpr float length_sq() const { return x * x + y * y; }
  // Zero stays zero rather than becoming NaN.
  Vec2 normalized() const {
    float len = length();
    return len > 0.0f ? Vec2{x / len, y / len} : Vec2{};
  }
  // Turned 90° clockwise on screen (y down).
  constexpr Vec2 rot90() const { return {y, -x}; }
  constexpr float min_elem() const { return std::min(x, y); }
  constexpr float max_elem() const { return std::max(x, y); }
  bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
  bool any_nan() const { return std::isnan(x) || std::isnan(y); }

  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
  constexpr Vec2& operator-=(Vec2 o) { return *this = *this - o; }
  constexpr Vec2& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Vec2&) const = default;
};

constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }
constexpr Vec2 vec2(float x, float y) { return {x, y}; }

struct Pos2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Pos2() = default;
  constexpr Pos2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vec2 to_vec2() const { return {x, y}; }
  float distance(Pos2 o) const { return (*this - o).length(); }
  constexpr float distance_sq(Pos2 o) const { return (*this - o).length_sq(); }
  bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
  bool any_nan() const { return std::isnan(x) || std::isnan(y); }
  Pos2 round() const { return {std::round(x), std::round(y)}; }
  constexpr Pos2 min(Pos2 o) const { return {std::min(x, o.x), std::min(y, o.y)}; }
  constexpr Pos2 max(Pos2 o) const { return {std::max(x, o.x), std::max(y, o.y)}; }
  constexpr Pos2 lerp(Pos2 o, float t) const { return {x + (o.x - x) * t, y + (o.y - y) * t}; }

  constexpr Pos2 operator+(Vec2 v) const { return {x + v.x, y + v.y}; }
  constexpr Pos2 operator-(Vec2 v) const { return {x - v.x, y - v.y}; }
  constexpr Vec2 operator-(Pos2 o) const { return {x - o.x, y - o.y}; }
  constexpr Pos2& operator+=(Vec2 v) { return *this = *this + v; }
  constexpr Pos2& operator-=(Vec2 v) { return *this = *this - v; }
  constexpr bool operator==(const Pos2&) const = default;
};

constexpr Pos2 pos2(float x, float y) { return {x, y}; }

// Axis-aligned rectangle from min (top-left) to max (bottom-right). A rectangle with
// max < min on an axis is empty ("negative"); NOTHING is the identity of `union_with`.
struct Rect {
  Pos2 min;
  Pos2 max;

  static constexpr float kInf = 3.4028235e38f;
  static const Rect NOTHING;
  static const Rect EVERYTHING;
  static const Rect ZERO;

  static constexpr Rect from_min_max(Pos2 a, Pos2 b) { return {a, b}; }
  static constexpr Rect from_min_size(Pos2 a, Vec2 size) { return {a, a + size}; }
  static constexpr Rect from_center_size(Pos2 c, Vec2 size) {
    return {c - size * 0.5f, c + size * 0.5f};
  }
  static constexpr Rect from_two_pos(Pos2 a, Pos2 b) { return {a.min(b), a.max(b)}; }
  static constexpr Rect from_x_y_ranges(float x0, float x1, float y0, float y1) {
    return {{x0, y0}, {x1, y1}};
  }

  constexpr float left() const { return min.x; }
  constexpr float right() const { return max.x; }
  constexpr float top() const { return min.y; }
  constexpr float bottom() const { return max.y; }
  constexpr float width() const { return max.x - min.x; }
  constexpr float height() const { return max.y - min.y; }
  constexpr Vec2 size() const { return {width(), height()}; }
  constexpr Pos2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
  constexpr Pos2 left_top() const { return min; }
  constexpr Pos2 right_top() const { return {max.x, min.y}; }
  constexpr Pos2 left_bottom() const { return {min.x, max.y}; }
  constexpr Pos2 right_bottom() const { return max; }
  constexpr float area() const { return width() * height(); }

  // Positive: strictly larger than zero on both axes. Empty: nothing inside it can be drawn.
  constexpr bool is_positive() const { return min.x < max.x && min.y < max.y; }
  constexpr bool is_negative() const { return max.x < min.x || max.y < min.y; }
  constexpr bool is_empty() const { return !is_positive(); }
  bool is_finite() const { return min.is_finite() && max.is_finite(); }
  bool any_nan() const { return min.any_nan() || max.any_nan(); }

  // Half-open on neither side: a point on the edge is inside.
  constexpr bool contains(Pos2 p) const {
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y;
  }
  constexpr bool contains_rect(const Rect& o) const { return contains(o.min) && contains(o.max); }
  constexpr bool intersects(const Rect& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
  }
  constexpr Rect intersect(const Rect& o) const { return {min.max(o.min), max.min(o.max)}; }
  constexpr Rect union_with(const Rect& o) const { return {min.min(o.min), max.max(o.max)}; }
  constexpr Pos2 clamp(Pos2 p) const {
    return {std::clamp(p.x, min.x, std::max(min.x, max.x)),
            std::clamp(p.y, min.y, std::max(min.y, max.y))};
  }
  constexpr Rect expand(float a) const { return expand2({a, a}); }
  constexpr Rect expand2(Vec2 a) const { return {min - a, max + a}; }
  constexpr Rect shrink(float a) const { return expand(-a); }
  constexpr Rect shrink2(Vec2 a) const { return expand2(-a); }
  constexpr Rect translate(Vec2 d) const { return {min + d, max + d}; }
  constexpr Rect with_min_x(float v) const { return {{v, min.y}, max}; }
  constexpr Rect with_max_x(float v) const { return {min, {v, max.y}}; }
  constexpr Rect with_min_y(float v) const { return {{min.x, v}, max}; }
  constexpr Rect with_max_y(float v) const { return {min, {max.x, v}}; }
  // Mirror image about the vertical line x = axis (for right-to-left frames).
  constexpr Rect mirror_x(float axis) const {
    return {{2.0f * axis - max.x, min.y}, {2.0f * axis - min.x, max.y}};
  }
  Rect round() const { return {min.round(), max.round()}; }

  constexpr bool operator==(const Rect&) const = default;
};

inline constexpr Rect Rect::NOTHING{{kInf, kInf}, {-kInf, -kInf}};
inline constexpr Rect Rect::EVERYTHING{{-kInf, -kInf}, {kInf, kInf}};
inline constexpr Rect Rect::ZERO{{0, 0}, {0, 0}};

// One axis of an alignment: Min is left/top, Max is right/bottom.
enum class Align { Min, Center, Max };

constexpr float align_factor(Align a) {
  return a == Align::Min ? 0.0f : a == Align::Center ? 0.5f : 1.0f;
}
constexpr Align flip(Align a) {
  return a == Align::Min ? Align::Max : a == Align::Max ? Align::Min : Align::Center;
}

// Two-axis alignment: x then y.
struct Align2 {
  Align x = Align::Min;
  Align y = Align::Min;

  static const Align2 LEFT_TOP, CENTER_TOP, RIGHT_TOP;
  static const Align2 LEFT_CENTER, CENTER_CENTER, RIGHT_CENTER;
  static const Align2 LEFT_BOTTOM, CENTER_BOTTOM, RIGHT_BOTTOM;

  // The point of `rect` this alignment names (LEFT_TOP → rect.min).
  constexpr Pos2 pos_in_rect(const Rect& r) const {
    return {r.min.x + r.width() * align_factor(x), r.min.y + r.height() * align_factor(y)};
  }
  // The rectangle of `size` whose aligned point is `pos` (RIGHT_BOTTOM at pos → ends at pos).
  constexpr Rect anchor_size(Pos2 pos, Vec2 size) const {
    return Rect::from_min_size({pos.x - size.x * align_factor(x), pos.y - size.y * align_factor(y)},
                               size);
  }
  // The rectangle of `size` aligned inside `frame` (may stick out when larger).
  constexpr Rect align_size_within_rect(Vec2 size, const Rect& frame) const {
    return anchor_size(pos_in_rect(frame), size);
  }
  // Left and right exchanged, for right-to-left layouts.
  constexpr Align2 flip_x() const { return {flip(x), y}; }
  constexpr bool operator==(const Align2&) const = default;
};

inline constexpr Align2 Align2::LEFT_TOP{Align::Min, Align::Min};
inline constexpr Align2 Align2::CENTER_TOP{Align::Center, Align::Min};
inline constexpr Align2 Align2::RIGHT_TOP{Align::Max, Align::Min};
inline constexpr Align2 Align2::LEFT_CENTER{Align::Min, Align::Center};
inline constexpr Align2 Align2::CENTER_CENTER{Align::Center, Align::Center};
inline constexpr Align2 Align2::RIGHT_CENTER{Align::Max, Align::Center};
inline constexpr Align2 Align2::LEFT_BOTTOM{Align::Min, Align::Max};
inline constexpr Align2 Align2::CENTER_BOTTOM{Align::Center, Align::Max};
inline constexpr Align2 Align2::RIGHT_BOTTOM{Align::Max, Align::Max};

}  // namespace vexil::ui
