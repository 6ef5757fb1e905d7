#pragma once
// Colours, strokes and corner radii. Color32 holds premultiplied-alpha sRGB bytes: every
// channel is already multiplied by alpha, so blending is `src + dst * (1 - src.a)` and the
// renderer converts only where GL needs straight alpha.

#include <cstdint>

namespace vexil::ui {

class Color32 {
 public:
  constexpr Color32() = default;

  // Already premultiplied channels; debug-checked nowhere, so callers keep r,g,b <= a.
  static constexpr Color32 from_rgba_premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                                   std::uint8_t a) {
    return Color32(r, g, b, a);
  }
  // Straight alpha in, premultiplied stored: each channel becomes round(c × a / 255).
  static constexpr Color32 from_rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                                  std::uint8_t a) {
    return Color32(mul(r, a), mul(g, a), mul(b, a), a);
  }
  static constexpr Color32 from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Color32(r, g, b, 255);
  }
  static constexpr Color32 from_gray(std::uint8_t l) { return Color32(l, l, l, 255); }
  static constexpr Color32 from_black_alpha(std::uint8_t a) { return Color32(0, 0, 0, a); }
  static constexpr Color32 from_white_alpha(std::uint8_t a) { return Color32(a, a, a, a); }

  constexpr std::uint8_t r() const { return r_; }
  constexpr std::uint8_t g() const { return g_; }
  constexpr std::uint8_t b() const { return b_; }
  constexpr std::uint8_t a() const { return a_; }
  constexpr bool is_opaque() const { return a_ == 255; }
  // Fully transparent and adding nothing: draws nothing.
  constexpr bool is_transparent() const { return (r_ | g_ | b_ | a_) == 0; }

  struct Rgba {
    std::uint8_t r, g, b, a;
    constexpr bool operator==(const Rgba&) const = default;
  };
  // Straight alpha: round(c × 255 / a), 0 for a transparent colour.
  constexpr Rgba to_rgba_unmultiplied() const {
    if (a_ == 0) return {0, 0, 0, 0};
    return {unmul(r_, a_), unmul(g_, a_), unmul(b_, a_), a_};
  }
  // The same colour with opacity scaled by `factor` in [0, 1] (all four channels, since the
  // colour is premultiplied). Out-of-range and NaN factors clamp (NaN → 0).
  constexpr Color32 gamma_multiply(float factor) const {
    float f = factor > 0.0f ? (factor < 1.0f ? factor : 1.0f) : 0.0f;
    return Color32(scale(r_, f), scale(g_, f), scale(b_, f), scale(a_, f));
  }
  // The same hue with alpha set to `alpha` (straight alpha in).
  constexpr Color32 with_alpha(std::uint8_t alpha) const {
    Rgba s = to_rgba_unmultiplied();
    return a_ == 0 ? Color32() : from_rgba_unmultiplied(s.r, s.g, s.b, alpha);
  }
  // `over` composited onto this colour (source-over, premultiplied).
  constexpr Color32 blend(Color32 over) const {
    std::uint8_t keep = static_cast<std::uint8_t>(255 - over.a_);
    return Color32(add(over.r_, mul(r_, keep)), add(over.g_, mul(g_, keep)),
                   add(over.b_, mul(b_, keep)), add(over.a_, mul(a_, keep)));
  }

  constexpr bool operator==(const Color32&) const = default;

  static const Color32 TRANSPARENT, BLACK, WHITE, GRAY, DARK_GRAY, LIGHT_GRAY, RED, GREEN, BLUE,
      YELLOW;

 private:
  constexpr Color32(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
      : r_(r), g_(g), b_(b), a_(a) {}
  static constexpr std::uint8_t mul(unsigned c, unsigned a) {
    return static_cast<std::uint8_t>((c * a + 127) / 255);
  }
  static constexpr std::uint8_t unmul(unsigned c, unsigned a) {
    unsigned v = (c * 255 + a / 2) / a;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
  }
  static constexpr std::uint8_t scale(std::uint8_t c, float f) {
    return static_cast<std::uint8_t>(static_cast<float>(c) * f + 0.5f);
  }
  static constexpr std::uint8_t add(unsigned a, unsigned b) {
    return static_cast<std::uint8_t>(a + b > 255 ? 255 : a + b);
  }

  std::uint8_t r_ = 0, g_ = 0, b_ = 0, a_ = 0;
};

inline constexpr Color32 Color32::TRANSPARENT = Color32::from_rgba_premultiplied(0, 0, 0, 0);
inline constexpr Color32 Color32::BLACK = Color32::from_rgb(0, 0, 0);
inline constexpr Color32 Color32::WHITE = Color32::from_rgb(255, 255, 255);
inline constexpr Color32 Color32::GRAY = Color32::from_rgb(160, 160, 160);
inline constexpr Color32 Color32::DARK_GRAY = Color32::from_rgb(96, 96, 96);
inline constexpr Color32 Color32::LIGHT_GRAY = Color32::from_rgb(220, 220, 220);
inline constexpr Color32 Color32::RED = Color32::from_rgb(255, 0, 0);
inline constexpr Color32 Color32::GREEN = Color32::from_rgb(0, 255, 0);
inline constexpr Color32 Color32::BLUE = Color32::from_rgb(0, 0, 255);
inline constexpr Color32 Color32::YELLOW = Color32::from_rgb(255, 255, 0);

// A line's width in points and its colour. Empty strokes draw nothing.
struct Stroke {
  float width = 0.0f;
  Color32 color;

  static constexpr Stroke none() { return {}; }
  constexpr bool is_empty() const { return !(width > 0.0f) || color.is_transparent(); }
  constexpr bool operator==(const Stroke&) const = default;
};

// Where a rectangle's outline lies relative to its edge.
enum class StrokeKind { Inside, Middle, Outside };

// Corner radii in points: north-west, north-east, south-west, south-east.
struct CornerRadius {
  float nw = 0.0f;
  float ne = 0.0f;
  float sw = 0.0f;
  float se = 0.0f;

  static constexpr CornerRadius same(float r) { return {r, r, r, r}; }
  static constexpr CornerRadius ZERO() { return {}; }
  constexpr bool is_same() const { return nw == ne && nw == sw && nw == se; }
  constexpr bool is_zero() const { return nw == 0 && ne == 0 && sw == 0 && se == 0; }
  // Left and right corners exchanged (mirroring about a vertical axis).
  constexpr CornerRadius mirror_x() const { return {ne, nw, se, sw}; }
  // No corner larger than half the shorter side of a w × h rectangle, none negative.
  constexpr CornerRadius at_most(float w, float h) const {
    float lim = (w < h ? w : h) * 0.5f;
    lim = lim > 0.0f ? lim : 0.0f;
    auto c = [lim](float r) { return r > lim ? lim : (r > 0.0f ? r : 0.0f); };
    return {c(nw), c(ne), c(sw), c(se)};
  }
  constexpr bool operator==(const CornerRadius&) const = default;
};

}  // namespace vexil::ui
