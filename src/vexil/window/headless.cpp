#include "vexil/window/headless.h"

#define EGL_EGLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdlib>
#include <cstring>

#include "vexil/window/detail/keep_loaded.h"

namespace vexil::window {

struct HeadlessGl::Impl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint fbo = 0, color = 0;
  SizePx size;
  std::unique_ptr<GlRenderer> renderer;

  ~Impl() {
    if (context != EGL_NO_CONTEXT) {
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
      renderer.reset();
      if (color) glDeleteRenderbuffers(1, &color);
      if (fbo) glDeleteFramebuffers(1, &fbo);
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display, context);
    }
    if (display != EGL_NO_DISPLAY) eglTerminate(display);
  }
};

HeadlessGl::HeadlessGl() : impl_(std::make_unique<Impl>()) {}
HeadlessGl::~HeadlessGl() = default;

std::expected<std::unique_ptr<HeadlessGl>, std::string> HeadlessGl::create(
    HeadlessOptions options) {
  // Mesa reads this when the display is initialised.
  if (options.software) setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!client || !std::strstr(client, "EGL_MESA_platform_surfaceless"))
    return std::unexpected("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
  std::unique_ptr<HeadlessGl> h(new HeadlessGl());
  Impl& im = *h->impl_;
  const std::vector<std::string> modules = detail::loaded_modules();
  im.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (im.display == EGL_NO_DISPLAY) return std::unexpected("no surfaceless EGL display");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(im.display, &major, &minor)) {
    im.display = EGL_NO_DISPLAY;
    return std::unexpected("the surfaceless EGL display did not initialise");
  }
  detail::keep_loaded_since(modules);
  const char* exts = eglQueryString(im.display, EGL_EXTENSIONS);
  if (!exts || !std::strstr(exts, "EGL_KHR_surfaceless_context"))
    return std::unexpected("EGL cannot make a context current without a surface");
  if (!eglBindAPI(EGL_OPENGL_API)) return std::unexpected("EGL offers no desktop OpenGL");
  const EGLint config_attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // Without EGL_KHR_no_config_context a config is still needed to create the context.
  if (!eglChooseConfig(im.display, config_attrs, &config, 1, &count) || count < 1)
    config = EGL_NO_CONFIG_KHR;
  const EGLint context_attrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                  3,
                                  EGL_CONTEXT_MINOR_VERSION,
                                  3,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                  EGL_NONE};
  im.context = eglCreateContext(im.display, config, EGL_NO_CONTEXT, context_attrs);
  if (im.context == EGL_NO_CONTEXT) return std::unexpected("no OpenGL 3.3 core context from EGL");
  if (!eglMakeCurrent(im.display, EGL_NO_SURFACE, EGL_NO_SURFACE, im.context))
    return std::unexpected("the EGL context could not be made current");
  auto renderer = GlRenderer::create();
  if (!renderer) return std::unexpected(renderer.error());
  im.renderer = std::move(*renderer);
  h->resize(options.size);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return std::unexpected("the offscreen framebuffer is incomplete");
  return h;
}

void HeadlessGl::make_current() {
  eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->context);
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->fbo);
}

void HeadlessGl::resize(SizePx size) {
  Impl& im = *impl_;
  size.width = std::max(size.width, 1);
  size.height = std::max(size.height, 1);
  make_current();
  if (im.fbo && size == im.size) return;
  if (!im.fbo) glGenFramebuffers(1, &im.fbo);
  if (!im.color) glGenRenderbuffers(1, &im.color);
  glBindRenderbuffer(GL_RENDERBUFFER, im.color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width, size.height);
  glBindFramebuffer(GL_FRAMEBUFFER, im.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, im.color);
  im.size = size;
}

SizePx HeadlessGl::size() const { return impl_->size; }
GlRenderer& HeadlessGl::renderer() { return *impl_->renderer; }

std::string HeadlessGl::renderer_name() const {
  const GLubyte* s = glGetString(GL_RENDERER);
  return s ? reinterpret_cast<const char*>(s) : "";
}

ui::ColorImage HeadlessGl::render(ui::Context& ctx, const ui::FullOutput& output,
                                  ui::Color32 clear) {
  make_current();
  render_output(ctx, *impl_->renderer, output, impl_->size, clear);
  return impl_->renderer->read_pixels(impl_->size);
}

}  // namespace vexil::window
