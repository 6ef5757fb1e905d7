#pragma once
// The file code of an error literal, shared by the workbook file readers (the built-in
// number-format codes are base::builtin_number_format_code). File error codes are not the
// application's error kinds: their order differs after code 9 and "#CIRC!" has none, so
// importers map them by literal, never by number.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vexil::sheetref {

inline constexpr std::uint8_t kNoErrorCode = 255;

// 0-13 for the literal the whole text equals (ASCII case ignored, nothing trimmed), else 255.
std::uint8_t sheetref_error_code(std::string_view text) noexcept;

}  // namespace vexil::sheetref
