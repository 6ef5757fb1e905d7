// The error function and its complement; Bessel functions of integer order.
#include <cmath>
#include <numbers>
#include <vector>

#include "tabulorix/functions/args.h"
#include "tabulorix/functions/engineering/engineering_functions.h"
#include "tabulorix/functions/special/special_functions.h"

namespace tabulorix::functions::engineering {

namespace {

using core::Value;
using Args = std::span<const FunctionArg>;

constexpr double kPi = std::numbers::pi;
constexpr double kSqrtPi = 1.7724538509055159;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kFourOverPi = 1.2732395447351628;
constexpr double kEuler = 0.5772156649015329;
constexpr int kMaxOrder = 100'000;
constexpr double kMaxQuadraturePoints = 4'000'000;
// Below this BESSELY takes Y_0 and Y_1 from the leading terms of their series.
constexpr double kTinyBesselY = 1e-20;

std::unexpected<ErrorKind> fail(ErrorKind kind) { return std::unexpected(kind); }

void store(Value& out, std::expected<double, ErrorKind> r) {
  if (r)
    store_result(out, Value::number(*r));
  else
    store_result(out, ErrorMarker{r.error()});
}

// The power series for |x| < 0.5.
double erf_series(double x) {
  double s = x, t = x;
  for (int i = 1; i <= 59; ++i) {
    t = (-x * x / i) * t;
    const double term = t / (2 * i + 1);
    s = s + term;
    if (std::fabs(s) * 1e-18 > std::fabs(term)) break;
  }
  return (s + s) / kSqrtPi;
}

double erf(double x) {
  if (x == 0) return 0;
  if (std::fabs(x) < 0.5) return erf_series(x);
  const double p = gamma_p(0.5, x * x);
  return x < 0 ? -p : p;
}

double erfc(double x) {
  if (std::fabs(x) < 0.5) return 1 - erf_series(x);
  if (x >= 0.5) return gamma_q(0.5, x * x);
  return 1 + gamma_p(0.5, x * x);
}

struct BesselArgs {
  double x;
  int order;
};

std::expected<BesselArgs, ErrorKind> bessel_args(Args args, std::size_t count) {
  auto x = arg_number(args, count, 0);
  if (!x) return fail(x.error());
  auto n = arg_number(args, count, 1);
  if (!n) return fail(n.error());
  const double order = std::trunc(*n);
  if (!(order >= 0 && order <= kMaxOrder)) return fail(ErrorKind::Num);
  return BesselArgs{*x, static_cast<int>(order)};
}

// The large-argument expansion's P and Q for μ = 4N².
struct PQ {
  double p = 0;
  double q = 0;
};

PQ asymptotic_pq(double mu, double ax) {
  PQ r;
  double a = 1;
  double previous = INFINITY;
  for (int k = 0; k < 200; ++k) {
    if (k > 0) a = a * (mu - (2.0 * k - 1) * (2.0 * k - 1)) / (8.0 * k * ax);
    if (std::fabs(a) > previous) break;
    switch (k % 4) {
      case 0:
        r.p += a;
        break;
      case 1:
        r.q += a;
        break;
      case 2:
        r.p -= a;
        break;
      case 3:
        r.q -= a;
        break;
    }
    previous = std::fabs(a);
    if (std::fabs(a) < 1e-17) break;
  }
  return r;
}

// J_n(x) for 0 < x < n, where it decays fast: the quadrature below has an absolute error near
// 1e-16, which is noise against such values. The power series while x^2 <= n + 1 (its terms then
// shrink from the first, so nothing cancels); above that Miller's backward recurrence,
// normalized by J_0 + 2(J_2 + J_4 + ...) = 1, which is stable where J falls with the order.
double bessel_j_decaying(double x, int n) {
  if (x * x <= n + 1.0) {
    // (x/2)^n / n! as a running product, so it underflows only when the result does.
    double lead = 1;
    for (int k = 1; k <= n; ++k) lead *= (x / 2) / k;
    const double q = -(x * x) / 4;
    double sum = 1, term = 1;
    for (int k = 1; k < 1000; ++k) {
      term *= q / (double(k) * (double(k) + n));
      sum += term;
      if (std::fabs(term) < 1e-17 * std::fabs(sum)) break;
    }
    return lead * sum;
  }
  // Past this start the neglected part is below the double precision for every x < n.
  long start = n + static_cast<long>(std::sqrt(40.0 * n)) + 30;
  if (start % 2 != 0) ++start;
  double next = 0, cur = 1e-30, sigma = 0, at_n = 0;
  for (long k = start; k >= 1; --k) {
    const double prev = (2.0 * double(k) / x) * cur - next;
    next = cur;
    cur = prev;
    if (k - 1 == n) at_n = cur;
    if ((k - 1) % 2 == 0 && k > 1) sigma += 2 * cur;
    if (std::fabs(cur) > 1e250) {
      // x > 1 here, so one step grows the values by less than 2 * start: no overflow between
      // two rescalings.
      cur *= 1e-250;
      next *= 1e-250;
      sigma *= 1e-250;
      at_n *= 1e-250;
    }
  }
  return at_n / (sigma + cur);
}

std::expected<double, ErrorKind> bessel_j(double x, int n) {
  if (x == 0) return n == 0 ? 1.0 : 0.0;
  if (std::fabs(x) < n) {
    const double j = bessel_j_decaying(std::fabs(x), n);
    return x < 0 && n % 2 == 1 ? -j : j;
  }
  const double m = std::ceil(2 * (std::fabs(x) + n) + 64);
  if (m <= kMaxQuadraturePoints) {
    const auto points = static_cast<long>(m);
    const double step = 2 * kPi / m;
    double sum = 0;
    for (long k = 0; k < points; ++k) {
      const double theta = double(k) * step;
      sum += std::cos(n * theta - x * std::sin(theta));
    }
    return sum / m;
  }
  const double ax = std::fabs(x);
  const PQ pq = asymptotic_pq(4.0 * n * n, ax);
  const double chi = ax - (n / 2.0 + 0.25) * kPi;
  const double scale = std::sqrt(2 / (kPi * ax));
  double j = scale * (pq.p * std::cos(chi) - pq.q * std::sin(chi));
  const double companion = scale * (pq.p * std::sin(chi) + pq.q * std::cos(chi));
  if (!std::isfinite(companion)) return fail(ErrorKind::Num);
  if (x < 0 && n % 2 == 1) j = -j;
  return j;
}

std::expected<double, ErrorKind> bessel_y(double x, int n) {
  if (!(x > 0)) return fail(ErrorKind::Num);
  double y0, y1;
  if (x < kTinyBesselY) {
    // The backward recurrence overflows at such x, where the leading terms of the series are
    // exact to double precision (the next ones are x^2 ln x smaller).
    y0 = kTwoOverPi * (std::log(x) - std::numbers::ln2 + kEuler);
    y1 = -kTwoOverPi / x;
  } else if (x > 25) {
    const double scale = std::sqrt(2 / (kPi * x));
    const PQ p0 = asymptotic_pq(0, x), p1 = asymptotic_pq(4, x);
    const double chi0 = x - 0.7853981633974483, chi1 = x - 2.356194490192345;
    y0 = scale * (p0.p * std::sin(chi0) + p0.q * std::cos(chi0));
    y1 = scale * (p1.p * std::sin(chi1) + p1.q * std::cos(chi1));
    const double j0 = scale * (p0.p * std::cos(chi0) - p0.q * std::sin(chi0));
    const double j1 = scale * (p1.p * std::cos(chi1) - p1.q * std::sin(chi1));
    if (!std::isfinite(j0) || !std::isfinite(j1)) return fail(ErrorKind::Num);
  } else {
    long b = static_cast<long>(std::ceil(x)) +
             static_cast<long>(std::floor(std::sqrt(40 * std::max(x, 1.0))));
    if ((b + 30) % 2 != 0) ++b;
    const long s = b + 30;
    std::vector<double> j(static_cast<std::size_t>(s + 2), 0.0);
    j[std::size_t(s)] = 1e-30;
    for (long k = s; k >= 1; --k) {
      double v = (2.0 * k / x) * j[std::size_t(k)] - j[std::size_t(k + 1)];
      if (std::fabs(v) > 1e250) {
        for (double& e : j) e *= 1e-250;
        v *= 1e-250;
      }
      j[std::size_t(k - 1)] = v;
    }
    double sigma = j[0];
    for (long k = 2; k <= s; k += 2) sigma += 2 * j[std::size_t(k)];
    if (sigma != 0)
      for (double& e : j) e /= sigma;
    const double l = std::log(x / 2) + kEuler;
    double sum0 = 0, sum1 = 0;
    for (long k = 1; k <= s / 2; ++k) {
      const double sign = k % 2 == 0 ? 1 : -1;
      sum0 += sign * j[std::size_t(2 * k)] / double(k);
      sum1 += sign * (j[std::size_t(2 * k - 1)] - j[std::size_t(2 * k + 1)]) / double(k);
    }
    y0 = kTwoOverPi * l * j[0] - kFourOverPi * sum0;
    y1 = -kTwoOverPi * (j[0] / x - l * j[1]) + kTwoOverPi * sum1;
  }
  if (!std::isfinite(y0) || !std::isfinite(y1)) return fail(ErrorKind::Num);
  if (n == 0) return y0;
  double prev = y0, cur = y1;
  for (int k = 1; k < n; ++k) {
    const double next = (2.0 * k / x) * cur - prev;
    if (!std::isfinite(next)) return fail(ErrorKind::Num);
    prev = cur;
    cur = next;
  }
  return cur;
}

std::expected<double, ErrorKind> bessel_i(double x, int n) {
  if (x == 0) return n == 0 ? 1.0 : 0.0;
  const double e = n * std::log(std::fabs(x) / 2) - ln_gamma(n + 1.0);
  double s = 1, m = 1;
  for (long k = 1; k <= 1'000'000; ++k) {
    m = m * ((x * x * 0.25) / ((double(k) + n) * double(k)));
    s = s + m;
    if (!std::isfinite(s)) return fail(ErrorKind::Num);
    if (m < s * 1e-17) break;
  }
  double r = std::exp(std::log(s) + e);
  if (!std::isfinite(r)) return fail(ErrorKind::Num);
  if (x < 0 && n % 2 == 1) r = -r;
  return r;
}

// K_ν(x) for ν 0 or 1 by the trapezoidal rule on its integral, step 0.02.
double bessel_k_integral(double x, double nu) {
  constexpr double kStep = 0.02;
  double sum = std::exp(-x) / 2;
  for (long i = 1;; ++i) {
    const double t = double(i) * kStep;
    const double a = std::fabs(nu * t);
    const double xc = x * std::cosh(t);
    const double term = std::exp(std::log(1 + std::exp(-2 * a)) + a - std::numbers::ln2 - xc);
    sum += term;
    if (t + kStep >= 800 || (term < 1e-18 * sum && xc > 50)) break;
  }
  return sum * kStep;
}

std::expected<double, ErrorKind> bessel_k(double x, int n) {
  if (!(x > 0)) return fail(ErrorKind::Num);
  const double k0 = bessel_k_integral(x, 0);
  if (n == 0) return k0;
  const double k1 = bessel_k_integral(x, 1);
  double prev = k0, cur = k1;
  for (int k = 1; k < n; ++k) {
    const double next = (2.0 * k / x) * cur + prev;
    if (!std::isfinite(next)) return fail(ErrorKind::Num);
    prev = cur;
    cur = next;
  }
  return cur;
}

template <typename F>
void bessel(Value& out, Args args, std::size_t count, F f) {
  auto a = bessel_args(args, count);
  if (!a) return store(out, fail(a.error()));
  store(out, f(a->x, a->order));
}

}  // namespace

void fn_erf(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto lower = arg_number(args, count, 0);
  if (!lower) return store(out, fail(lower.error()));
  if (count >= 2 && args.size() >= 2 && !args[1].omitted()) {
    auto upper = arg_number(args, count, 1);
    if (!upper) return store(out, fail(upper.error()));
    return store(out, erf(*upper) - erf(*lower));
  }
  store(out, erf(*lower));
}
void fn_erf_precise(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  store(out, x ? std::expected<double, ErrorKind>(erf(*x)) : fail(x.error()));
}
void fn_erfc(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  store(out, x ? std::expected<double, ErrorKind>(erfc(*x)) : fail(x.error()));
}
void fn_besselj(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  bessel(o, a, n, bessel_j);
}
void fn_bessely(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  bessel(o, a, n, bessel_y);
}
void fn_besseli(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  bessel(o, a, n, bessel_i);
}
void fn_besselk(Value& o, Args a, std::size_t n, FunctionCallContext&) {
  bessel(o, a, n, bessel_k);
}

}  // namespace tabulorix::functions::engineering
