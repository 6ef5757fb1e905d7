#pragma once
// Painter: adds shapes to one layer of a frame under one clip rectangle. Every add returns the
// shape's index in its layer, so a caller can reserve a place (add a NoopShape), draw what goes
// on top, and set the reserved shape later, or rewrite a run of shapes in place (mirror, rotate).
// A Painter is a cheap handle; the GraphicLayers it points to must outlive it.

#include <span>
#include <vector>

#include "vexil/ui/layers.h"
#include "vexil/ui/shape.h"

namespace vexil::ui {

class Painter {
 public:
  Painter(GraphicLayers& layers, LayerId layer, const Rect& clip_rect)
      : layers_(&layers), layer_(layer), clip_rect_(clip_rect) {}

  LayerId layer_id() const { return layer_; }
  const Rect& clip_rect() const { return clip_rect_; }
  void set_layer_id(LayerId layer) { layer_ = layer; }
  void set_clip_rect(const Rect& r) { clip_rect_ = r; }
  // A painter on the same layer whose clip is this clip intersected with `r`.
  Painter with_clip_rect(const Rect& r) const {
    return Painter(*layers_, layer_, clip_rect_.intersect(r));
  }
  // A painter on another layer with the same clip.
  Painter with_layer_id(LayerId layer) const { return Painter(*layers_, layer, clip_rect_); }
  // Whether anything drawn through this painter can show.
  bool is_visible() const { return clip_rect_.is_positive(); }

  ShapeIdx add(Shape shape);
  void extend(std::vector<Shape> shapes);
  // Replaces the shape at `idx` (under this painter's current clip); stale indices are ignored.
  void set(ShapeIdx idx, Shape shape);
  // The index the next add will return.
  ShapeIdx next_idx() const;
  // The shapes [from, to) of this painter's layer, editable in place; clamped to the list.
  std::span<ClippedShape> shapes_mut(ShapeIdx from, ShapeIdx to);

  ShapeIdx rect(const Rect& r, CornerRadius cr, Color32 fill, Stroke stroke, StrokeKind kind);
  ShapeIdx rect_filled(const Rect& r, CornerRadius cr, Color32 fill);
  ShapeIdx rect_stroke(const Rect& r, CornerRadius cr, Stroke stroke, StrokeKind kind);
  ShapeIdx circle(Pos2 c, float radius, Color32 fill, Stroke stroke);
  ShapeIdx circle_filled(Pos2 c, float radius, Color32 fill);
  ShapeIdx circle_stroke(Pos2 c, float radius, Stroke stroke);
  ShapeIdx line_segment(Pos2 a, Pos2 b, Stroke stroke);
  ShapeIdx hline(float x0, float x1, float y, Stroke stroke);
  ShapeIdx vline(float x, float y0, float y1, Stroke stroke);
  ShapeIdx galley(Pos2 pos, base::Arc<Galley> g, Color32 fallback_color);
  ShapeIdx image(TextureId texture, const Rect& r, const Rect& uv, Color32 tint);

 private:
  GraphicLayers* layers_;
  LayerId layer_;
  Rect clip_rect_;
};

}  // namespace vexil::ui
