#pragma once
// Argument reading shared by the distribution functions: numbers in parameter order, the first
// failed read ending the call.
#include <cstddef>
#include <optional>

#include "tabulorix/functions/math/math_support.h"

namespace tabulorix::functions {

// Reads arguments first .. first + n - 1 with arg_number into out; the first error, if any.
inline std::optional<ErrorKind> read_numbers(Args args, std::size_t count, std::size_t first,
                                             std::size_t n, double* out) {
  for (std::size_t i = 0; i < n; ++i) {
    auto x = arg_number(args, count, first + i);
    if (!x) return x.error();
    out[i] = *x;
  }
  return std::nullopt;
}

// An optional argument present at position i (not beyond the count, not an omitted slot).
inline bool present(Args args, std::size_t count, std::size_t i) {
  return i < count && i < args.size() && !args[i].omitted();
}

inline void store_error(core::Value& out, ErrorKind kind) { store_result(out, ErrorMarker{kind}); }

}  // namespace tabulorix::functions
