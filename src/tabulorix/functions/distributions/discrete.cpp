// Binomial, negative binomial, Poisson and hypergeometric distributions. Masses follow Loader's
// saddle-point form (Stirling errors plus a deviance term), so large counts need no factorials;
// cumulative forms sum masses outwards while they matter and switch to the incomplete beta or
// gamma function for large counts.
#include <algorithm>
#include <cmath>

#include "tabulorix/functions/distributions/dist_support.h"
#include "tabulorix/functions/special/special_functions.h"
#include "tabulorix/functions/stat/stat_functions.h"

namespace tabulorix::functions {

using core::Value;

namespace {

constexpr double kLn2Pi = 1.8378770664093453;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kSmallestNormal = 2.2250738585072014e-308;
constexpr double kMaxTrials = 2147483646;              // 2^31 - 2
constexpr double kBinomialSumLimit = 10'000;           // above: incomplete beta
constexpr double kPoissonSumLimit = 1'000;             // above: incomplete gamma
constexpr double kRangeSumLimit = 10'000;              // BINOM.DIST.RANGE masses
constexpr double kHypergeometricSumLimit = 1'000'000;  // cumulative masses
constexpr int kDevianceLastDenominator = 1999;

// ln(n!) - (0.5 ln(2 pi n) + n ln n - n) for n = 0 .. 30.
constexpr double kStirlingError[31] = {
    0.0,
    0.08106146679532726,
    0.0413406959554093,
    0.02767792568499834,
    0.020790672103765093,
    0.016644691189821193,
    0.013876128823070748,
    0.01189670994589177,
    0.010411265261972096,
    0.009255462182712733,
    0.00833056343336287,
    0.007573675487951841,
    0.00694284010720953,
    0.006408994188004207,
    0.0059513701127588475,
    0.005554733551962801,
    0.0052076559196096404,
    0.004901395948434738,
    0.004629153749334028,
    0.004385560249232324,
    0.004166319691996922,
    0.00396795421864086,
    0.0037876180684444346,
    0.0036229602246830948,
    0.003472021382978767,
    0.003333155636728093,
    0.003204970228055038,
    0.0030862786826087773,
    0.002976063983550409,
    0.0028734493623524663,
    0.0027776749297526936,
};

double stirling_error(double n) {
  if (n <= 30) return kStirlingError[n < 0 ? 0 : static_cast<int>(n)];
  const double r = 1 / (n * n);
  return (0.08333333333333333 -
          (0.002777777777777778 -
           (0.0007936507936507937 - (0.0005952380952380953 - 0.0008417508417508417 * r) * r) * r) *
              r) /
         n;
}

double deviance_term(double x, double m) {
  if (0.1 * (x + m) > std::fabs(x - m)) {
    const double v = (x - m) / (x + m);
    double s = (x - m) * v;
    if (std::fabs(s) < kSmallestNormal) return s;
    double e = 2 * x * v;
    for (int j = 1; 2 * j + 1 <= kDevianceLastDenominator; ++j) {
      e = e * v * v;
      const double next = s + e / (2 * j + 1);
      if (next == s) return next;
      s = next;
    }
  }
  return std::log(x / m) * x + m - x;
}

double power_of_complement(double p, double n) {
  const double q = 1 - p;
  const double c = (1 - q) - p;
  const double r = std::pow(q, n) * std::exp(std::log1p(c / q) * n);
  if (std::isnan(r)) return std::exp(std::log1p(-p) * n);
  return r;
}

double binom_pmf(double x, double n, double p) {
  if (x < 0 || x > n) return 0;
  if (p == 0) return x == 0 ? 1 : 0;
  if (p == 1) return x == n ? 1 : 0;
  if (x == 0) return n == 0 ? 1 : power_of_complement(p, n);
  if (x == n) return std::pow(p, n);
  const double a = std::pow(p, x);
  const double m = n - x;
  if (n < 1e30 && a > 1e-280) {
    if (x < 16) {
      const double b = power_of_complement(p, m);
      if (b >= kSmallestNormal) {
        double c = 1;
        for (double i = 0; i < x; ++i) c *= (n - i) / (i + 1);
        return b * (std::pow(p, x) * c);
      }
    }
    if (m < 16) {
      double c = 1;
      for (double i = 0; i < m; ++i) c *= (n - i) / (i + 1);
      return power_of_complement(p, m) * (a * c);
    }
  }
  const double lc = stirling_error(n) - stirling_error(x) - stirling_error(m) -
                    deviance_term(x, n * p) - deviance_term(m, n * (1 - p));
  return std::exp((std::log1p(-x / n) + (std::log(x) + kLn2Pi)) * -0.5 + lc);
}

double binom_cdf(double x, double n, double p) {
  if (x < 0) return 0;
  if (x >= n) return 1;
  if (p == 0) return 1;
  if (p == 1) return 0;
  if (n <= kBinomialSumLimit) {
    if (x <= n * p) {
      double term = binom_pmf(x, n, p);
      double sum = term;
      for (double k = x; k >= 1 && term > sum * 1e-18; k -= 1) {
        term = (k / (n - k + 1)) * ((1 - p) / p) * term;
        sum += term;
      }
      return std::min(sum, 1.0);
    }
    double term = binom_pmf(x + 1, n, p);
    double sum = term;
    for (double a = x + 1; n > a && term > sum * 1e-18; a += 1) {
      term = ((n - a) / (a + 1)) * (p / (1 - p)) * term;
      sum += term;
    }
    return std::max(1 - sum, 0.0);
  }
  return incomplete_beta_with_prefactor(1 - p, n - x, x + 1, (n - x) * p * binom_pmf(x, n, p));
}

double poisson_pmf(double x, double lambda) {
  if (lambda == 0) return x == 0 ? 1 : 0;
  if (x == 0) return std::exp(-lambda);
  return std::exp(-stirling_error(x) - deviance_term(x, lambda)) / std::sqrt(x * kTwoPi);
}

double ln_choose(double n, double k) {
  return ln_gamma(n + 1) - ln_gamma(k + 1) - ln_gamma(n - k + 1);
}

double hypgeom_pmf(double k, double n, double K, double N) {
  return std::exp((ln_gamma(N - K + 1) - ln_gamma(n - k + 1) - ln_gamma(N - K - (n - k) + 1)) +
                  (ln_gamma(K + 1) - ln_gamma(k + 1) - ln_gamma(K - k + 1)) -
                  (ln_gamma(N + 1) - ln_gamma(n + 1) - ln_gamma(N - n + 1)));
}

// Counts truncated right after reading; the first error of the reads.
std::optional<ErrorKind> read_counts(Args args, std::size_t count, std::size_t first, std::size_t n,
                                     double* out) {
  if (auto e = read_numbers(args, count, first, n, out)) return e;
  for (std::size_t i = 0; i < n; ++i) out[i] = std::trunc(out[i]);
  return std::nullopt;
}

bool probability(double p) { return p >= 0 && p <= 1; }

}  // namespace

void fn_binom_dist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double c[2];
  if (auto e = read_counts(args, count, 0, 2, c)) return store_error(out, *e);
  auto p = arg_number(args, count, 2);
  if (!p) return store_error(out, p.error());
  auto cumulative = arg_bool(args, count, 3);
  if (!cumulative) return store_error(out, cumulative.error());
  const double s = c[0], n = c[1];
  if (s > n || s < 0 || n > kMaxTrials || !probability(*p)) return store_error(out, ErrorKind::Num);
  store_number(out, *cumulative ? binom_cdf(s, n, *p) : binom_pmf(s, n, *p));
}

void fn_binom_dist_range(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto n = arg_number(args, count, 0);
  if (!n) return store_error(out, n.error());
  auto p = arg_number(args, count, 1);
  if (!p) return store_error(out, p.error());
  auto s = arg_number(args, count, 2);
  if (!s) return store_error(out, s.error());
  const double trials = std::trunc(*n);
  const double s1 = std::trunc(*s);
  double s2 = s1;
  if (present(args, count, 3)) {
    auto t = arg_number(args, count, 3);
    if (!t) return store_error(out, t.error());
    s2 = std::trunc(*t);
  }
  if (trials < 0 || trials > kMaxTrials || trials < s2 || trials < s1 || !probability(*p) ||
      s1 < 0 || s1 > s2)
    return store_error(out, ErrorKind::Num);
  if (s2 - s1 > kRangeSumLimit)
    return store_number(out, binom_cdf(s2, trials, *p) - binom_cdf(s1 - 1, trials, *p));
  double sum = 0;
  for (double k = s1; k <= s2; k += 1) sum += binom_pmf(k, trials, *p);
  store_number(out, sum);
}

void fn_binom_inv(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto n = arg_number(args, count, 0);
  if (!n) return store_error(out, n.error());
  auto p = arg_number(args, count, 1);
  if (!p) return store_error(out, p.error());
  auto alpha = arg_number(args, count, 2);
  if (!alpha) return store_error(out, alpha.error());
  const double trials = std::trunc(*n);
  if (trials < 0 || !probability(*p) || !probability(*alpha))
    return store_error(out, ErrorKind::Num);
  if (*alpha <= binom_cdf(0, trials, *p)) return store_number(out, 0.0);
  if (trials <= 1) return store_number(out, trials);
  double lo = 0;
  double hi = trials;
  while (hi - lo > 1) {
    const double mid = std::floor((hi + lo) * 0.5);
    if (mid <= lo || mid >= hi) break;
    if (*alpha <= binom_cdf(mid, trials, *p))
      hi = mid;
    else
      lo = mid;
  }
  store_number(out, hi);
}

void fn_negbinom_dist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double c[2];
  if (auto e = read_counts(args, count, 0, 2, c)) return store_error(out, *e);
  auto p = arg_number(args, count, 2);
  if (!p) return store_error(out, p.error());
  bool cumulative = false;
  if (count >= 4) {
    auto b = arg_bool(args, count, 3);
    if (!b) return store_error(out, b.error());
    cumulative = *b;
  }
  const double f = c[0], s = c[1];
  if (f < 0 || s < 1 || !probability(*p)) return store_error(out, ErrorKind::Num);
  if (cumulative) return store_number(out, *p == 0 ? 0.0 : incomplete_beta(*p, s, f + 1));
  if (*p == 0) return store_number(out, 0.0);
  if (*p == 1) return store_number(out, f == 0 ? 1.0 : 0.0);
  store_number(out,
               std::exp(std::log(*p) * s + ln_choose(f + s - 1, s - 1) + std::log(1 - *p) * f));
}

void fn_poisson_dist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xr = arg_number(args, count, 0);
  if (!xr) return store_error(out, xr.error());
  const double x = std::trunc(*xr);
  auto mean = arg_number(args, count, 1);
  if (!mean) return store_error(out, mean.error());
  auto cumulative = arg_bool(args, count, 2);
  if (!cumulative) return store_error(out, cumulative.error());
  const double lambda = *mean;
  if (x < 0 || lambda < 0) return store_error(out, ErrorKind::Num);
  if (!*cumulative) return store_number(out, poisson_pmf(x, lambda));
  if (lambda == 0) return store_number(out, 1.0);
  if (x > kPoissonSumLimit)
    return store_number(out,
                        gamma_q_with_prefactor(x + 1, lambda, poisson_pmf(x, lambda) * lambda));
  if (x <= lambda) {
    double term = poisson_pmf(x, lambda);
    double sum = term;
    for (double k = x; k >= 1 && term > sum * 1e-18; k -= 1) {
      term = (k / lambda) * term;
      sum += term;
    }
    return store_number(out, std::min(sum, 1.0));
  }
  double term = poisson_pmf(x + 1, lambda);
  double sum = term;
  double e = x + 1;
  while (term > sum * 1e-18) {
    e += 1;
    term = term * (lambda / e);
    sum += term;
  }
  store_number(out, std::max(1 - sum, 0.0));
}

void fn_hypgeom_dist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double c[4];
  if (auto e = read_counts(args, count, 0, 4, c)) return store_error(out, *e);
  bool cumulative = false;
  if (count >= 5) {
    auto b = arg_bool(args, count, 4);
    if (!b) return store_error(out, b.error());
    cumulative = *b;
  }
  const double k = c[0], n = c[1], K = c[2], N = c[3];
  if (k > std::min(n, K) || K > N || n > N || k < 0 || n <= 0 || K <= 0 || N <= 0)
    return store_error(out, ErrorKind::Num);
  const double lo = std::max(n - N + K, 0.0);
  if (k < lo) return store_error(out, ErrorKind::Num);
  if (!cumulative) return store_number(out, hypgeom_pmf(k, n, K, N));
  if (k - lo > kHypergeometricSumLimit || lo + 1 == lo) return store_error(out, ErrorKind::Num);
  double sum = 0;
  for (double j = lo; j <= k; j += 1) sum += hypgeom_pmf(j, n, K, N);
  store_number(out, std::min(sum, 1.0));
}

}  // namespace tabulorix::functions
