#pragma once
// Two fixed tables of workbook files, shared by the application and the file readers: the codes
// of the built-in number-format ids that files use without defining them, and the error codes
// files store for error cells (0..13 in an order of their own: no #CIRC!, #BLOCKED! at 10).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// The code of ids 0..22 and 37..49; none for any other id.
std::optional<std::string_view> builtin_number_format_code(std::uint32_t id) noexcept;

// Error literals by file code.
inline constexpr std::array<std::string_view, 14> kFileErrorLiterals = {
    "#NULL!",        "#DIV/0!", "#VALUE!", "#REF!",     "#NAME?",   "#NUM!",  "#N/A",
    "#GETTING_DATA", "#SPILL!", "#CALC!",  "#BLOCKED!", "#PYTHON!", "#BUSY!", "#TIMEOUT!",
};

}  // namespace base
