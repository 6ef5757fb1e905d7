// ROUND, ROUNDUP, ROUNDDOWN/TRUNC, MROUND, the CEILING and FLOOR variants, INT, MOD, QUOTIENT,
// EVEN and ODD. They compute in doubles but cut quotients and products to 15 significant digits,
// so that results follow the decimal values a user reads (ROUNDUP(0.1+0.2, 1) is 0.3).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/decimal.h"
#include "base/saturating.h"
#include "tabulorix/functions/math/math_functions.h"
#include "tabulorix/functions/math/math_support.h"

namespace tabulorix::functions {

using core::Value;

namespace {

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

constexpr std::int64_t kDigitsLimit = 400;
constexpr double kDirectedLimit = 1e17;
// Quotients from here on have no meaningful remainder left in a double.
constexpr double kModQuotientLimit = 1125900000000.0;

double r15(double x) { return round_significant(x, 15); }

// num_digits truncated toward zero and clamped; NaN counts as 0.
std::int64_t digits_of(double n) noexcept {
  return std::clamp(base::saturating_cast<std::int64_t>(n), -kDigitsLimit, kDigitsLimit);
}

// Reads the arguments [0, N) as numbers; the first error ends the call.
template <std::size_t N>
std::expected<std::array<double, N>, ErrorKind> read_numbers(Args args, std::size_t count) {
  std::array<double, N> v{};
  for (std::size_t i = 0; i < N; ++i) {
    auto x = arg_number(args, count, i);
    if (!x) return fail(x.error());
    v[i] = *x;
  }
  return v;
}

enum class Direction { Up, Down };

double round_directed(double x, std::int64_t n, Direction direction) {
  if (x == 0 || !std::isfinite(x)) return x;
  const double b = r15(std::fabs(x));
  double magnitude;
  auto to_integer = [&](double q) {
    return direction == Direction::Up ? std::ceil(q) : std::floor(q);
  };
  if (n < 0) {
    const double c = std::pow(10.0, static_cast<double>(-n));
    const double scaled = b / c;
    if (!(scaled < kDirectedLimit)) return x;
    const double q = to_integer(r15(scaled));
    magnitude = (q == 0 && direction == Direction::Down) ? 0.0 : c * q;
  } else {
    const double c = std::pow(10.0, static_cast<double>(n));
    const double scaled = b * c;
    if (!(scaled < kDirectedLimit)) return x;
    const double q = to_integer(r15(scaled));
    magnitude = r15(q / c);
  }
  return std::signbit(x) ? -magnitude : magnitude;
}

// The significance of the .MATH and .PRECISE forms: |significance|, 1 when omitted.
std::expected<double, ErrorKind> optional_significance(Args args, std::size_t count) {
  if (count < 2 || args[1].omitted()) return 1.0;
  auto s = arg_number(args, count, 1);
  if (!s) return fail(s.error());
  return std::fabs(*s);
}

enum class Toward { Ceil, Floor };

double to_multiple(double number, double significance, Toward toward) {
  const double q = r15(number / significance);
  return r15((toward == Toward::Ceil ? std::ceil(q) : std::floor(q)) * significance);
}

std::expected<double, ErrorKind> precise(Args args, std::size_t count, Toward toward) {
  auto number = arg_number(args, count, 0);
  if (!number) return fail(number.error());
  auto s = optional_significance(args, count);
  if (!s) return fail(s.error());
  if (*number == 0 || *s == 0) return 0.0;
  return to_multiple(*number, *s, toward);
}

std::expected<double, ErrorKind> math_mode(Args args, std::size_t count, Toward toward) {
  auto number = arg_number(args, count, 0);
  if (!number) return fail(number.error());
  auto s = optional_significance(args, count);
  if (!s) return fail(s.error());
  auto mode = arg_number_or(args, count, 2, 0);
  if (!mode) return fail(mode.error());
  if (*number == 0 || *s == 0) return 0.0;
  const double q = r15(*number / *s);
  // A non-zero mode turns negative numbers the other way (CEILING away from zero, FLOOR toward).
  const bool flip = *number < 0 && *mode != 0;
  const bool up = (toward == Toward::Ceil) != flip;
  return r15(*s * (up ? std::ceil(q) : std::floor(q)));
}

std::expected<double, ErrorKind> even_odd(Args args, std::size_t count, bool even) {
  auto x = arg_number(args, count, 0);
  if (!x) return fail(x.error());
  double a = std::ceil(r15(std::fabs(*x)));
  const bool is_odd = std::fmod(a, 2.0) != 0;
  if (even == is_odd) a += 1;
  return *x < 0 ? -a : a;
}

}  // namespace

double round_decimal_15(double x, std::int64_t n) {
  if (x == 0 || !std::isfinite(x)) return x;
  n = std::clamp(n, -kDigitsLimit, kDigitsLimit);
  const auto cut = round_decimal_digits(x, base::rounded_digits(x, 15), n);
  return cut ? *cut : r15(x);
}

void fn_round(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<2>(args, count);
  if (!v) return store_result(out, ErrorMarker{v.error()});
  store_result(out, Value::number(round_decimal_15((*v)[0], digits_of((*v)[1]))));
}

void fn_roundup(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<2>(args, count);
  if (!v) return store_result(out, ErrorMarker{v.error()});
  store_result(out, Value::number(round_directed((*v)[0], digits_of((*v)[1]), Direction::Up)));
}

void fn_rounddown(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_result(out, ErrorMarker{x.error()});
  auto n = arg_number_or(args, count, 1, 0);
  if (!n) return store_result(out, ErrorMarker{n.error()});
  store_result(out, Value::number(round_directed(*x, digits_of(*n), Direction::Down)));
}

void fn_mround(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<2>(args, count);
  if (!v) return store_result(out, ErrorMarker{v.error()});
  const auto [number, multiple] = *v;
  if (number == 0 || multiple == 0) return store_result(out, Value::number(0));
  if ((number > 0) != (multiple > 0)) return store_result(out, ErrorMarker{ErrorKind::Num});
  store_result(out, Value::number(r15(round_decimal_15(number / multiple, 0) * multiple)));
}

void fn_ceiling(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<2>(args, count);
  if (!v) return store_result(out, ErrorMarker{v.error()});
  const auto [number, significance] = *v;
  if (number == 0 || significance == 0) return store_result(out, Value::number(0));
  if (number > 0 && significance < 0) return store_result(out, ErrorMarker{ErrorKind::Num});
  store_result(out, Value::number(to_multiple(number, significance, Toward::Ceil)));
}

void fn_floor(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<2>(args, count);
  if (!v) return store_result(out, ErrorMarker{v.error()});
  const auto [number, significance] = *v;
  if (significance == 0) {
    if (number == 0) return store_result(out, Value::number(0));
    return store_result(out, ErrorMarker{ErrorKind::Div0});
  }
  if (number == 0) return store_result(out, Value::number(0));
  if (number > 0 && significance < 0) return store_result(out, ErrorMarker{ErrorKind::Num});
  store_result(out, Value::number(to_multiple(number, significance, Toward::Floor)));
}

void fn_ceiling_precise(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_number(out, precise(args, count, Toward::Ceil));
}

void fn_floor_precise(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_number(out, precise(args, count, Toward::Floor));
}

void fn_ceiling_math(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_number(out, math_mode(args, count, Toward::Ceil));
}

void fn_floor_math(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_number(out, math_mode(args, count, Toward::Floor));
}

void fn_int(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_result(out, ErrorMarker{x.error()});
  store_result(out, Value::number(std::floor(*x)));
}

void fn_mod(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<2>(args, count);
  if (!v) return store_result(out, ErrorMarker{v.error()});
  const auto [number, divisor] = *v;
  if (divisor == 0) return store_result(out, ErrorMarker{ErrorKind::Div0});
  if (!(std::fabs(number / divisor) < kModQuotientLimit))
    return store_result(out, ErrorMarker{ErrorKind::Num});
  double r = std::fmod(number, divisor);
  if (r != 0 && std::signbit(r) != std::signbit(divisor)) r += divisor;
  if (std::fabs(r) >= std::fabs(divisor)) return store_result(out, Value::number(0));
  store_result(out, Value::number(r15(r)));
}

void fn_quotient(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<2>(args, count);
  if (!v) return store_result(out, ErrorMarker{v.error()});
  const auto [numerator, denominator] = *v;
  if (denominator == 0) return store_result(out, ErrorMarker{ErrorKind::Div0});
  store_result(out, Value::number(std::trunc(r15(numerator / denominator))));
}

void fn_even(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_number(out, even_odd(args, count, true));
}

void fn_odd(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_number(out, even_odd(args, count, false));
}

}  // namespace tabulorix::functions
