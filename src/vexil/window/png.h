#pragma once
// PNG files of RGBA images, for screenshots and the renderer's reference frames. Pixels are
// premultiplied in memory and straight in the file.

#include <expected>
#include <string>

#include "vexil/ui/input.h"

namespace vexil::window {

std::expected<void, std::string> write_png(const std::string& path, const ui::ColorImage& image);
// Reads any PNG (palette, grey, 16-bit and interlaced included) up to kMaxPngSide pixels a side.
std::expected<ui::ColorImage, std::string> read_png(const std::string& path);

inline constexpr std::size_t kMaxPngSide = 16384;

}  // namespace vexil::window
