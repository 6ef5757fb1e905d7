#pragma once
// Base64 (RFC 4648 standard alphabet) for binary data kept as text: protection hashes and the
// byte fields of the JSON workbook format.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// "=" padding to a multiple of four characters, no line breaks.
std::string encode_base64(std::span<const std::uint8_t> bytes);
// Lenient: white space and "=" are skipped anywhere, leftover bits (fewer than 8) at the end are
// dropped; any other byte outside the alphabet gives none.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);
// decode_base64 after dropping a data-URL prefix: when the text starts "data:" and its first comma
// stands at position 5 or later, everything up to that comma goes (file bytes sent as text).
std::optional<std::vector<std::uint8_t>> decode_base64_data_url(std::string_view text);
// Strict: "=" padding required and only at the end, unused bits zero, no white space.
std::optional<std::vector<std::uint8_t>> decode_base64_strict(std::string_view text);

}  // namespace base
