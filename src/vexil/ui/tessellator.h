#pragma once
// Tessellation: shapes in points → triangle meshes in physical pixels, grouped by clip rectangle
// and texture, for the renderer. Pure CPU; no window system.

#include <span>
#include <vector>

#include "vexil/ui/mesh.h"
#include "vexil/ui/shape.h"
#include "vexil/ui/text.h"

namespace vexil::ui {

// The colour glyph atlas (Fonts::color_atlas); texture 0 is the coverage atlas.
inline constexpr TextureId kColorGlyphTexture = TextureId::managed(1);

struct ClippedPrimitive {
  Rect clip_rect;  // physical pixels
  Mesh mesh;       // positions in physical pixels
};

// Consecutive shapes with the same clip and texture share one mesh. Shapes with a clip that is
// not positive, non-finite coordinates, or nothing visible are dropped. Text becomes one quad
// per inked glyph on the font atlas (texture 0) of `fonts`, rasterised at the physical size;
// without fonts text is dropped. Glyphs are placed after every glyph of the frame is in the
// atlas, so UVs hold for the atlas as it stands when this returns.
struct TessellationOptions {
  // Width in physical pixels over which shape edges fade out, centred on the edge (anti-
  // aliasing); 0 draws hard edges. Capped at 16.
  float feathering = 0.0f;
  // Unturned text whose clip lies inside the clip of the primitive before it is cut to its own
  // clip on the CPU (whole pixels, as the renderer cuts) and joins that primitive, so text
  // clipped cell by cell does not cost a draw call per cell. Off: every clip its own primitive.
  bool cut_text = true;
};

std::vector<ClippedPrimitive> tessellate_shapes(std::span<const ClippedShape> shapes,
                                                float pixels_per_point, Fonts* fonts = nullptr,
                                                const TessellationOptions& options = {});

// The steps, exposed for tests and custom painters (all in the mesh's own units). With
// `feathering`, a fill's edge fades from its colour `feathering / 2` inside to transparent as
// far outside, whichever way the points wind; a stroke fades over `feathering` on both sides,
// and a stroke thinner than that becomes a ridge ±feathering wide with the same coverage.
void fill_convex_polygon(Mesh& mesh, std::span<const Pos2> points, Color32 color,
                         float feathering = 0.0f);
void stroke_polyline(Mesh& mesh, std::span<const Pos2> points, bool closed, const Stroke& stroke,
                     float feathering = 0.0f);

}  // namespace vexil::ui
