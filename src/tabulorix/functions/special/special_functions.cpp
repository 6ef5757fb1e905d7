#include "tabulorix/functions/special/special_functions.h"

#include <cmath>
#include <limits>

namespace tabulorix::functions {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;
constexpr double kLnSqrtTwoPi = 0.9189385332046727;
constexpr double kSqrtTwo = 1.4142135623730951;
constexpr double kSqrtPi = 1.7724538509055159;
constexpr double kSqrtTwoPi = 2.5066282746310002;
// Floor of the continued fractions' denominators, and its reciprocal as rounded in doubles.
constexpr double kFpMin = 1e-300;
constexpr double kFpMinInverse = 1.0 / kFpMin;
static_assert(kFpMinInverse == 9.999999999999999e299);

// Lanczos, g = 7, nine coefficients.
constexpr double kLanczos[9] = {
    0.9999999999998099,   676.5203681218851,     -1259.1392167224028,
    771.3234287776531,    -176.6150291621406,    12.507343278686905,
    -0.13857109526572012, 9.984369578019572e-06, 1.5056327351493116e-07,
};

constexpr int kGammaSeriesTerms = 10'000;
constexpr int kGammaFractionSteps = 9'999;
constexpr int kBetaFractionSteps = 9'999;
constexpr int kErfSeriesTerms = 59;

bool is_integer(double x) noexcept { return x == std::trunc(x); }

// 2 * 3 * ... * (n - 1), multiplied upwards; 1 for n <= 2.
double product_below(double n) noexcept {
  double p = 1;
  for (double k = 2; k < n; k += 1) p *= k;
  return p;
}

// What the incomplete gamma functions share: which branch applies and its raw sum or fraction.
struct GammaParts {
  bool series = false;
  double value = 0;  // the series sum, or the continued fraction h
};

GammaParts gamma_parts(double a, double x) noexcept {
  if (x < a + 1) {
    double ap = a;
    double term = 1 / a;
    double sum = term;
    for (int n = 0; n < kGammaSeriesTerms; ++n) {
      ap = ap + 1;
      term = (x / ap) * term;
      sum = sum + term;
      if (std::fabs(sum) * 1e-17 > std::fabs(term)) break;
    }
    return {true, sum};
  }
  double b = x + 1 - a;
  double c = kFpMinInverse;
  double d = 1 / b;
  double h = d;
  for (int i = 1; i <= kGammaFractionSteps; ++i) {
    const double an = -static_cast<double>(i) * (i - a);
    b = b + 2;
    d = an * d + b;
    d = std::fabs(d) < kFpMin ? kFpMinInverse : 1 / d;
    c = an / c + b;
    if (std::fabs(c) < kFpMin) c = kFpMin;
    const double delta = d * c;
    h = h * delta;
    if (std::fabs(delta - 1) < 1e-17) break;
  }
  return {false, h};
}

bool gamma_args_invalid(double a, double x) noexcept {
  return !(std::isfinite(a) && a > 0) || std::isnan(x) || x < 0;
}

double gamma_front_factor(double a, double x) noexcept {
  return std::exp(std::log(x) * a - x - ln_gamma(a));
}

double gamma_q_from_factor(double a, double x, double factor) noexcept {
  GammaParts parts = gamma_parts(a, x);
  return parts.series ? 1 - factor * parts.value : factor * parts.value;
}

// The continued fraction's split of I_x(a, b) once the front factor is known.
double incomplete_beta_split(double x, double a, double b, double factor) noexcept {
  if (x < (a + 1) / (a + b + 2)) return factor * beta_fraction(a, b, x) / a;
  return 1 - factor * beta_fraction(b, a, 1 - x) / b;
}

// True, with `out` NaN, 0 or 1, where I_x(a, b) needs no fraction.
bool incomplete_beta_edge(double x, double a, double b, double& out) noexcept {
  if (std::isnan(x) || std::isnan(a) || std::isnan(b) || a <= 0 || b <= 0 || x < 0 || x > 1) {
    out = kNaN;
    return true;
  }
  if (x == 0) {
    out = 0;
    return true;
  }
  if (x == 1) {
    out = 1;
    return true;
  }
  return false;
}

// Continued-fraction denominators kept away from zero, as modified Lentz does.
double lentz_d(double d) noexcept { return std::fabs(d) < kFpMin ? kFpMinInverse : 1 / d; }
double lentz_c(double c) noexcept { return std::fabs(c) < kFpMin ? kFpMin : c; }

}  // namespace

double ln_gamma(double x) noexcept {
  if (!std::isfinite(x)) return kNaN;
  if (x <= 0 && is_integer(x)) return kNaN;
  if (x < 0.5) return std::log(kPi / std::fabs(std::sin(kPi * x))) - ln_gamma(1 - x);
  if (x < 15 && is_integer(x)) {
    if (x <= 2) return 0;
    return std::log(product_below(x));
  }
  const double z = x - 1;
  const double t = z + 7.5;
  double s = kLanczos[0];
  for (int k = 1; k <= 8; ++k) s += kLanczos[k] / (z + k);
  return std::log(s) + ((z + 0.5) * std::log(t) + kLnSqrtTwoPi - t);
}

double gamma_function(double x) noexcept {
  if (!std::isfinite(x) || (x <= 0 && is_integer(x))) return kNaN;
  if (is_integer(x) && x <= 171) return product_below(x);
  if (x < 0.5) return kPi / (gamma_function(1 - x) * std::sin(kPi * x));
  if (x > 171.7) return std::numeric_limits<double>::infinity();
  return std::exp(ln_gamma(x));
}

double ln_beta(double a, double b) noexcept {
  return (ln_gamma(b) + ln_gamma(a)) - ln_gamma(a + b);
}

double gamma_p(double a, double x) noexcept {
  if (gamma_args_invalid(a, x)) return kNaN;
  if (x == 0) return 0;
  if (std::isinf(x)) return 1;
  const double factor = gamma_front_factor(a, x);
  GammaParts parts = gamma_parts(a, x);
  return parts.series ? factor * parts.value : 1 - factor * parts.value;
}

double gamma_q(double a, double x) noexcept {
  if (gamma_args_invalid(a, x)) return kNaN;
  if (x == 0) return 1;
  if (std::isinf(x)) return 0;
  return gamma_q_from_factor(a, x, gamma_front_factor(a, x));
}

double gamma_q_with_prefactor(double a, double x, double factor) noexcept {
  if (gamma_args_invalid(a, x)) return kNaN;
  if (x == 0) return 1;
  if (std::isinf(x)) return 0;
  return gamma_q_from_factor(a, x, factor);
}

double beta_fraction(double a, double b, double x) noexcept {
  double c = 1;
  double d = lentz_d(1 - (a + b) * x / (a + 1));
  double h = d;
  for (int m = 1; m <= kBetaFractionSteps; ++m) {
    const double m2 = 2.0 * m;
    double aa = (b - m) * m * x / ((a - 1 + m2) * (a + m2));
    d = lentz_d(1 + aa * d);
    c = lentz_c(1 + aa / c);
    h = h * (c * d);
    aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + 1 + m2));
    d = lentz_d(1 + aa * d);
    c = lentz_c(1 + aa / c);
    const double delta = d * c;
    h = h * delta;
    if (std::fabs(delta - 1) < 1e-16) break;
  }
  return h;
}

double incomplete_beta(double x, double a, double b) noexcept {
  if (0 < x && x < 1 && a > 0 && b > 0) {
    const double ln_b = (ln_gamma(b) + ln_gamma(a)) - ln_gamma(a + b);
    const double bt = std::exp(std::log(1 - x) * b + (std::log(x) * a - ln_b));
    return incomplete_beta_split(x, a, b, bt);
  }
  double edge = kNaN;
  incomplete_beta_edge(x, a, b, edge);
  return edge;
}

double incomplete_beta_with_prefactor(double x, double a, double b, double factor) noexcept {
  double edge = kNaN;
  if (incomplete_beta_edge(x, a, b, edge)) return edge;
  return incomplete_beta_split(x, a, b, factor);
}

double norm_s_cdf(double x) noexcept {
  const double z = x / -kSqrtTwo;
  if (std::isnan(z)) return kNaN;
  if (std::fabs(z) < 0.5) {
    if (z == 0) return 0.5;
    double term = z;
    double sum = z;
    for (int n = 1; n <= kErfSeriesTerms; ++n) {
      term = (-(z * z) / n) * term;
      const double add = term / (2 * n + 1);
      sum = sum + add;
      if (std::fabs(sum) * 1e-18 > std::fabs(add)) break;
    }
    const double erf = 2 * sum / kSqrtPi;
    return (1 - erf) * 0.5;
  }
  if (z > 0) return gamma_q(0.5, z * z) * 0.5;
  return (gamma_p(0.5, z * z) + 1) * 0.5;
}

double norm_s_inv(double p) noexcept {
  if (!(0 < p && p < 1)) return kNaN;
  // Acklam's rational approximation.
  constexpr double a1 = -39.69683028665376, a2 = 220.9460984245205, a3 = -275.9285104469687,
                   a4 = 138.357751867269, a5 = -30.66479806614716, a6 = 2.506628277459239;
  constexpr double b1 = -54.47609879822406, b2 = 161.5858368580409, b3 = -155.6989798598866,
                   b4 = 66.80131188771972, b5 = -13.28068155288572;
  constexpr double c1 = -0.007784894002430293, c2 = -0.3223964580411365, c3 = -2.400758277161838,
                   c4 = -2.549732539343734, c5 = 4.374664141464968, c6 = 2.938163982698783;
  constexpr double d1 = 0.007784695709041462, d2 = 0.3224671290700398, d3 = 2.445134137142996,
                   d4 = 3.754408661907416;
  constexpr double kLow = 0.02425;
  constexpr double kHigh = 0.97575;
  auto tail = [&](double q) {
    return (((((c1 * q + c2) * q + c3) * q + c4) * q + c5) * q + c6) /
           ((((d1 * q + d2) * q + d3) * q + d4) * q + 1);
  };
  double x;
  if (p < kLow) {
    x = tail(std::sqrt(-2 * std::log(p)));
  } else if (p <= kHigh) {
    const double q = p - 0.5;
    const double r = q * q;
    x = (((((a1 * r + a2) * r + a3) * r + a4) * r + a5) * r + a6) * q /
        (((((b1 * r + b2) * r + b3) * r + b4) * r + b5) * r + 1);
  } else {
    x = -tail(std::sqrt(-2 * std::log(1 - p)));
  }
  for (int step = 0; step < 2; ++step) {
    const double e = norm_s_cdf(x) - p;
    const double u = std::exp(x * x * 0.5) * (e * kSqrtTwoPi);
    const double next = x - u / (x * u * 0.5 + 1);
    if (!std::isfinite(next)) return x;
    x = next;
  }
  return x;
}

}  // namespace tabulorix::functions
