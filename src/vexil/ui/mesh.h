#pragma once
// Triangle meshes: the one primitive the renderer draws. Positions in points, UVs in [0, 1]
// of the mesh's texture, colours premultiplied (multiplied with the texel).

#include <cstdint>
#include <vector>

#include "vexil/ui/color.h"
#include "vexil/ui/geometry.h"

namespace vexil::ui {

// Managed textures belong to the kit (0 is the font atlas, whose texel (0,0) is opaque white);
// user textures are the application's, registered through the renderer.
struct TextureId {
  enum class Kind : std::uint8_t { Managed, User };
  Kind kind = Kind::Managed;
  std::uint64_t id = 0;

  static constexpr TextureId managed(std::uint64_t v) { return {Kind::Managed, v}; }
  static constexpr TextureId user(std::uint64_t v) { return {Kind::User, v}; }
  constexpr bool operator==(const TextureId&) const = default;
};

// The UV of the font atlas's white texel: untextured triangles sample it.
inline constexpr Pos2 kWhiteUv{0.0f, 0.0f};

struct Vertex {
  Pos2 pos;
  Pos2 uv;
  Color32 color;
  constexpr bool operator==(const Vertex&) const = default;
};

struct Mesh {
  std::vector<std::uint32_t> indices;  // three per triangle, into `vertices`
  std::vector<Vertex> vertices;
  TextureId texture_id;

  bool is_empty() const { return indices.empty() && vertices.empty(); }
  // Every index in range and whole triangles only; a renderer skips invalid meshes.
  bool is_valid() const;
  Rect bounding_rect() const;
  void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
  }
  // A rectangle as two triangles, `uv` mapping its corners into the texture.
  void add_rect_with_uv(const Rect& rect, const Rect& uv, Color32 color);
  void add_colored_rect(const Rect& rect, Color32 color) {
    add_rect_with_uv(rect, Rect::from_min_max(kWhiteUv, kWhiteUv), color);
  }
  void translate(Vec2 delta) {
    for (Vertex& v : vertices) v.pos += delta;
  }
  bool operator==(const Mesh&) const = default;
};

}  // namespace vexil::ui
