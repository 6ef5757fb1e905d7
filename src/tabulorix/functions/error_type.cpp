#include "tabulorix/functions/error_type.h"

#include <array>

namespace tabulorix::functions {

std::uint8_t error_type_number(core::ErrorKind kind) noexcept {
  // Indexed by ErrorKind code: Null Div0 Value Ref Name Num NA GettingData Spill Calc Circ Python
  // Busy Timeout Blocked.
  static constexpr std::array<std::uint8_t, core::kErrorKindCount> kNumbers = {
      1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 19, 20, 21, 11};
  auto i = static_cast<std::size_t>(kind);
  return i < kNumbers.size() ? kNumbers[i] : 0;
}

}  // namespace tabulorix::functions
