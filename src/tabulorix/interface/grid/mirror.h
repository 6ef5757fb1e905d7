#pragma once
// Right-to-left sheets are painted left to right, then flipped about the grid's centre line.

#include <span>

#include "vexil/ui/shape.h"

namespace tabulorix::interface::grid {

// Mirrors one shape in place about x = axis_sum / 2. Geometry is reflected (paths keep their
// turning by reversing their points, rectangles swap left and right radii); text and meshes only
// move, so that their box lands at its mirrored place and they stay readable.
void mirror_shape(vexil::ui::Shape& shape, float axis_sum);

// Every shape and its clip rectangle.
void mirror_painted(std::span<vexil::ui::ClippedShape> shapes, float axis_sum);

}  // namespace tabulorix::interface::grid
