#pragma once
// Shared readers and result helpers of the financial family.
#include <array>
#include <cmath>
#include <cstddef>
#include <expected>
#include <span>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/args.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions::financial {

using Args = std::span<const FunctionArg>;
using Result = std::expected<double, ErrorKind>;

inline std::unexpected<ErrorKind> fail(ErrorKind kind) { return std::unexpected(kind); }

inline void store(core::Value& out, Result r) {
  if (r)
    store_result(out, core::Value::number(*r));
  else
    store_result(out, ErrorMarker{r.error()});
}

// Reads the arguments at the given positions in order; the first error ends the reading.
template <std::size_t N>
std::expected<std::array<double, N>, ErrorKind> read_numbers(Args args, std::size_t count) {
  std::array<double, N> v{};
  for (std::size_t i = 0; i < N; ++i) {
    auto n = arg_number(args, count, i);
    if (!n) return std::unexpected(n.error());
    v[i] = *n;
  }
  return v;
}

// 0 when absent; else any non-zero number 1.
std::expected<double, ErrorKind> arg_payment_type(Args args, std::size_t count, std::size_t i);

double annuity_payment(double rate, double nper, double pv, double fv, double type);
double interest_part(double rate, double per, double nper, double pv, double fv, double type);

}  // namespace tabulorix::functions::financial
