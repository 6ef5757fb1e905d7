#include "vexil/ui/widgets/color_picker.h"

#include <algorithm>
#include <cmath>

#include "vexil/ui/widgets/common.h"

namespace vexil::ui {
namespace {

constexpr float kSquare = 160.0f;
constexpr float kStrip = 14.0f;
constexpr int kCells = 12;  // gradient cells per side

float clean01(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

Color32 rgb_of(float h, float s, float v) {
  h = clean01(h) * 6.0f;
  s = clean01(s);
  v = clean01(v);
  const int i = static_cast<int>(std::floor(h)) % 6;
  const float f = h - std::floor(h);
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  float r = v, g = t, b = p;
  switch (i) {
    case 1:
      r = q, g = v, b = p;
      break;
    case 2:
      r = p, g = v, b = t;
      break;
    case 3:
      r = p, g = q, b = v;
      break;
    case 4:
      r = t, g = p, b = v;
      break;
    case 5:
      r = v, g = p, b = q;
      break;
    default:
      break;
  }
  auto byte = [](float x) { return static_cast<std::uint8_t>(std::lround(clean01(x) * 255.0f)); };
  return Color32::from_rgb(byte(r), byte(g), byte(b));
}

// A quad whose corners take their own colours.
void gradient_quad(Mesh& m, const Rect& r, Color32 tl, Color32 tr, Color32 bl, Color32 br) {
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  m.vertices.push_back({r.min, kWhiteUv, tl});
  m.vertices.push_back({{r.max.x, r.min.y}, kWhiteUv, tr});
  m.vertices.push_back({{r.min.x, r.max.y}, kWhiteUv, bl});
  m.vertices.push_back({r.max, kWhiteUv, br});
  m.add_triangle(base, base + 1, base + 2);
  m.add_triangle(base + 1, base + 3, base + 2);
}

}  // namespace

Hsva Hsva::from_color(Color32 c) {
  const float r = c.r() / 255.0f, g = c.g() / 255.0f, b = c.b() / 255.0f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  Hsva o;
  o.v = mx;
  o.s = mx > 0.0f ? d / mx : 0.0f;
  if (d > 0.0f) {
    if (mx == r) {
      o.h = std::fmod((g - b) / d + 6.0f, 6.0f) / 6.0f;
    } else if (mx == g) {
      o.h = ((b - r) / d + 2.0f) / 6.0f;
    } else {
      o.h = ((r - g) / d + 4.0f) / 6.0f;
    }
  }
  o.a = c.a() / 255.0f;
  return o;
}

Color32 Hsva::to_color() const {
  Color32 c = rgb_of(h, s, v);
  return c.gamma_multiply(clean01(a));
}

Response color_picker_hsv(Ui& ui, Id id, Hsva& color) {
  using namespace widget_detail;
  const Hsva before = color;
  const float gap = ui.style().spacing.item_spacing.y;
  Response all = ui.interact(ui.allocate_space({kSquare, kSquare + gap + kStrip + gap + kStrip}),
                             id, Sense::hover());
  const Rect sq = Rect::from_min_size(all.rect.min, {kSquare, kSquare});
  const Rect strip = Rect::from_min_size({sq.min.x, sq.max.y + gap}, {kSquare, kStrip});
  const Rect swatch = Rect::from_min_size({sq.min.x, strip.max.y + gap}, {kSquare, kStrip});
  Response rs = ui.interact(sq, id.with("sv"), Sense::click_and_drag());
  Response rh = ui.interact(strip, id.with("hue"), Sense::click_and_drag());
  const PointerState& ptr = ui.ctx().input().pointer();
  if (rs.is_pointer_button_down_on || rs.clicked()) {
    if (auto p = rs.dragged ? ptr.hover_pos() : ptr.interact_pos()) {
      color.s = clean01((p->x - sq.min.x) / sq.width());
      color.v = 1.0f - clean01((p->y - sq.min.y) / sq.height());
    }
  }
  if (rh.is_pointer_button_down_on || rh.clicked()) {
    if (auto p = rh.dragged ? ptr.hover_pos() : ptr.interact_pos())
      color.h = clean01((p->x - strip.min.x) / strip.width());
  }
  Mesh m;
  const float cw = kSquare / kCells;
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      const float s0 = static_cast<float>(i) / kCells, s1 = static_cast<float>(i + 1) / kCells;
      const float v0 = 1.0f - static_cast<float>(j) / kCells,
                  v1 = 1.0f - static_cast<float>(j + 1) / kCells;
      gradient_quad(m, Rect::from_min_size({sq.min.x + i * cw, sq.min.y + j * cw}, {cw, cw}),
                    rgb_of(color.h, s0, v0), rgb_of(color.h, s1, v0), rgb_of(color.h, s0, v1),
                    rgb_of(color.h, s1, v1));
    }
  }
  for (int i = 0; i < kCells; ++i) {
    const float h0 = static_cast<float>(i) / kCells, h1 = static_cast<float>(i + 1) / kCells;
    const Color32 a = rgb_of(h0, 1, 1), b = rgb_of(h1 >= 1.0f ? 0.9999f : h1, 1, 1);
    gradient_quad(m, Rect::from_min_size({strip.min.x + i * cw, strip.min.y}, {cw, kStrip}), a, b,
                  a, b);
  }
  ui.painter().add(MeshShape{std::move(m)});
  const Stroke marker{1.5f, color.v > 0.5f ? Color32::BLACK : Color32::WHITE};
  ui.painter().circle_stroke(
      {sq.min.x + color.s * sq.width(), sq.min.y + (1 - color.v) * sq.height()}, 4.0f, marker);
  const float hx = strip.min.x + color.h * strip.width();
  ui.painter().rect_stroke(Rect::from_min_max({hx - 2, strip.min.y}, {hx + 2, strip.max.y}), {},
                           {1.5f, Color32::BLACK}, StrokeKind::Outside);
  ui.painter().rect_filled(swatch, CornerRadius::same(2), color.to_color());
  if (!(color == before)) all.mark_changed();
  ui.ctx().widget_info(all, WidgetInfo(WidgetRole::ColorButton).with_value(color.h));
  return all;
}

}  // namespace vexil::ui
