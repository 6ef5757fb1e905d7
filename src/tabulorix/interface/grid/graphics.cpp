#include "tabulorix/interface/grid/graphics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "vexil/ui/shape.h"

namespace tabulorix::interface::grid {

using vexil::ui::Color32;
using vexil::ui::CornerRadius;
using vexil::ui::Pos2;
using vexil::ui::Rect;
using vexil::ui::Stroke;

namespace {

std::uint32_t icon_count(std::string_view set) {
  if (set.empty() || set[0] < '0' || set[0] > '9') return 3;
  const int d = set[0] - '0';
  return d <= 3 ? 3 : d == 4 ? 4 : 5;
}

void filled_polygon(vexil::ui::Painter& p, std::vector<Pos2> points, Color32 fill) {
  vexil::ui::PathShape path;
  path.points = std::move(points);
  path.closed = true;
  path.fill = fill;
  p.add(vexil::ui::Shape{std::move(path)});
}

}  // namespace

void paint_data_bar(vexil::ui::Painter& p, const Rect& cell, float fraction, std::uint32_t rgb,
                    bool gradient) {
  if (!std::isfinite(fraction)) fraction = 0;
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  const Rect bar{Pos2{cell.min.x + 2, cell.min.y + 2},
                 Pos2{cell.min.x + 2 + fraction * (cell.width() - 4), cell.max.y - 2}};
  const Color32 c =
      Color32::from_rgb(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
  if (!gradient) {
    p.rect_filled(bar, CornerRadius::ZERO(), c);
    return;
  }
  auto light = [](std::uint8_t v) { return std::uint8_t((v + 3 * 255) / 4); };
  const Color32 c2 = Color32::from_rgb(light(c.r()), light(c.g()), light(c.b()));
  vexil::ui::Mesh mesh;
  const Pos2 uv = vexil::ui::kWhiteUv;
  mesh.vertices = {{bar.min, uv, c},
                   {Pos2{bar.max.x, bar.min.y}, uv, c2},
                   {bar.max, uv, c2},
                   {Pos2{bar.min.x, bar.max.y}, uv, c}};
  mesh.add_triangle(0, 1, 2);
  mesh.add_triangle(0, 2, 3);
  p.add(vexil::ui::Shape{vexil::ui::MeshShape{std::move(mesh)}});
  p.rect_stroke(bar, CornerRadius::ZERO(), Stroke{1, c}, vexil::ui::StrokeKind::Inside);
}

Rect icon_box(const Rect& cell, float scale) {
  const float m = cell.center().y;
  return Rect{Pos2{cell.min.x + 2, m - 6 * scale},
              Pos2{cell.min.x + 2 + 12 * scale, m + 6 * scale}};
}

Color32 icon_set_color(std::string_view set, std::uint32_t index) {
  const std::uint32_t n = icon_count(set);
  if (n == 3) {
    switch (index) {
      case 0:
        return Color32::from_rgb(209, 59, 47);
      case 1:
        return Color32::from_rgb(242, 184, 46);
      case 2:
        return Color32::from_rgb(46, 158, 79);
      default:
        return Color32::from_rgb(160, 160, 160);
    }
  }
  const float f = static_cast<float>(index) / static_cast<float>(n - 1);
  auto mix = [&](float a, float b) {
    return static_cast<std::uint8_t>(std::clamp((1 - f) * a + f * b, 0.0f, 255.0f));
  };
  return Color32::from_rgb(mix(209, 46), mix(59, 158), mix(47, 79));
}

void paint_icon_set_icon(vexil::ui::Painter& p, const Rect& box, std::string_view set,
                         std::uint32_t index) {
  const std::uint32_t n = icon_count(set);
  const Color32 color = icon_set_color(set, index);
  std::string name(set);
  for (char& ch : name)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  const Pos2 c = box.center();
  const float h = box.width() / 2;
  if (name.find("arrow") != std::string::npos) {
    if (index == n - 1)
      filled_polygon(
          p, {Pos2{c.x, c.y - h}, Pos2{c.x + h, c.y + 0.1f * h}, Pos2{c.x - h, c.y + 0.1f * h}},
          color);
    else if (index == 0)
      filled_polygon(
          p, {Pos2{c.x, c.y + h}, Pos2{c.x - h, c.y - 0.1f * h}, Pos2{c.x + h, c.y - 0.1f * h}},
          color);
    else
      filled_polygon(
          p, {Pos2{c.x + h, c.y}, Pos2{c.x - 0.1f * h, c.y - h}, Pos2{c.x - 0.1f * h, c.y + h}},
          color);
    return;
  }
  if (name.find("rating") != std::string::npos || name.find("quarter") != std::string::npos) {
    p.circle_stroke(c, box.width() / 2 - 0.5f, Stroke{1, Color32::from_rgb(160, 160, 160)});
    const float height = (box.height() - 4) * static_cast<float>(index) / static_cast<float>(n - 1);
    p.rect_filled(
        Rect{Pos2{box.min.x + 2, box.max.y - 2 - height}, Pos2{box.max.x - 2, box.max.y - 2}},
        CornerRadius::same(1), Color32::from_rgb(43, 124, 211));
    return;
  }
  p.circle_filled(c, box.width() / 2 - 0.5f, color);
}

float check_box_side(float scale) {
  const float s = scale * 11.0f * 1.2f;
  return std::isfinite(s) ? std::clamp(s, 8.0f, 24.0f) : 8.0f;
}

void paint_cell_check_box(vexil::ui::Painter& p, const Rect& cell, bool ticked, float scale) {
  const float side = check_box_side(scale);
  const Rect box = Rect::from_center_size(cell.center(), vexil::ui::Vec2{side, side});
  if (ticked) {
    const Color32 green = Color32::from_rgb(16, 124, 65);
    p.rect(box, CornerRadius::same(2), green, Stroke{1, green}, vexil::ui::StrokeKind::Inside);
    const Rect in = box.shrink(1.5f);
    vexil::ui::PathShape tick;
    tick.points = {Pos2{in.min.x + in.width() * 0.2f, in.min.y + in.height() * 0.52f},
                   Pos2{in.min.x + in.width() * 0.42f, in.min.y + in.height() * 0.74f},
                   Pos2{in.min.x + in.width() * 0.8f, in.min.y + in.height() * 0.3f}};
    tick.stroke = Stroke{std::max(1.0f, side / 8), Color32::WHITE};
    p.add(vexil::ui::Shape{std::move(tick)});
    return;
  }
  p.rect(box, CornerRadius::same(2), Color32::WHITE, Stroke{1, Color32::from_rgb(110, 110, 110)},
         vexil::ui::StrokeKind::Inside);
}

}  // namespace tabulorix::interface::grid
