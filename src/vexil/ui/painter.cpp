#include "vexil/ui/painter.h"

namespace vexil::ui {

ShapeIdx Painter::add(Shape shape) {
  return layers_->list(layer_).add(clip_rect_, std::move(shape));
}

void Painter::extend(std::vector<Shape> shapes) {
  PaintList& list = layers_->list(layer_);
  for (Shape& s : shapes) list.add(clip_rect_, std::move(s));
}

void Painter::set(ShapeIdx idx, Shape shape) {
  layers_->list(layer_).set(idx, clip_rect_, std::move(shape));
}

ShapeIdx Painter::next_idx() const { return layers_->list(layer_).size(); }

std::span<ClippedShape> Painter::shapes_mut(ShapeIdx from, ShapeIdx to) {
  return layers_->list(layer_).slice_mut(from, to);
}

ShapeIdx Painter::rect(const Rect& r, CornerRadius cr, Color32 fill, Stroke stroke,
                       StrokeKind kind) {
  return add(RectShape{r, cr, fill, stroke, kind});
}
ShapeIdx Painter::rect_filled(const Rect& r, CornerRadius cr, Color32 fill) {
  return add(Shape::rect_filled(r, cr, fill));
}
ShapeIdx Painter::rect_stroke(const Rect& r, CornerRadius cr, Stroke stroke, StrokeKind kind) {
  return add(Shape::rect_stroke(r, cr, stroke, kind));
}
ShapeIdx Painter::circle(Pos2 c, float radius, Color32 fill, Stroke stroke) {
  return add(CircleShape{c, radius, fill, stroke});
}
ShapeIdx Painter::circle_filled(Pos2 c, float radius, Color32 fill) {
  return add(Shape::circle_filled(c, radius, fill));
}
ShapeIdx Painter::circle_stroke(Pos2 c, float radius, Stroke stroke) {
  return add(Shape::circle_stroke(c, radius, stroke));
}
ShapeIdx Painter::line_segment(Pos2 a, Pos2 b, Stroke stroke) {
  return add(Shape::line_segment(a, b, stroke));
}
ShapeIdx Painter::hline(float x0, float x1, float y, Stroke stroke) {
  return line_segment({x0, y}, {x1, y}, stroke);
}
ShapeIdx Painter::vline(float x, float y0, float y1, Stroke stroke) {
  return line_segment({x, y0}, {x, y1}, stroke);
}
ShapeIdx Painter::galley(Pos2 pos, base::Arc<Galley> g, Color32 fallback_color) {
  return add(Shape::galley(pos, std::move(g), fallback_color));
}
ShapeIdx Painter::image(TextureId texture, const Rect& r, const Rect& uv, Color32 tint) {
  return add(Shape::image(texture, r, uv, tint));
}

}  // namespace vexil::ui
