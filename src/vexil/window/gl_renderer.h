#pragma once
// The OpenGL 3.3 core renderer: draws the kit's clipped meshes (positions in physical pixels,
// premultiplied colours) into the bound framebuffer, keeps the textures the frames' deltas
// set, and reads frames back as RGBA images. Needs a current GL context for every call; one
// renderer serves every window that shares its context.

#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "vexil/ui/color.h"
#include "vexil/ui/context.h"
#include "vexil/ui/tessellator.h"
#include "vexil/ui/texture.h"

namespace vexil::window {

// A frame size in physical pixels.
struct SizePx {
  int width = 0;
  int height = 0;
  bool operator==(const SizePx&) const = default;
};

class GlRenderer {
 public:
  // Compiles the shader in the current context; the error tells why it could not. Texture 0
  // starts as a white texel, so untextured meshes draw before any font atlas arrives.
  static std::expected<std::unique_ptr<GlRenderer>, std::string> create();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // A whole image (re)creates the texture; a region needs the texture set before and must lie
  // inside it, else it is ignored. Invalid images are ignored.
  void set_texture(ui::TextureId id, const ui::ImageDelta& delta);
  void free_texture(ui::TextureId id);
  bool has_texture(ui::TextureId id) const;
  std::optional<SizePx> texture_size(ui::TextureId id) const;

  // Clears to `clear` (premultiplied; none keeps what is there) and draws the primitives in
  // order, each cut to its clip rectangle. Meshes that are invalid or whose texture is unknown
  // are skipped.
  void paint(std::span<const ui::ClippedPrimitive> primitives, SizePx size,
             std::optional<ui::Color32> clear);
  // The bound framebuffer's pixels, top row first.
  ui::ColorImage read_pixels(SizePx size) const;

 private:
  GlRenderer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One frame of a context: tessellates its shapes, uploads the output's and the font atlas's
// texture changes, paints, then frees what the output freed.
void render_output(ui::Context& ctx, GlRenderer& renderer, const ui::FullOutput& output,
                   SizePx size, std::optional<ui::Color32> clear);

}  // namespace vexil::window
