#include "vexil/window/gl_renderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/hash.h"
#include "vexil/ui/context.h"

namespace vexil::window {
namespace {

constexpr const char* kVertexShader = R"(#version 330 core
uniform vec2 u_screen_size;
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() {
  gl_Position = vec4(2.0 * a_pos.x / u_screen_size.x - 1.0, 1.0 - 2.0 * a_pos.y / u_screen_size.y,
                     0.0, 1.0);
  v_uv = a_uv;
  v_color = a_color;
}
)";

// Colours and texels are premultiplied sRGB bytes; blending happens in that space.
constexpr const char* kFragmentShader = R"(#version 330 core
uniform sampler2D u_sampler;
in vec2 v_uv;
in vec4 v_color;
out vec4 f_color;
void main() { f_color = v_color * texture(u_sampler, v_uv); }
)";

std::expected<GLuint, std::string> compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  char log[1024] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  glDeleteShader(shader);
  return std::unexpected(std::string("shader did not compile: ") + log);
}

struct Texture {
  GLuint name = 0;
  SizePx size;
  bool coverage = false;  // one byte a texel, read as white at that alpha
};

struct TextureKey {
  ui::TextureId id;
  bool operator==(const TextureKey&) const = default;
  template <class H>
  friend H AbslHashValue(H h, const TextureKey& k) {
    return H::combine(std::move(h), static_cast<int>(k.id.kind), k.id.id);
  }
};

}  // namespace

struct GlRenderer::Impl {
  GLuint program = 0;
  GLint u_screen_size = -1;
  GLint u_sampler = -1;
  GLuint vao = 0, vbo = 0, ebo = 0;
  base::FlatMap<TextureKey, Texture> textures;

  ~Impl() {
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.name);
    if (ebo) glDeleteBuffers(1, &ebo);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (program) glDeleteProgram(program);
  }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

std::expected<std::unique_ptr<GlRenderer>, std::string> GlRenderer::create() {
  const GLubyte* version = glGetString(GL_VERSION);
  if (!version) return std::unexpected("no current OpenGL context");
  auto vs = compile(GL_VERTEX_SHADER, kVertexShader);
  if (!vs) return std::unexpected(vs.error());
  auto fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!fs) {
    glDeleteShader(*vs);
    return std::unexpected(fs.error());
  }
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  Impl& im = *r->impl_;
  im.program = glCreateProgram();
  glAttachShader(im.program, *vs);
  glAttachShader(im.program, *fs);
  glLinkProgram(im.program);
  glDeleteShader(*vs);
  glDeleteShader(*fs);
  GLint ok = 0;
  glGetProgramiv(im.program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(im.program, sizeof log, nullptr, log);
    return std::unexpected(std::string("shader did not link: ") + log);
  }
  im.u_screen_size = glGetUniformLocation(im.program, "u_screen_size");
  im.u_sampler = glGetUniformLocation(im.program, "u_sampler");
  glGenVertexArrays(1, &im.vao);
  glGenBuffers(1, &im.vbo);
  glGenBuffers(1, &im.ebo);
  glBindVertexArray(im.vao);
  glBindBuffer(GL_ARRAY_BUFFER, im.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, im.ebo);
  static_assert(sizeof(ui::Vertex) == 20, "vertex: two float pairs and four colour bytes");
  const GLsizei stride = sizeof(ui::Vertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(ui::Vertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(ui::Vertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(ui::Vertex, color)));
  glBindVertexArray(0);
  // Texture 0 is the font atlas; until a context sends one, untextured meshes still need its
  // white texel.
  ui::AtlasImage white{1, 1, {255}};
  r->set_texture(ui::TextureId::managed(0), ui::ImageDelta{white, std::nullopt});
  return r;
}

void GlRenderer::set_texture(ui::TextureId id, const ui::ImageDelta& delta) {
  if (!delta.is_valid()) return;
  const bool coverage = std::holds_alternative<ui::AtlasImage>(delta.image);
  const GLsizei w = static_cast<GLsizei>(delta.width()), h = static_cast<GLsizei>(delta.height());
  GLint max_side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
  if (w > max_side || h > max_side) return;
  const void* data =
      coverage ? static_cast<const void*>(std::get<ui::AtlasImage>(delta.image).coverage.data())
               : static_cast<const void*>(std::get<ui::ColorImage>(delta.image).pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  auto it = impl_->textures.find(TextureKey{id});
  if (delta.pos) {
    if (it == impl_->textures.end() || it->second.coverage != coverage) return;
    const Texture& t = it->second;
    const std::size_t x = (*delta.pos)[0], y = (*delta.pos)[1];
    if (x > std::size_t(t.size.width) || y > std::size_t(t.size.height) ||
        std::size_t(w) > std::size_t(t.size.width) - x ||
        std::size_t(h) > std::size_t(t.size.height) - y)
      return;
    glBindTexture(GL_TEXTURE_2D, t.name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y), w, h, coverage ? GL_RED : GL_RGBA,
                    GL_UNSIGNED_BYTE, data);
    return;
  }
  if (it == impl_->textures.end()) {
    Texture t;
    glGenTextures(1, &t.name);
    it = impl_->textures.emplace(TextureKey{id}, t).first;
  }
  Texture& t = it->second;
  t.size = {w, h};
  t.coverage = coverage;
  glBindTexture(GL_TEXTURE_2D, t.name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (coverage) {
    const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  } else {
    const GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  glTexImage2D(GL_TEXTURE_2D, 0, coverage ? GL_R8 : GL_RGBA8, w, h, 0, coverage ? GL_RED : GL_RGBA,
               GL_UNSIGNED_BYTE, data);
}

void GlRenderer::free_texture(ui::TextureId id) {
  auto it = impl_->textures.find(TextureKey{id});
  if (it == impl_->textures.end()) return;
  glDeleteTextures(1, &it->second.name);
  impl_->textures.erase(it);
}

bool GlRenderer::has_texture(ui::TextureId id) const {
  return impl_->textures.contains(TextureKey{id});
}

std::optional<SizePx> GlRenderer::texture_size(ui::TextureId id) const {
  auto it = impl_->textures.find(TextureKey{id});
  if (it == impl_->textures.end()) return std::nullopt;
  return it->second.size;
}

void GlRenderer::paint(std::span<const ui::ClippedPrimitive> primitives, SizePx size,
                       std::optional<ui::Color32> clear) {
  if (size.width <= 0 || size.height <= 0) return;
  Impl& im = *impl_;
  glViewport(0, 0, size.width, size.height);
  if (clear) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clear->r() / 255.0f, clear->g() / 255.0f, clear->b() / 255.0f,
                 clear->a() / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_SCISSOR_TEST);
  glUseProgram(im.program);
  glUniform2f(im.u_screen_size, float(size.width), float(size.height));
  glUniform1i(im.u_sampler, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(im.vao);
  glBindBuffer(GL_ARRAY_BUFFER, im.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, im.ebo);
  for (const ui::ClippedPrimitive& p : primitives) {
    const ui::Mesh& mesh = p.mesh;
    if (mesh.indices.empty() || !mesh.is_valid()) continue;
    auto tex = im.textures.find(TextureKey{mesh.texture_id});
    if (tex == im.textures.end()) continue;
    // The clip in whole pixels, GL's origin at the bottom-left.
    const ui::Rect& c = p.clip_rect;
    if (!(c.min.x <= c.max.x) || !(c.min.y <= c.max.y)) continue;
    auto px = [](float v, int hi) {
      return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(hi)));
    };
    const int x0 = px(std::round(c.min.x), size.width), x1 = px(std::round(c.max.x), size.width);
    const int y0 = px(std::round(c.min.y), size.height), y1 = px(std::round(c.max.y), size.height);
    if (x1 <= x0 || y1 <= y0) continue;
    glScissor(x0, size.height - y1, x1 - x0, y1 - y0);
    glBindTexture(GL_TEXTURE_2D, tex->second.name);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(ui::Vertex)),
                 mesh.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_INT,
                   nullptr);
  }
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
}

ui::ColorImage GlRenderer::read_pixels(SizePx size) const {
  ui::ColorImage image;
  if (size.width <= 0 || size.height <= 0) return image;
  const std::size_t w = std::size_t(size.width), h = std::size_t(size.height);
  std::vector<std::uint8_t> bytes(w * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  image.width = w;
  image.height = h;
  image.pixels.resize(w * h);
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* row = bytes.data() + (h - 1 - y) * w * 4;  // GL rows run bottom-up
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t* p = row + x * 4;
      image.pixels[y * w + x] = ui::Color32::from_rgba_premultiplied(p[0], p[1], p[2], p[3]);
    }
  }
  return image;
}

void render_output(ui::Context& ctx, GlRenderer& renderer, const ui::FullOutput& output,
                   SizePx size, std::optional<ui::Color32> clear) {
  std::vector<ui::ClippedPrimitive> primitives =
      ctx.tessellate(output.shapes, output.pixels_per_point);
  for (const auto& [id, delta] : output.textures_delta.set) renderer.set_texture(id, delta);
  for (const auto& [id, delta] : ctx.take_font_textures().set) renderer.set_texture(id, delta);
  renderer.paint(primitives, size, clear);
  for (ui::TextureId id : output.textures_delta.free) renderer.free_texture(id);
}

}  // namespace vexil::window
