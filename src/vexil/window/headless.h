#pragma once
// An OpenGL 3.3 core context with no window and no display: EGL on Mesa's surfaceless platform,
// drawing into an offscreen framebuffer. For tests and tools; with `software` it asks Mesa for
// its llvmpipe rasteriser so frames come out the same on every machine.

#include <expected>
#include <memory>
#include <string>

#include "vexil/window/gl_renderer.h"

namespace vexil::window {

struct HeadlessOptions {
  SizePx size{640, 480};
  bool software = true;
};

class HeadlessGl {
 public:
  // Why not, when EGL, its surfaceless platform or a 3.3 core context are unavailable.
  static std::expected<std::unique_ptr<HeadlessGl>, std::string> create(HeadlessOptions options);
  ~HeadlessGl();
  HeadlessGl(const HeadlessGl&) = delete;
  HeadlessGl& operator=(const HeadlessGl&) = delete;

  // Makes the context current on this thread and binds the framebuffer.
  void make_current();
  // Replaces the framebuffer with one of `size` (made current first).
  void resize(SizePx size);
  SizePx size() const;
  GlRenderer& renderer();
  // GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  std::string renderer_name() const;

  // Runs nothing itself: paints `output` of `ctx`, clearing to `clear`, and reads the frame.
  ui::ColorImage render(ui::Context& ctx, const ui::FullOutput& output, ui::Color32 clear);

 private:
  HeadlessGl();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexil::window
