// ABS … RADIANS: functions of one or two numbers with their domain checks. Results that are not
// finite become #NUM! when stored.
#include <cmath>

#include "tabulorix/functions/math/math_functions.h"
#include "tabulorix/functions/math/math_support.h"

namespace tabulorix::functions {

using core::Value;

namespace {

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
// Beyond 2^27 radians the circular functions lose every significant digit of the angle.
constexpr double kTrigLimit = 134217728.0;

using Unary = std::expected<double, ErrorKind> (*)(double);

void unary(Value& out, Args args, std::size_t count, Unary f) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_result(out, ErrorMarker{x.error()});
  store_number(out, f(*x));
}

enum class AtZero { Defined, Divides };

// The circular (and reciprocal hyperbolic) functions share the angle limit.
std::expected<double, ErrorKind> trig_checked(double x, AtZero at_zero, double (*f)(double)) {
  if (std::fabs(x) >= kTrigLimit) return fail(ErrorKind::Num);
  if (at_zero == AtZero::Divides && x == 0) return fail(ErrorKind::Div0);
  return f(x);
}

}  // namespace

void fn_abs(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count,
        [](double x) -> std::expected<double, ErrorKind> { return std::fabs(x); });
}

void fn_sign(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
  });
}

void fn_sqrt(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    if (x < 0) return fail(ErrorKind::Num);
    return std::sqrt(x);
  });
}

void fn_sqrtpi(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    if (x < 0) return fail(ErrorKind::Num);
    return std::sqrt(x * kPi);
  });
}

void fn_power(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto b = arg_number(args, count, 0);
  if (!b) return store_result(out, ErrorMarker{b.error()});
  auto p = arg_number(args, count, 1);
  if (!p) return store_result(out, ErrorMarker{p.error()});
  if (*b == 0) {
    if (*p == 0) return store_result(out, ErrorMarker{ErrorKind::Num});
    if (*p < 0) return store_result(out, ErrorMarker{ErrorKind::Div0});
    return store_result(out, Value::number(0));
  }
  if (*b < 0 && *p != std::trunc(*p)) return store_result(out, ErrorMarker{ErrorKind::Num});
  store_result(out, Value::number(std::pow(*b, *p)));
}

void fn_exp(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> { return std::exp(x); });
}

void fn_ln(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    if (x <= 0) return fail(ErrorKind::Num);
    return std::log(x);
  });
}

void fn_log(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_result(out, ErrorMarker{x.error()});
  auto base = arg_number_or(args, count, 1, 10);
  if (!base) return store_result(out, ErrorMarker{base.error()});
  if (*x <= 0 || *base <= 0) return store_result(out, ErrorMarker{ErrorKind::Num});
  if (*base == 1) return store_result(out, ErrorMarker{ErrorKind::Div0});
  double r;
  if (*base == 10)
    r = std::log10(*x);
  else if (*base == 2)
    r = std::log2(*x);
  else
    r = std::log(*x) / std::log(*base);
  store_result(out, Value::number(r));
}

void fn_log10(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    if (x <= 0) return fail(ErrorKind::Num);
    return std::log10(x);
  });
}

void fn_pi(Value& out, Args, std::size_t, FunctionCallContext&) {
  store_result(out, Value::number(kPi));
}

void fn_sin(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    return trig_checked(x, AtZero::Defined, [](double v) { return std::sin(v); });
  });
}

void fn_cos(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    return trig_checked(x, AtZero::Defined, [](double v) { return std::cos(v); });
  });
}

void fn_tan(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    return trig_checked(x, AtZero::Defined, [](double v) { return std::tan(v); });
  });
}

void fn_asin(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    if (std::fabs(x) > 1) return fail(ErrorKind::Num);
    return std::asin(x);
  });
}

void fn_acos(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    if (std::fabs(x) > 1) return fail(ErrorKind::Num);
    return std::acos(x);
  });
}

void fn_atan(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count,
        [](double x) -> std::expected<double, ErrorKind> { return std::atan(x); });
}

void fn_atan2(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_result(out, ErrorMarker{x.error()});
  auto y = arg_number(args, count, 1);
  if (!y) return store_result(out, ErrorMarker{y.error()});
  if (*x == 0 && *y == 0) return store_result(out, ErrorMarker{ErrorKind::Div0});
  store_result(out, Value::number(std::atan2(*y, *x)));
}

void fn_sinh(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count,
        [](double x) -> std::expected<double, ErrorKind> { return std::sinh(x); });
}

void fn_cosh(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count,
        [](double x) -> std::expected<double, ErrorKind> { return std::cosh(x); });
}

void fn_tanh(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count,
        [](double x) -> std::expected<double, ErrorKind> { return std::tanh(x); });
}

void fn_asinh(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count,
        [](double x) -> std::expected<double, ErrorKind> { return std::asinh(x); });
}

void fn_acosh(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    if (x < 1) return fail(ErrorKind::Num);
    return std::acosh(x);
  });
}

void fn_atanh(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    if (std::fabs(x) >= 1) return fail(ErrorKind::Num);
    return 0.5 * std::log1p(2 * x / (1 - x));
  });
}

void fn_cot(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    return trig_checked(x, AtZero::Divides, [](double v) { return 1 / std::tan(v); });
  });
}

void fn_csc(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    return trig_checked(x, AtZero::Divides, [](double v) { return 1 / std::sin(v); });
  });
}

void fn_coth(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    return trig_checked(x, AtZero::Divides, [](double v) { return 1 / std::tanh(v); });
  });
}

void fn_csch(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    return trig_checked(x, AtZero::Divides, [](double v) { return 1 / std::sinh(v); });
  });
}

void fn_sec(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    return trig_checked(x, AtZero::Defined, [](double v) { return 1 / std::cos(v); });
  });
}

void fn_sech(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    return trig_checked(x, AtZero::Defined, [](double v) { return 1 / std::cosh(v); });
  });
}

void fn_acot(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count,
        [](double x) -> std::expected<double, ErrorKind> { return kHalfPi - std::atan(x); });
}

void fn_acoth(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count, [](double x) -> std::expected<double, ErrorKind> {
    if (std::fabs(x) <= 1) return fail(ErrorKind::Num);
    return 0.5 * std::log((1 + x) / (x - 1));
  });
}

void fn_degrees(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count,
        [](double x) -> std::expected<double, ErrorKind> { return x * 180 / kPi; });
}

void fn_radians(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  unary(out, args, count,
        [](double x) -> std::expected<double, ErrorKind> { return x * kPi / 180; });
}

}  // namespace tabulorix::functions
