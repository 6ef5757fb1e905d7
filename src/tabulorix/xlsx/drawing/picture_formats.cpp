#include "tabulorix/xlsx/drawing/picture_formats.h"

#include <array>
#include <string>

namespace tabulorix::xlsx {
namespace {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

struct Pair {
  std::string_view key;
  std::string_view value;
};

template <std::size_t N>
std::string_view lookup(const std::array<Pair, N>& table, std::string_view key,
                        std::string_view fallback) {
  for (const auto& p : table)
    if (p.key == key) return p.value;
  return fallback;
}

}  // namespace

std::string_view image_content_type_of_name(std::string_view part_name) {
  static constexpr std::array<Pair, 12> kTable = {{{"png", "image/png"},
                                                   {"jpg", "image/jpeg"},
                                                   {"jpe", "image/jpeg"},
                                                   {"jpeg", "image/jpeg"},
                                                   {"gif", "image/gif"},
                                                   {"bmp", "image/bmp"},
                                                   {"tif", "image/tiff"},
                                                   {"tiff", "image/tiff"},
                                                   {"webp", "image/webp"},
                                                   {"svg", "image/svg+xml"},
                                                   {"emf", "image/x-emf"},
                                                   {"wmf", "image/x-wmf"}}};
  std::string_view name = part_name;
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  return lookup(kTable, ascii_lower(name.substr(dot + 1)), "application/octet-stream");
}

std::string_view image_extension(std::string_view content_type,
                                 std::span<const std::uint8_t> data) {
  static constexpr std::array<Pair, 10> kTable = {{{"image/png", "png"},
                                                   {"image/jpeg", "jpeg"},
                                                   {"image/jpg", "jpeg"},
                                                   {"image/gif", "gif"},
                                                   {"image/bmp", "bmp"},
                                                   {"image/tiff", "tiff"},
                                                   {"image/webp", "webp"},
                                                   {"image/x-emf", "emf"},
                                                   {"image/x-wmf", "wmf"},
                                                   {"image/svg+xml", "svg"}}};
  const std::string_view known = lookup(kTable, ascii_lower(content_type), "");
  if (!known.empty()) return known;
  const bool jpeg = data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8;
  if (data.size() >= 4) {
    if (data[0] == 0x89 && data[1] == 0x50 && data[2] == 0x4E && data[3] == 0x47) return "png";
    if (jpeg) return "jpeg";
    if (data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8') return "gif";
    return "png";
  }
  return jpeg ? "jpeg" : "png";
}

std::string_view image_content_type(std::string_view extension) {
  static constexpr std::array<Pair, 8> kTable = {{{"gif", "image/gif"},
                                                  {"bmp", "image/bmp"},
                                                  {"svg", "image/svg+xml"},
                                                  {"emf", "image/x-emf"},
                                                  {"wmf", "image/x-wmf"},
                                                  {"jpeg", "image/jpeg"},
                                                  {"tiff", "image/tiff"},
                                                  {"webp", "image/webp"}}};
  return lookup(kTable, extension, "image/png");
}

}  // namespace tabulorix::xlsx
