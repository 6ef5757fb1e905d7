#pragma once
// Student t and F tails shared by the distribution functions and the tests built on them.
namespace tabulorix::functions {

// P(T <= x) for v degrees of freedom.
double t_cdf(double x, double v) noexcept;
// The Student t density.
double t_pdf(double x, double v) noexcept;
// P(T > x) for x >= 0: 0.5 * I_{v/(v+x^2)}(v/2, 1/2).
double t_upper(double x, double v) noexcept;
// The x >= 0 with t_upper(x, v) = p (NaN when the solver finds no bracket).
double t_upper_inverse(double p, double v) noexcept;
// F lower and upper tails with the large-d1 gamma branches.
double f_lower(double x, double d1, double d2) noexcept;
double f_upper(double x, double d1, double d2) noexcept;

}  // namespace tabulorix::functions
