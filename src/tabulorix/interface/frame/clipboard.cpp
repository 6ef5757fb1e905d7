#include <fmt/format.h>
#include <png.h>

#include <cstring>

#include "base/base64.h"
#include "base/log.h"
#include "tabulorix/interface/frame/routing.h"

namespace tabulorix::interface {

namespace json = base::json;

namespace {

constexpr std::uint32_t kMaxPictureSide = 16'384;
constexpr std::uint64_t kMaxPicturePixels = 67'108'864;

std::string lf_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string_view without_trailing_line_ends(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

std::optional<std::string> picture_limits(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return "The picture on the clipboard is empty.";
  if (width > kMaxPictureSide || height > kMaxPictureSide ||
      std::uint64_t(width) * height > kMaxPicturePixels)
    return "The picture on the clipboard is too large to paste.";
  return std::nullopt;
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const ClipboardImage& picture) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::unexpected(std::string("out of memory"));
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> out;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::unexpected(std::string("the PNG encoder failed"));
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < picture.height; ++y)
    png_write_row(png, picture.pixels.data() + std::size_t(y) * picture.width * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

void copy_to_clipboard(UiApp& app, bool cut) {
  json::Object params;
  params.set("html", static_cast<bool>(app.hooks.clipboard_write_html));
  auto result =
      ui_execute_command(app, cut ? "edit.cut" : "edit.copy", json::Value(std::move(params)));
  if (!result) {
    show_error(app, result.error());
    return;
  }
  const json::Object* o = result->as_object();
  const json::Value* text = o ? o->find("text") : nullptr;
  if (!text || !text->as_string()) return;
  app.copied_text.reset();
  app.cut_text = cut ? std::optional(lf_lines(*text->as_string())) : std::nullopt;
  const json::Value* html = o->find("html");
  if (html && html->as_string() && app.hooks.clipboard_write_html) {
    auto written = app.hooks.clipboard_write_html(*html->as_string(), *text->as_string());
    if (written) return;
    base::log_warn("tabulorix_interface::clipboard",
                   "HTML clipboard unavailable; copying plain text: " + written.error());
  }
  app.clipboard_out = *text->as_string();
}

void paste_from_clipboard(UiApp& app) {
  const auto text = read_clipboard_text(app);
  if (!text) {
    if (app.hooks.clipboard_read_image)
      if (auto picture = app.hooks.clipboard_read_image()) {
        insert_clipboard_picture(app, *picture);
        return;
      }
    run_command(app, "edit.paste", json::Value(json::Object()));
    return;
  }
  if (app.engine.clipboard && app.copied_text && *app.copied_text == *text) {
    run_command(app, "edit.paste", json::Value(json::Object()));
    return;
  }
  paste_external_text(app, *text);
}

void paste_external_text(UiApp& app, const std::string& text) {
  if (app.cut_text) {
    if (without_trailing_line_ends(text) == without_trailing_line_ends(*app.cut_text)) {
      if (!app.engine.clipboard) {
        run_command(app, "edit.paste", json::Value(json::Object()));
        return;
      }
    } else {
      app.cut_text.reset();
    }
  }
  json::Object p;
  p.set("text", json::Value(text));
  if (app.hooks.clipboard_read_html)
    if (auto html = app.hooks.clipboard_read_html()) p.set("html", json::Value(*html));
  run_command(app, "edit.paste", json::Value(std::move(p)));
}

void paste_clipboard_picture(UiApp& app, std::uint32_t width, std::uint32_t height,
                             const std::vector<std::uint32_t>& pixels) {
  if (auto refused = picture_limits(width, height)) {
    show_error(app, *refused);
    return;
  }
  ClipboardImage picture{{}, width, height};
  picture.pixels.resize(pixels.size() * 4);
  std::memcpy(picture.pixels.data(), pixels.data(), picture.pixels.size());
  if (picture.pixels.size() < std::size_t(width) * height * 4) {
    show_error(app, "The picture on the clipboard can't be read.");
    return;
  }
  insert_clipboard_picture(app, picture);
}

void insert_clipboard_picture(UiApp& app, const ClipboardImage& picture) {
  if (auto refused = picture_limits(picture.width, picture.height)) {
    show_error(app, *refused);
    return;
  }
  if (picture.pixels.size() < std::size_t(picture.width) * picture.height * 4) {
    show_error(app, "The picture on the clipboard can't be read.");
    return;
  }
  auto png = encode_png(picture);
  if (!png) {
    show_error(app, "The picture on the clipboard can't be pasted: " + png.error());
    return;
  }
  json::Object p;
  p.set("base64", json::Value(base::encode_base64(*png)));
  p.set("mime", json::Value("image/png"));
  run_command(app, "insert.picture", json::Value(std::move(p)));
}

}  // namespace tabulorix::interface
