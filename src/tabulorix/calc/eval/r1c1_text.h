#pragma once
// R1C1 cell references as A1 text (INDIRECT with a1 = FALSE), and the decimal places of a number
// format code (CELL("format")).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tabulorix/core/value.h"

namespace tabulorix::calc {

enum class R1C1PartKind : std::uint8_t {
  Relative = 0,    // "" or "[n]": base + n
  Absolute = 1,    // "n": n − 1
  OutOfRange = 2,  // well formed, but not below the limit
  Malformed = 255,
};

struct R1C1Part {
  std::uint32_t index = 0;  // 0-based; meaningful for Relative and Absolute
  R1C1PartKind kind = R1C1PartKind::Malformed;
};

// The row or column part of an R1C1 reference (the text after "R" or "C"), relative to `base`
// (0-based), valid below `limit`.
R1C1Part r1c1_part_to_index(std::string_view part, std::uint32_t base, std::uint32_t limit);

// One R1C1 cell reference ("R2C3", "R[1]C[-1]", "rc", any ASCII case) seen from the 0-based cell
// (base_row, base_col): its A1 text ("$C$2", "D6"); #REF! when it lies outside the grid; none
// when the text is not an R1C1 cell reference.
std::optional<std::expected<std::string, core::ErrorKind>> r1c1_to_a1(std::uint32_t base_row,
                                                                      std::uint32_t base_col,
                                                                      std::string_view text);

// The number of "0" right after the first "." of a number format code; 0 without a ".".
std::size_t format_decimal_places(std::string_view code) noexcept;

}  // namespace tabulorix::calc
