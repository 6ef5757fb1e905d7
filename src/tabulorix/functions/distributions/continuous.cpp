// Normal, lognormal, exponential, Weibull, gamma and beta distributions, GAMMA and GAMMALN,
// FISHER, PHI and GAUSS. Arguments are read in parameter order, then checked.
#include <algorithm>
#include <cmath>

#include "tabulorix/functions/distributions/dist_support.h"
#include "tabulorix/functions/special/special_functions.h"
#include "tabulorix/functions/stat/stat_functions.h"

namespace tabulorix::functions {

using core::Value;

namespace {

constexpr double kSqrtTwoPi = 2.5066282746310002;
constexpr double kSqrtTwo = 1.4142135623730951;
constexpr double kSqrtPi = 1.7724538509055159;
constexpr int kErfSeriesTerms = 59;

double normal_density(double z) { return std::exp(-0.5 * z * z) / kSqrtTwoPi; }

// [A] and [B] of the beta functions at positions a_at and a_at + 1; whether at least one was given
// (the count reaches a_at + 1) decides whether A >= B is checked.
struct Bounds {
  double a = 0;
  double b = 1;
  bool given = false;
};

std::optional<ErrorKind> read_bounds(Args args, std::size_t count, std::size_t a_at, Bounds& out) {
  out.given = count > a_at;
  if (present(args, count, a_at)) {
    auto a = arg_number(args, count, a_at);
    if (!a) return a.error();
    out.a = *a;
  }
  if (present(args, count, a_at + 1)) {
    auto b = arg_number(args, count, a_at + 1);
    if (!b) return b.error();
    out.b = *b;
  }
  return std::nullopt;
}

void beta_cumulative_or_density(Value& out, double x, double alpha, double beta, bool cumulative,
                                const Bounds& bounds) {
  if (bounds.given && bounds.a >= bounds.b) return store_error(out, ErrorKind::Num);
  if (x > bounds.b || alpha <= 0 || beta <= 0 || x < bounds.a)
    return store_error(out, ErrorKind::Num);
  const double width = bounds.b - bounds.a;
  const double u = (x - bounds.a) / width;
  if (cumulative) return store_number(out, incomplete_beta(u, alpha, beta));
  if (u == 0) return alpha <= 1 ? store_error(out, ErrorKind::Num) : store_number(out, 0.0);
  if (u == 1) return beta <= 1 ? store_error(out, ErrorKind::Num) : store_number(out, 0.0);
  store_number(out, std::exp(std::log(1 - u) * (beta - 1) + std::log(u) * (alpha - 1) -
                             ln_beta(alpha, beta)) /
                        width);
}

}  // namespace

void fn_norm_dist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double v[3];
  if (auto e = read_numbers(args, count, 0, 3, v)) return store_error(out, *e);
  auto cumulative = arg_bool(args, count, 3);
  if (!cumulative) return store_error(out, cumulative.error());
  if (v[2] <= 0) return store_error(out, ErrorKind::Num);
  const double z = (v[0] - v[1]) / v[2];
  store_number(out, *cumulative ? norm_s_cdf(z) : std::exp(-0.5 * z * z) / kSqrtTwoPi / v[2]);
}

void fn_norm_inv(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double v[3];
  if (auto e = read_numbers(args, count, 0, 3, v)) return store_error(out, *e);
  if (!(v[0] > 0 && v[0] < 1) || v[2] <= 0) return store_error(out, ErrorKind::Num);
  store_number(out, v[1] + v[2] * norm_s_inv(v[0]));
}

void fn_norm_s_dist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto z = arg_number(args, count, 0);
  if (!z) return store_error(out, z.error());
  bool cumulative = true;
  if (count >= 2) {
    auto c = arg_bool(args, count, 1);
    if (!c) return store_error(out, c.error());
    cumulative = *c;
  }
  store_number(out, cumulative ? norm_s_cdf(*z) : normal_density(*z));
}

void fn_norm_s_inv(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto p = arg_number(args, count, 0);
  if (!p) return store_error(out, p.error());
  if (!(*p > 0 && *p < 1)) return store_error(out, ErrorKind::Num);
  store_number(out, norm_s_inv(*p));
}

void fn_lognorm_dist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double v[3];
  if (auto e = read_numbers(args, count, 0, 3, v)) return store_error(out, *e);
  bool cumulative = true;
  if (count >= 4) {
    auto c = arg_bool(args, count, 3);
    if (!c) return store_error(out, c.error());
    cumulative = *c;
  }
  if (v[0] <= 0 || v[2] <= 0) return store_error(out, ErrorKind::Num);
  const double z = (std::log(v[0]) - v[1]) / v[2];
  store_number(out,
               cumulative ? norm_s_cdf(z) : std::exp(-0.5 * z * z) / kSqrtTwoPi / (v[0] * v[2]));
}

void fn_lognorm_inv(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double v[3];
  if (auto e = read_numbers(args, count, 0, 3, v)) return store_error(out, *e);
  if (!(v[0] > 0 && v[0] < 1) || v[2] <= 0) return store_error(out, ErrorKind::Num);
  store_number(out, std::exp(norm_s_inv(v[0]) * v[2] + v[1]));
}

void fn_expon_dist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double v[2];
  if (auto e = read_numbers(args, count, 0, 2, v)) return store_error(out, *e);
  auto cumulative = arg_bool(args, count, 2);
  if (!cumulative) return store_error(out, cumulative.error());
  if (v[0] < 0 || v[1] <= 0) return store_error(out, ErrorKind::Num);
  const double b = v[0] * -v[1];
  store_number(out, *cumulative ? -std::expm1(b) : v[1] * std::exp(b));
}

void fn_weibull_dist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double v[3];
  if (auto e = read_numbers(args, count, 0, 3, v)) return store_error(out, *e);
  auto cumulative = arg_bool(args, count, 3);
  if (!cumulative) return store_error(out, cumulative.error());
  const double x = v[0], alpha = v[1], beta = v[2];
  if (x < 0 || alpha <= 0 || beta <= 0) return store_error(out, ErrorKind::Num);
  if (x == 0) {
    // The density at 0 is that of the limit x -> 0+: unbounded below shape 1, 1/beta at shape 1
    // (the exponential density), 0 above.
    if (*cumulative || alpha > 1) return store_number(out, 0.0);
    if (alpha < 1) return store_error(out, ErrorKind::Num);
    return store_number(out, 1 / beta);
  }
  const double f = std::pow(x / beta, alpha);
  store_number(
      out, *cumulative ? -std::expm1(-f)
                       : std::exp(-f) * (std::pow(x, alpha - 1) * (alpha / std::pow(beta, alpha))));
}

void fn_gamma(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_error(out, x.error());
  store_number(out, gamma_function(*x));
}

void fn_gammaln(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_error(out, x.error());
  if (*x <= 0) return store_error(out, ErrorKind::Num);
  store_number(out, ln_gamma(*x));
}

void fn_gamma_dist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double v[3];
  if (auto e = read_numbers(args, count, 0, 3, v)) return store_error(out, *e);
  auto cumulative = arg_bool(args, count, 3);
  if (!cumulative) return store_error(out, cumulative.error());
  const double x = v[0], alpha = v[1], beta = v[2];
  if (x < 0 || alpha <= 0 || beta <= 0) return store_error(out, ErrorKind::Num);
  if (*cumulative) return store_number(out, gamma_p(alpha, x / beta));
  if (x == 0) return alpha <= 1 ? store_error(out, ErrorKind::Num) : store_number(out, 0.0);
  store_number(out, std::exp(std::log(x) * (alpha - 1) - x / beta - std::log(beta) * alpha -
                             ln_gamma(alpha)));
}

void fn_gamma_inv(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double v[3];
  if (auto e = read_numbers(args, count, 0, 3, v)) return store_error(out, *e);
  const double p = v[0], alpha = v[1], beta = v[2];
  if (!(p >= 0 && p < 1) || alpha <= 0 || beta <= 0) return store_error(out, ErrorKind::Num);
  if (p == 0) return store_number(out, 0.0);
  const double x = find_root([&](double t) { return gamma_p(alpha, t / beta); }, p, 0,
                             std::max(alpha * beta, 0.001), 1e60);
  store_number(out, x);
}

void fn_beta_dist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double v[3];
  if (auto e = read_numbers(args, count, 0, 3, v)) return store_error(out, *e);
  auto cumulative = arg_bool(args, count, 3);
  if (!cumulative) return store_error(out, cumulative.error());
  Bounds bounds;
  if (auto e = read_bounds(args, count, 4, bounds)) return store_error(out, *e);
  beta_cumulative_or_density(out, v[0], v[1], v[2], *cumulative, bounds);
}

void fn_betadist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double v[3];
  if (auto e = read_numbers(args, count, 0, 3, v)) return store_error(out, *e);
  Bounds bounds;
  if (auto e = read_bounds(args, count, 3, bounds)) return store_error(out, *e);
  beta_cumulative_or_density(out, v[0], v[1], v[2], true, bounds);
}

void fn_beta_inv(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double v[3];
  if (auto e = read_numbers(args, count, 0, 3, v)) return store_error(out, *e);
  Bounds bounds;
  if (auto e = read_bounds(args, count, 3, bounds)) return store_error(out, *e);
  const double p = v[0], alpha = v[1], beta = v[2];
  if (bounds.given && bounds.a >= bounds.b) return store_error(out, ErrorKind::Num);
  if (alpha <= 0 || beta <= 0 || p < 0 || p > 1) return store_error(out, ErrorKind::Num);
  double x;
  if (p == 0) {
    x = 0;
  } else if (p == 1) {
    x = 1;
  } else {
    x = find_root([&](double t) { return incomplete_beta(t, alpha, beta); }, p, 0, 1, 1);
  }
  store_number(out, (bounds.b - bounds.a) * x + bounds.a);
}

void fn_fisher(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_error(out, x.error());
  if (std::fabs(*x) >= 1) return store_error(out, ErrorKind::Num);
  store_number(out, 0.5 * std::log((*x + 1) / (1 - *x)));
}

void fn_phi(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_error(out, x.error());
  store_number(out, normal_density(*x));
}

void fn_gauss(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto z = arg_number(args, count, 0);
  if (!z) return store_error(out, z.error());
  const double a = *z / kSqrtTwo;
  if (a == 0) return store_number(out, 0.0);
  double erf;
  if (std::fabs(a) < 0.5) {
    double term = a;
    double sum = a;
    for (int n = 1; n <= kErfSeriesTerms; ++n) {
      term = (-(a * a) / n) * term;
      const double add = term / (2 * n + 1);
      sum = sum + add;
      if (std::fabs(sum) * 1e-18 > std::fabs(add)) break;
    }
    erf = 2 * sum / kSqrtPi;
  } else {
    erf = std::copysign(gamma_p(0.5, a * a), a);
  }
  store_number(out, erf * 0.5);
}

}  // namespace tabulorix::functions
