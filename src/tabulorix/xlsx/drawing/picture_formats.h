#pragma once
// Picture formats of media parts: the content type of a part name on read, the extension and
// content type of a picture on write.

#include <cstdint>
#include <span>
#include <string_view>

namespace tabulorix::xlsx {

// By the name's extension (ASCII case folded); "application/octet-stream" when unknown.
std::string_view image_content_type_of_name(std::string_view part_name);
// By the content type, else by the data's first bytes; "png" when nothing decides.
std::string_view image_extension(std::string_view content_type, std::span<const std::uint8_t> data);
// For the extensions image_extension gives; "image/png" for any other text.
std::string_view image_content_type(std::string_view extension);

}  // namespace tabulorix::xlsx
