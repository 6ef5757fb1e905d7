#pragma once
// Conversions and arithmetic that have undefined behaviour in C++ but defined results here:
// float -> integer saturates (NaN -> 0), digit accumulation and sums report overflow.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>

namespace base {

// Truncates toward zero, clamps to Int's range; NaN gives 0.
template <std::integral Int>
constexpr Int saturating_cast(double x) noexcept {
  if (std::isnan(x)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  // 2^bits as a double is exact; anything at or past it saturates.
  constexpr double hi_excl = static_cast<double>(std::numeric_limits<Int>::max()) + 1.0;
  if (x <= lo) return std::numeric_limits<Int>::min();
  if (x >= hi_excl) return std::numeric_limits<Int>::max();
  return static_cast<Int>(x);
}

// value * 10 + digit, or nullopt on overflow.
template <std::integral Int>
constexpr std::optional<Int> accumulate_digit(Int value, unsigned digit) noexcept {
  Int out;
  if (__builtin_mul_overflow(value, Int{10}, &out)) return std::nullopt;
  if (__builtin_add_overflow(out, static_cast<Int>(digit), &out)) return std::nullopt;
  return out;
}

template <std::integral Int>
constexpr std::optional<Int> checked_add(Int a, Int b) noexcept {
  Int out;
  if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
  return out;
}

template <std::integral Int>
constexpr std::optional<Int> checked_mul(Int a, Int b) noexcept {
  Int out;
  if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
  return out;
}

template <std::integral Int>
constexpr Int saturating_add(Int a, Int b) noexcept {
  Int out;
  if (__builtin_add_overflow(a, b, &out))
    return b > 0 ? std::numeric_limits<Int>::max() : std::numeric_limits<Int>::min();
  return out;
}

template <std::unsigned_integral Int>
constexpr Int saturating_mul(Int a, Int b) noexcept {
  Int out;
  if (__builtin_mul_overflow(a, b, &out)) return std::numeric_limits<Int>::max();
  return out;
}

}  // namespace base
