#pragma once
// Error codes that workbook files store for error cells: 0..13 in an order of their own (no
// #CIRC!, #BLOCKED! at 10). They map to ErrorKind by literal, never by number.
#include <cstdint>
#include <optional>
#include <string_view>

#include "tabulorix/core/value.h"

namespace tabulorix::core {

inline constexpr std::uint8_t kFileErrorCodeCount = 14;
inline constexpr std::uint8_t kNoFileErrorCode = 255;

// The literal of a file code, or none for codes past 13.
std::optional<std::string_view> file_error_literal(std::uint8_t code) noexcept;
// The kind whose literal the code stands for, or none.
std::optional<ErrorKind> error_kind_from_file_code(std::uint8_t code) noexcept;
// The file code of a kind; kNoFileErrorCode for a kind files cannot store (Circ).
std::uint8_t file_error_code(ErrorKind kind) noexcept;

}  // namespace tabulorix::core
