#include "vexil/ui/texture.h"

namespace vexil::ui {

std::size_t ImageDelta::width() const {
  return std::visit([](const auto& im) { return im.width; }, image);
}

std::size_t ImageDelta::height() const {
  return std::visit([](const auto& im) { return im.height; }, image);
}

bool ImageDelta::is_valid() const {
  if (const auto* c = std::get_if<ColorImage>(&image))
    return c->width > 0 && c->height > 0 && c->pixels.size() == c->width * c->height;
  const auto& a = std::get<AtlasImage>(image);
  return a.width > 0 && a.height > 0 && a.coverage.size() == a.width * a.height;
}

void TexturesDelta::append(TexturesDelta other) {
  for (auto& s : other.set) set.push_back(std::move(s));
  for (TextureId id : other.free) free.push_back(id);
}

}  // namespace vexil::ui
