#include "vexil/window/png.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace vexil::window {
namespace {

struct File {
  std::FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

// libpng reports errors by longjmp; the message is kept for the caller.
void on_error(png_structp png, png_const_charp message) {
  auto* out = static_cast<std::string*>(png_get_error_ptr(png));
  if (out) *out = message;
  png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

}  // namespace

std::expected<void, std::string> write_png(const std::string& path, const ui::ColorImage& image) {
  if (image.width == 0 || image.height == 0 || image.width > kMaxPngSide ||
      image.height > kMaxPngSide || image.pixels.size() != image.width * image.height)
    return std::unexpected("cannot write a " + std::to_string(image.width) + "×" +
                           std::to_string(image.height) + " image as PNG");
  std::vector<png_byte> rows(image.width * image.height * 4);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    auto c = image.pixels[i].to_rgba_unmultiplied();
    rows[i * 4 + 0] = c.r;
    rows[i * 4 + 1] = c.g;
    rows[i * 4 + 2] = c.b;
    rows[i * 4 + 3] = c.a;
  }
  File file{std::fopen(path.c_str(), "wb")};
  if (!file.f) return std::unexpected("cannot create " + path);
  std::string error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::unexpected("out of memory writing " + path);
  }
  std::vector<png_bytep> row_ptrs(image.height);
  for (std::size_t y = 0; y < image.height; ++y) row_ptrs[y] = rows.data() + y * image.width * 4;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::unexpected("cannot write " + path + ": " + error);
  }
  png_init_io(png, file.f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, row_ptrs.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.f) != 0) return std::unexpected("cannot write " + path);
  return {};
}

std::expected<ui::ColorImage, std::string> read_png(const std::string& path) {
  File file{std::fopen(path.c_str(), "rb")};
  if (!file.f) return std::unexpected("cannot open " + path);
  png_byte sig[8];
  if (std::fread(sig, 1, 8, file.f) != 8 || png_sig_cmp(sig, 0, 8) != 0)
    return std::unexpected(path + " is not a PNG file");
  std::string error;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::unexpected("out of memory reading " + path);
  }
  // Declared before setjmp so a longjmp leaves nothing to destroy but the structs.
  ui::ColorImage image;
  std::vector<png_byte> rows;
  std::vector<png_bytep> row_ptrs;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::unexpected("cannot read " + path + ": " + error);
  }
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_init_io(png, file.f);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  std::size_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != w * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::unexpected(path + " has a pixel format that cannot be read");
  }
  rows.resize(w * h * 4);
  row_ptrs.resize(h);
  for (std::size_t y = 0; y < h; ++y) row_ptrs[y] = rows.data() + y * w * 4;
  png_read_image(png, row_ptrs.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  image.width = w;
  image.height = h;
  image.pixels.resize(w * h);
  for (std::size_t i = 0; i < w * h; ++i)
    image.pixels[i] = ui::Color32::from_rgba_unmultiplied(rows[i * 4], rows[i * 4 + 1],
                                                          rows[i * 4 + 2], rows[i * 4 + 3]);
  return image;
}

}  // namespace vexil::window
