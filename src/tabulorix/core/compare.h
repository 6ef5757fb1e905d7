#pragma once
// The one total order of values and the system's caseless text order. compare_values calls a NaN
// equal to every number, so it is not a strict weak order: sort with std::stable_sort.
#include <cstdint>
#include <string_view>

#include "tabulorix/core/value.h"

namespace tabulorix::core {

enum class Ordering : std::int8_t { Less = -1, Equal = 0, Greater = 1 };

// Empty meets Number/Text/Bool as 0, "" or FALSE; otherwise kinds rank Number < Text < Bool <
// Error < Empty < Array. Numbers agree at 15 significant digits, texts ignore case, errors order by
// their order numbers, any two arrays are Equal.
Ordering compare_values(const Value& a, const Value& b) noexcept;

// Caseless text order, without allocating: ASCII texts compare lower-cased byte by byte; other
// texts compare in three levels (letters and digits, Arabic marks and digit variants, everything).
Ordering compare_text_ci(std::string_view a, std::string_view b) noexcept;

}  // namespace tabulorix::core
