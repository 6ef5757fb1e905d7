#pragma once
// The one numbering of error kinds shared by ERROR.TYPE, criteria ranks and sort keys
// (#NULL! 1 ... #N/A 7, #GETTING_DATA 8, #SPILL! 9, #BLOCKED! 11, #CALC! 14, #CIRC! 15,
// #PYTHON! 19, #BUSY! 20, #TIMEOUT! 21).
#include <cstdint>

#include "tabulorix/core/value.h"

namespace tabulorix::functions {

std::uint8_t error_type_number(core::ErrorKind kind) noexcept;

}  // namespace tabulorix::functions
