// FACT, FACTDOUBLE, COMBIN, COMBINA, PERMUT, PERMUTATIONA, MULTINOMIAL, GCD, LCM, RAND and
// RANDBETWEEN. Counts are doubles: exact products for moderate sizes, log-gamma beyond.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/saturating.h"
#include "tabulorix/functions/math/math_functions.h"
#include "tabulorix/functions/math/math_support.h"
#include "tabulorix/functions/special/special_functions.h"

namespace tabulorix::functions {

using core::Value;

namespace {

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

// Beyond this many factors the product loop would be slow; ln_gamma is accurate enough there.
constexpr double kExactBinomialFactors = 10'000'000;
// Products below this are integers up to rounding noise.
constexpr double kRoundBinomialBelow = 9e15;
constexpr double kTwo53 = 9007199254740992.0;
constexpr double kMaxDouble = std::numeric_limits<double>::max();

// The first two arguments, truncated toward zero.
std::expected<std::pair<double, double>, ErrorKind> read_pair(Args args, std::size_t count) {
  auto n = arg_number(args, count, 0);
  if (!n) return fail(n.error());
  auto k = arg_number(args, count, 1);
  if (!k) return fail(k.error());
  return std::pair{std::trunc(*n), std::trunc(*k)};
}

// The numbers of all arguments as whole numbers in 0 .. 2^53 - 1 (GCD, LCM).
std::expected<std::vector<std::uint64_t>, ErrorKind> nonnegative_integers(Args args,
                                                                          std::size_t count) {
  auto xs = arg_numbers(args, count);
  if (!xs) return fail(xs.error());
  std::vector<std::uint64_t> out;
  out.reserve(xs->size());
  for (double x : *xs) {
    if (!(x >= 0 && x < kTwo53)) return fail(ErrorKind::Num);
    out.push_back(base::saturating_cast<std::uint64_t>(x));
  }
  return out;
}

std::uint64_t gcd_u64(std::uint64_t a, std::uint64_t b) noexcept {
  while (b != 0) {
    const std::uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

}  // namespace

std::expected<double, ErrorKind> binomial_coefficient(double n, double k) {
  const double kk = std::min(k, n - k);
  const double m = n - kk;
  if (kk > kExactBinomialFactors) {
    const double r = std::exp(ln_gamma(n + 1) - ln_gamma(kk + 1) - ln_gamma(m + 1));
    if (!std::isfinite(r)) return fail(ErrorKind::Num);
    return r;
  }
  // Each step gives C(m + c, c), which never exceeds the result. Multiplying first keeps small
  // results exact; once the product itself would overflow, dividing first keeps the step finite
  // whenever the result is.
  double b = 1;
  for (double c = 1; c <= kk; c += 1) {
    const double f = m + c;
    b = b <= kMaxDouble / f ? b * f / c : b / c * f;
    if (!std::isfinite(b)) return fail(ErrorKind::Num);
  }
  if (b < kRoundBinomialBelow) b = std::round(b);
  return b;
}

void fn_fact(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_result(out, ErrorMarker{x.error()});
  const double n = std::trunc(*x);
  if (!(n >= 0 && n <= 170)) return store_result(out, ErrorMarker{ErrorKind::Num});
  double p = 1;
  for (double f = 2; f <= n; f += 1) p *= f;
  store_result(out, Value::number(p));
}

void fn_factdouble(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_result(out, ErrorMarker{x.error()});
  const double n = std::trunc(*x);
  if (!(n >= -1 && n <= 300)) return store_result(out, ErrorMarker{ErrorKind::Num});
  double p = 1;
  for (double f = n; f > 1; f -= 2) p *= f;
  store_result(out, Value::number(p));
}

void fn_combin(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_pair(args, count);
  if (!v) return store_result(out, ErrorMarker{v.error()});
  const auto [n, k] = *v;
  if (!(n >= k && n >= 0 && k >= 0) || !std::isfinite(n))
    return store_result(out, ErrorMarker{ErrorKind::Num});
  store_number(out, binomial_coefficient(n, k));
}

void fn_combina(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_pair(args, count);
  if (!v) return store_result(out, ErrorMarker{v.error()});
  const auto [n, k] = *v;
  if (!(n >= 0 && k >= 0) || (n == 0 && k > 0) || !std::isfinite(n) || !std::isfinite(k))
    return store_result(out, ErrorMarker{ErrorKind::Num});
  if (k == 0) return store_result(out, Value::number(1));
  store_number(out, binomial_coefficient(std::trunc(n + k - 1), k));
}

void fn_permut(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_pair(args, count);
  if (!v) return store_result(out, ErrorMarker{v.error()});
  const auto [n, k] = *v;
  if (!(n >= k && n >= 0 && k >= 0) || !std::isfinite(n))
    return store_result(out, ErrorMarker{ErrorKind::Num});
  // Every factor but the last is at least 2, so the product overflows within ~1,024 steps.
  double p = 1;
  for (double i = 0; i < k; i += 1) {
    p *= n - i;
    if (!std::isfinite(p)) return store_result(out, ErrorMarker{ErrorKind::Num});
  }
  store_result(out, Value::number(p));
}

void fn_permutationa(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_pair(args, count);
  if (!v) return store_result(out, ErrorMarker{v.error()});
  const auto [n, k] = *v;
  if (!(n >= 0 && k >= 0)) return store_result(out, ErrorMarker{ErrorKind::Num});
  store_result(out, Value::number(std::pow(n, k)));
}

void fn_multinomial(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = arg_numbers(args, count);
  if (!xs) return store_result(out, ErrorMarker{xs.error()});
  double sum = 0;
  double product = 1;
  for (double x : *xs) {
    const double d = std::trunc(x);
    if (d < 0) return store_result(out, ErrorMarker{ErrorKind::Num});
    sum += d;
    auto b = binomial_coefficient(sum, d);
    if (!b) return store_result(out, ErrorMarker{b.error()});
    product *= *b;
    if (!std::isfinite(product)) return store_result(out, ErrorMarker{ErrorKind::Num});
  }
  store_result(out, Value::number(product));
}

void fn_gcd(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto ints = nonnegative_integers(args, count);
  if (!ints) return store_result(out, ErrorMarker{ints.error()});
  std::uint64_t g = 0;
  for (std::uint64_t e : *ints) g = gcd_u64(g, e);
  store_result(out, Value::number(static_cast<double>(g)));
}

void fn_lcm(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto ints = nonnegative_integers(args, count);
  if (!ints) return store_result(out, ErrorMarker{ints.error()});
  double x = 1;
  for (std::uint64_t e : *ints) {
    if (e == 0) return store_result(out, Value::number(0));
    const std::uint64_t g = gcd_u64(base::saturating_cast<std::uint64_t>(x), e);
    x = static_cast<double>(e) * (x / static_cast<double>(g));
    if (x >= kTwo53) return store_result(out, ErrorMarker{ErrorKind::Num});
  }
  store_result(out, Value::number(x));
}

void fn_rand(Value& out, Args, std::size_t, FunctionCallContext& context) {
  store_result(out, Value::number(context.random()));
}

void fn_randbetween(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto bottom = arg_number(args, count, 0);
  if (!bottom) return store_result(out, ErrorMarker{bottom.error()});
  auto top = arg_number(args, count, 1);
  if (!top) return store_result(out, ErrorMarker{top.error()});
  const double lo = std::ceil(*bottom);
  const double hi = std::floor(*top);
  if (lo > hi) return store_result(out, ErrorMarker{ErrorKind::Num});
  const double r = std::clamp(context.random(), 0.0, 1.0);
  const double result = std::floor(r * (hi - lo + 1)) + lo;
  store_result(out, Value::number(std::min(result, hi)));
}

}  // namespace tabulorix::functions
