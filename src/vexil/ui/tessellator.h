#pragma once
// Tessellation: shapes in points → triangle meshes in physical pixels, grouped by clip rectangle
// and texture, for the renderer. Pure CPU; no window system.

#include <span>
#include <vector>

#include "vexil/ui/mesh.h"
#include "vexil/ui/shape.h"

namespace vexil::ui {

struct ClippedPrimitive {
  Rect clip_rect;  // physical pixels
  Mesh mesh;       // positions in physical pixels
};

// Consecutive shapes with the same clip and texture share one mesh. Shapes with a clip that is
// not positive, non-finite coordinates, or nothing visible are dropped. Text shapes need the
// glyph atlas and are not tessellated here yet.
std::vector<ClippedPrimitive> tessellate_shapes(std::span<const ClippedShape> shapes,
                                                float pixels_per_point);

// The pieces, exposed for tests and custom painters (all in the mesh's own units).
void fill_convex_polygon(Mesh& mesh, std::span<const Pos2> points, Color32 color);
void stroke_polyline(Mesh& mesh, std::span<const Pos2> points, bool closed, const Stroke& stroke);

}  // namespace vexil::ui
