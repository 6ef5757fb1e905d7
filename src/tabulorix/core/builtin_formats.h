#pragma once
// Format codes of the built-in number-format ids that workbook files refer to without defining.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tabulorix::core {

// The code of ids 0..22 and 37..49; none for any other id.
std::optional<std::string_view> builtin_number_format_code(std::uint16_t id) noexcept;

}  // namespace tabulorix::core
