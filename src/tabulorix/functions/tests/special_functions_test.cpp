// Contracts of the numeric kernels: exact values where they are promised, NaN outside the
// domains, accuracy against independent values, and the root finder's bounds.
#include "tabulorix/functions/special/special_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tabulorix/functions/math/math_functions.h"

namespace tabulorix::functions {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double factorial(int n) {
  double p = 1;
  for (int k = 2; k <= n; ++k) p *= k;
  return p;
}

TEST(SpecialFunctions, LnGammaExactPointsAndDomain) {
  EXPECT_EQ(ln_gamma(1), 0.0);
  EXPECT_EQ(ln_gamma(2), 0.0);
  EXPECT_EQ(ln_gamma(3), std::log(2.0));
  EXPECT_EQ(ln_gamma(14), std::log(factorial(13)));
  for (double x : {0.0, -1.0, -7.0, kInf, -kInf, kNaN}) EXPECT_TRUE(std::isnan(ln_gamma(x))) << x;
  EXPECT_NEAR(ln_gamma(-0.5), std::log(2 * std::sqrt(M_PI)), 1e-14);
  // Lanczos region against the library's lgamma.
  for (double x : {0.5, 1.5, 15.0, 20.5, 171.0, 1e5})
    EXPECT_NEAR(ln_gamma(x), std::lgamma(x), 1e-13 * std::max(1.0, std::fabs(std::lgamma(x)))) << x;
}

TEST(SpecialFunctions, GammaFunction) {
  EXPECT_EQ(gamma_function(171), factorial(170));
  EXPECT_TRUE(std::isfinite(gamma_function(171)));
  EXPECT_EQ(gamma_function(172), kInf);
  EXPECT_EQ(gamma_function(1), 1.0);
  EXPECT_EQ(gamma_function(5), 24.0);
  EXPECT_NEAR(gamma_function(-1.5), 4 * std::sqrt(M_PI) / 3, 1e-14);
  EXPECT_NEAR(gamma_function(0.5), std::sqrt(M_PI), 1e-14);
  for (double x : {0.0, -1.0, -2.0, kNaN, kInf}) EXPECT_TRUE(std::isnan(gamma_function(x))) << x;
  EXPECT_NEAR(ln_beta(2, 3), std::log(1.0 / 12), 1e-14);
}

TEST(SpecialFunctions, IncompleteGamma) {
  for (double a : {0.5, 1.0, 3.0, 250.0}) {
    EXPECT_EQ(gamma_p(a, 0), 0.0);
    EXPECT_EQ(gamma_q(a, 0), 1.0);
    EXPECT_EQ(gamma_p(a, kInf), 1.0);
    EXPECT_EQ(gamma_q(a, kInf), 0.0);
  }
  for (auto [a, x] : {std::pair{0.0, 1.0},
                      {-1.0, 1.0},
                      {1.0, -1.0},
                      {kInf, 1.0},
                      {kNaN, 1.0},
                      {1.0, kNaN},
                      {-0.0, 2.0}}) {
    EXPECT_TRUE(std::isnan(gamma_p(a, x))) << a << " " << x;
    EXPECT_TRUE(std::isnan(gamma_q(a, x))) << a << " " << x;
  }
  // P(1, x) = 1 - e^-x on both branches (series below a + 1, continued fraction above).
  for (double x : {0.25, 1.5, 2.5, 10.0, 40.0}) {
    EXPECT_NEAR(gamma_p(1, x), -std::expm1(-x), 1e-15) << x;
    EXPECT_NEAR(gamma_q(1, x) / std::exp(-x), 1.0, 1e-13) << x;
    EXPECT_NEAR(gamma_p(3, x) + gamma_q(3, x), 1.0, 1e-15) << x;
  }
  // With the exact front factor the prefactor form equals the plain one.
  const double a = 4, x = 7;
  const double factor = std::exp(std::log(x) * a - x - ln_gamma(a));
  EXPECT_EQ(gamma_q_with_prefactor(a, x, factor), gamma_q(a, x));
  EXPECT_EQ(gamma_q_with_prefactor(a, 0, 123), 1.0);
}

TEST(SpecialFunctions, IncompleteBeta) {
  for (auto [a, b] : {std::pair{1.0, 1.0}, {2.5, 0.5}, {30.0, 40.0}}) {
    EXPECT_EQ(incomplete_beta(0, a, b), 0.0);
    EXPECT_EQ(incomplete_beta(1, a, b), 1.0);
  }
  EXPECT_TRUE(std::isnan(incomplete_beta(0.5, 0, 1)));
  EXPECT_TRUE(std::isnan(incomplete_beta(-0.1, 1, 1)));
  EXPECT_TRUE(std::isnan(incomplete_beta(1.1, 1, 1)));
  EXPECT_TRUE(std::isnan(incomplete_beta(kNaN, 1, 1)));
  // I_x(1, 1) = x; I_x(a, 1) = x^a; the symmetry I_x(a, b) = 1 - I_{1-x}(b, a).
  for (double x : {0.1, 0.5, 0.9}) {
    EXPECT_NEAR(incomplete_beta(x, 1, 1), x, 1e-15);
    EXPECT_NEAR(incomplete_beta(x, 3, 1), x * x * x, 1e-15);
    EXPECT_NEAR(incomplete_beta(x, 2.5, 7), 1 - incomplete_beta(1 - x, 7, 2.5), 1e-14);
  }
  // At the split point exactly the symmetric branch is taken.
  const double a = 2, b = 3, x = (a + 1) / (a + b + 2);
  const double bt = std::exp(std::log(1 - x) * b + (std::log(x) * a - ln_beta(a, b)));
  EXPECT_EQ(incomplete_beta(x, a, b), 1 - bt * beta_fraction(b, a, 1 - x) / b);
  EXPECT_EQ(incomplete_beta_with_prefactor(x, a, b, bt), incomplete_beta(x, a, b));
  EXPECT_EQ(incomplete_beta_with_prefactor(0, a, b, 5), 0.0);
}

TEST(SpecialFunctions, StandardNormal) {
  EXPECT_EQ(norm_s_cdf(0), 0.5);
  EXPECT_TRUE(std::isnan(norm_s_cdf(kNaN)));
  EXPECT_EQ(norm_s_cdf(-40), 0.0);
  EXPECT_EQ(norm_s_cdf(40), 1.0);
  for (double x : {-8.0, -1.96, -0.5, -0.1, 0.3, 0.7, 1.0, 1.96, 5.0})
    EXPECT_NEAR(norm_s_cdf(x), 0.5 * std::erfc(-x / std::sqrt(2.0)), 2e-15) << x;

  EXPECT_EQ(norm_s_inv(0.5), 0.0);
  for (double p : {0.0, 1.0, -0.1, 1.5, kNaN}) EXPECT_TRUE(std::isnan(norm_s_inv(p))) << p;
  for (double p : {1e-300, 1e-10, 0.001, 0.02425, 0.1, 0.3, 0.97575, 0.999, 1 - 1e-10}) {
    const double z = norm_s_inv(p);
    EXPECT_NEAR(norm_s_cdf(z), p, 1e-14 * std::max(p, 1e-3)) << p;
  }
  EXPECT_NEAR(norm_s_inv(0.975), 1.959963984540054, 1e-14);
}

TEST(SpecialFunctions, FindRoot) {
  auto square = [](double x) { return x * x; };
  // A target met at lo is returned exactly, without bisection.
  EXPECT_EQ(find_root(square, 0.0625, 0.25, 1, 100), 0.25);
  // The bracket grows from [0, 1] until it holds sqrt(2).
  EXPECT_NEAR(find_root(square, 2, 0, 1, 100), std::sqrt(2.0), 1e-14);
  // Never reached within [lo, limit]: NaN.
  EXPECT_TRUE(std::isnan(find_root(square, 1e6, 0, 1, 100)));
  // At most 503 evaluations, even when nothing is ever bracketed.
  int calls = 0;
  auto flat = [&](double) {
    ++calls;
    return 1.0;
  };
  EXPECT_TRUE(std::isnan(find_root(flat, 0, 0, 1, kInf)));
  EXPECT_LE(calls, 503);
  calls = 0;
  auto step = [&](double x) {
    ++calls;
    return x < 0.3 ? -1.0 : 1.0;
  };
  const double r = find_root(step, 0, 0, 1, 1);
  EXPECT_NEAR(r, 0.3, 1e-15);
  EXPECT_LE(calls, 503);
}

TEST(SpecialFunctions, BinomialCoefficient) {
  EXPECT_EQ(binomial_coefficient(10, 3), 120.0);
  EXPECT_EQ(binomial_coefficient(4, 0), 1.0);
  EXPECT_NEAR(binomial_coefficient(60, 30).value() / 118264581564861424.0, 1.0, 1e-15);
  EXPECT_EQ(binomial_coefficient(50, 25).value(), 126410606437752.0);
  EXPECT_EQ(binomial_coefficient(1030, 515).error(), core::ErrorKind::Num);
  // Past 10,000,000 factors the log-gamma form takes over (and overflows here).
  EXPECT_EQ(binomial_coefficient(4e7, 2e7).error(), core::ErrorKind::Num);
  EXPECT_EQ(binomial_coefficient(2e7, 2e7 - 1).value(), 2e7);
}

}  // namespace
}  // namespace tabulorix::functions
