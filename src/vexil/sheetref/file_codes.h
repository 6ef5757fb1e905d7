#pragma once
// Fixed tables the workbook file readers share: built-in number-format codes by id, and the file
// code of an error literal. File error codes are not the application's error kinds: their order
// differs after code 9 and "#CIRC!" has none, so importers map them by literal, never by number.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vexil::sheetref {

inline constexpr std::uint8_t kNoErrorCode = 255;

// The code of a built-in number format id (0-22, 37-49); none for every other id.
std::optional<std::string_view> builtin_number_format_code(std::uint32_t id) noexcept;
// 0-13 for the literal the whole text equals (ASCII case ignored, nothing trimmed), else 255.
std::uint8_t sheetref_error_code(std::string_view text) noexcept;

}  // namespace vexil::sheetref
