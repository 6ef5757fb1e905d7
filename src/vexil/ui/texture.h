#pragma once
// Texture changes a renderer applies around a frame: images to set (a whole texture, or a region
// of one set before) before the meshes are painted, and textures to free afterwards.

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "vexil/ui/input.h"
#include "vexil/ui/mesh.h"
#include "vexil/ui/text.h"

namespace vexil::ui {

struct ImageDelta {
  // Colour pixels (premultiplied), or coverage bytes drawn as white at that alpha.
  std::variant<ColorImage, AtlasImage> image;
  // Top-left of the region to overwrite in a texture already set; the whole texture when absent.
  std::optional<std::array<std::size_t, 2>> pos;

  std::size_t width() const;
  std::size_t height() const;
  // Pixels (or coverage bytes) match the size.
  bool is_valid() const;
};

struct TexturesDelta {
  std::vector<std::pair<TextureId, ImageDelta>> set;  // applied in order before painting
  std::vector<TextureId> free;                        // applied after painting

  bool is_empty() const { return set.empty() && free.empty(); }
  void append(TexturesDelta other);
};

}  // namespace vexil::ui
