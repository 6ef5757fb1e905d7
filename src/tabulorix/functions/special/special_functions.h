#pragma once
// Numeric kernels under the distributions, tests, combinatorics, error and Bessel functions:
// log-gamma and gamma, log-beta, the regularized incomplete gamma and beta functions, the standard
// normal distribution and its inverse, and the bracket-then-bisect root finder the distribution
// inverses drive. Pure functions of doubles: none reports an error; an argument outside a
// kernel's domain gives a quiet NaN (callers store any non-finite result as #NUM!). Every loop is
// bounded, nothing allocates.
#include <algorithm>
#include <cmath>
#include <limits>

namespace tabulorix::functions {

// ln |Gamma(x)|; NaN for non-finite x and for x a non-positive integer. Exactly 0 at 1 and 2.
double ln_gamma(double x) noexcept;
// Gamma(x): exact products for integers up to 171 (170!), +infinity above 171.7.
double gamma_function(double x) noexcept;
// ln B(a, b) = (ln_gamma(b) + ln_gamma(a)) - ln_gamma(a + b), unchecked.
double ln_beta(double a, double b) noexcept;

// P(a, x), the regularized lower incomplete gamma function (a > 0 finite, x >= 0).
double gamma_p(double a, double x) noexcept;
// Q(a, x) = 1 - P(a, x).
double gamma_q(double a, double x) noexcept;
// Q(a, x) with the front factor x^a e^-x / Gamma(a) supplied by the caller.
double gamma_q_with_prefactor(double a, double x, double factor) noexcept;

// The modified-Lentz continued fraction of I_x(a, b) (at most 9,999 steps).
double beta_fraction(double a, double b, double x) noexcept;
// I_x(a, b), the regularized incomplete beta function (a, b > 0, 0 <= x <= 1).
double incomplete_beta(double x, double a, double b) noexcept;
// I_x(a, b) with the front factor x^a (1-x)^b / B(a, b) supplied by the caller.
double incomplete_beta_with_prefactor(double x, double a, double b, double factor) noexcept;

// Phi(x), the standard normal cumulative distribution; exactly 0.5 at 0.
double norm_s_cdf(double x) noexcept;
// The z with Phi(z) = p for 0 < p < 1 (Acklam's estimate and two Halley steps); exactly 0 at 0.5.
double norm_s_inv(double p) noexcept;

inline constexpr int kFindRootBracketSteps = 200;
inline constexpr int kFindRootBisectionSteps = 300;

// An x with f(x) = target. [lo, hi] is the starting interval; while f - target has one sign at
// both ends the upper end doubles (at most 200 times), never beyond `limit`; then at most 300
// bisections. NaN when no sign change is found. At most 503 evaluations of f.
template <class F>
double find_root(F&& f, double target, double lo, double hi, double limit) {
  const double flo = f(lo) - target;
  double fhi = f(hi) - target;
  double a = lo;
  double b = hi;
  double fb = fhi;
  if (limit > hi && flo * fhi > 0) {
    for (int i = 0; i < kFindRootBracketSteps; ++i) {
      const double next = std::isnan(limit) ? 2 * b : std::min(2 * b, limit);
      const double fnext = f(next) - target;
      a = b;
      b = next;
      fb = fnext;
      if (!(next < limit) || flo * fnext <= 0) break;
    }
  }
  double fa = f(a) - target;
  if (fa == 0) return a;
  if (fb == 0) return b;
  if (std::isnan(fa) || std::isnan(fb)) return std::numeric_limits<double>::quiet_NaN();
  if (fa * fb > 0) return std::numeric_limits<double>::quiet_NaN();
  for (int i = 0; i < kFindRootBisectionSteps; ++i) {
    const double mid = (b + a) * 0.5;
    if (mid <= a || mid >= b) return mid;
    const double fm = f(mid) - target;
    if (fm == 0) return mid;
    if ((fm < 0 && fa < 0) || (fm >= 0 && fa >= 0)) {
      a = mid;
      fa = fm;
    } else {
      b = mid;
    }
    if (std::fabs(b - a) <= std::max(std::fabs(mid), 1e-300) * 1e-15) return (b + a) * 0.5;
  }
  return (b + a) * 0.5;
}

}  // namespace tabulorix::functions
