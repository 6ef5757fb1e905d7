#pragma once
// Whole-frame rewrites of shapes already drawn: mirroring for right-to-left views and rotation.

#include <span>

#include "vexil/ui/shape.h"

namespace vexil::ui {

// Mirrors the shapes and their clip rectangles about the vertical centre line of `frame`.
// Geometry (meshes and their textures included) is flipped; text stays readable: its galley's
// box is mirrored and its angle negated, the glyphs keep their order.
void mirror_shapes(std::span<ClippedShape> shapes, const Rect& frame);

// Turns the shapes clockwise (y down) by `angle` radians about `pivot`. Rectangles and ellipses
// become closed paths; circles move; text moves and adds `angle` to its own. A clip rectangle
// becomes the bounding box of its turned corners (exact for quarter turns); an unbounded clip
// stays unbounded.
void rotate_shapes(std::span<ClippedShape> shapes, Pos2 pivot, float angle);

// The outline of a rectangle shape as a clockwise closed polygon (rounded corners flattened),
// the stroke kind folded into the outline's position so a middle stroke draws the same band.
std::vector<Pos2> rect_outline(const RectShape& rect);

}  // namespace vexil::ui
