// Student t, chi-squared and F distributions with their inverses, and the tails the tests share.
// Degrees of freedom and tails are truncated right after they are read.
#include <cmath>

#include "tabulorix/functions/distributions/dist_support.h"
#include "tabulorix/functions/distributions/tails.h"
#include "tabulorix/functions/special/special_functions.h"
#include "tabulorix/functions/stat/stat_functions.h"

namespace tabulorix::functions {

using core::Value;

namespace {

constexpr double kLnPi = 1.1447298858494002;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kMaxDegrees = 1e10;
constexpr double kRootLimit = 1e60;

// Large d1 with a tiny d2 / d1: the F tails through the incomplete gamma function.
bool f_gamma_branch(double d1, double d2) { return d1 >= 1e8 && d2 / d1 <= 1e-8; }

// Argument i as a truncated count.
std::expected<double, ErrorKind> degrees(Args args, std::size_t count, std::size_t i) {
  auto v = arg_number(args, count, i);
  if (!v) return v;
  return std::trunc(*v);
}

// x, d1 and d2 of the F members with their shared range checks; #NUM! outside 1 .. 1e10.
std::optional<ErrorKind> read_f(Args args, std::size_t count, double& x, double& d1, double& d2) {
  auto a = arg_number(args, count, 0);
  if (!a) return a.error();
  auto b = degrees(args, count, 1);
  if (!b) return b.error();
  auto c = degrees(args, count, 2);
  if (!c) return c.error();
  x = *a;
  d1 = *b;
  d2 = *c;
  if (d2 > kMaxDegrees || d1 > kMaxDegrees || d1 < 1 || d2 < 1) return ErrorKind::Num;
  return std::nullopt;
}

}  // namespace

double t_cdf(double x, double v) noexcept {
  const double i = incomplete_beta(v / (x * x + v), v / 2, 0.5);
  return x >= 0 ? 1 - i / 2 : i / 2;
}

double t_pdf(double x, double v) noexcept {
  const double c = v / 2;
  double d;
  if (c >= 16) {
    const double r = 1 / c;
    d = std::pow(r, 3) / 192 + (-0.125 * r + 0.5 * std::log(c)) - std::pow(r, 5) / 640 +
        17 * std::pow(r, 7) / 14336;
  } else {
    d = ln_gamma(0.5 + c) - ln_gamma(c);
  }
  return std::exp(d - (std::log(v) + kLnPi) * 0.5 - std::log1p(x * x / v) * ((1 + v) * 0.5));
}

double t_upper(double x, double v) noexcept {
  return 0.5 * incomplete_beta(v / (v + x * x), v / 2, 0.5);
}

double t_upper_inverse(double p, double v) noexcept {
  return find_root([v](double x) { return t_upper(x, v); }, p, 0, 1, kRootLimit);
}

double f_lower(double x, double d1, double d2) noexcept {
  if (x <= 0) return 0;
  if (x == 1 && d1 == d2) return 0.5;
  if (f_gamma_branch(d1, d2)) return gamma_q(d2 / 2, d2 / ((x + d2 / d1) * 2));
  return incomplete_beta(x * d1 / (x * d1 + d2), d1 / 2, d2 / 2);
}

double f_upper(double x, double d1, double d2) noexcept {
  if (x <= 0) return 1;
  if (f_gamma_branch(d1, d2)) return gamma_p(0.5 * d2, d2 / ((x + d2 / d1) * 2));
  return incomplete_beta(d2 / (x * d1 + d2), 0.5 * d2, d1 * 0.5);
}

void fn_t_dist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_error(out, x.error());
  auto v = degrees(args, count, 1);
  if (!v) return store_error(out, v.error());
  auto cumulative = arg_bool(args, count, 2);
  if (!cumulative) return store_error(out, cumulative.error());
  if (*v == 0) return store_error(out, *cumulative ? ErrorKind::Num : ErrorKind::Div0);
  if (*v < 0) return store_error(out, ErrorKind::Num);
  store_number(out, *cumulative ? t_cdf(*x, *v) : t_pdf(*x, *v));
}

void fn_t_dist_2t(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_error(out, x.error());
  auto v = degrees(args, count, 1);
  if (!v) return store_error(out, v.error());
  if (*v < 1 || *x < 0) return store_error(out, ErrorKind::Num);
  store_number(out, incomplete_beta(*v / (*x * *x + *v), *v / 2, 0.5) * 0.5 * 2);
}

void fn_t_dist_rt(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_error(out, x.error());
  auto v = degrees(args, count, 1);
  if (!v) return store_error(out, v.error());
  if (*v < 1) return store_error(out, ErrorKind::Num);
  store_number(out, 1 - t_cdf(*x, *v));
}

void fn_tdist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_error(out, x.error());
  auto v = degrees(args, count, 1);
  if (!v) return store_error(out, v.error());
  if (*v < 1) return store_error(out, ErrorKind::Num);
  auto tails = degrees(args, count, 2);
  if (!tails) return store_error(out, tails.error());
  if (*x < 0 || (*tails != 1 && *tails != 2)) return store_error(out, ErrorKind::Num);
  store_number(out, *tails * (incomplete_beta(*v / (*x * *x + *v), *v / 2, 0.5) * 0.5));
}

void fn_t_inv(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto p = arg_number(args, count, 0);
  if (!p) return store_error(out, p.error());
  auto v = degrees(args, count, 1);
  if (!v) return store_error(out, v.error());
  if (*v < 1) return store_error(out, ErrorKind::Num);
  if (*p == 0) return store_error(out, ErrorKind::Div0);
  if (!(*p > 0 && *p < 1)) return store_error(out, ErrorKind::Num);
  if (*p < 0.5) return store_number(out, -t_upper_inverse(*p, *v));
  if (1 - *p >= 0.5) return store_number(out, 0.0);
  store_number(out, t_upper_inverse(1 - *p, *v));
}

void fn_t_inv_2t(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto p = arg_number(args, count, 0);
  if (!p) return store_error(out, p.error());
  auto v = degrees(args, count, 1);
  if (!v) return store_error(out, v.error());
  if (*v < 1) return store_error(out, ErrorKind::Num);
  if (!(*p > 0 && *p <= 1)) return store_error(out, ErrorKind::Num);
  if (*p / 2 >= 0.5) return store_number(out, 0.0);
  store_number(out, t_upper_inverse(*p / 2, *v));
}

void fn_chisq_dist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_error(out, x.error());
  auto k = degrees(args, count, 1);
  if (!k) return store_error(out, k.error());
  if (*k < 1) return store_error(out, ErrorKind::Num);
  auto cumulative = arg_bool(args, count, 2);
  if (!cumulative) return store_error(out, cumulative.error());
  if (*x < 0 || *k > kMaxDegrees) return store_error(out, ErrorKind::Num);
  const double h = *k / 2;
  if (*cumulative) return store_number(out, gamma_p(h, *x / 2));
  if (*x > 0)
    return store_number(out, std::exp(-h * kLn2 + (std::log(*x) * (h - 1) - *x / 2) - ln_gamma(h)));
  if (*k < 2) return store_error(out, ErrorKind::Num);
  store_number(out, *k == 2 ? 0.5 : 0.0);
}

void fn_chisq_dist_rt(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_error(out, x.error());
  auto k = degrees(args, count, 1);
  if (!k) return store_error(out, k.error());
  if (*k < 1 || *x < 0 || *k > kMaxDegrees) return store_error(out, ErrorKind::Num);
  store_number(out, gamma_q(*k / 2, *x / 2));
}

void fn_chisq_inv(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto p = arg_number(args, count, 0);
  if (!p) return store_error(out, p.error());
  auto k = degrees(args, count, 1);
  if (!k) return store_error(out, k.error());
  if (*k < 1) return store_error(out, ErrorKind::Num);
  if (!(*p >= 0 && *p < 1) || *k > kMaxDegrees) return store_error(out, ErrorKind::Num);
  if (*p == 0) return store_number(out, 0.0);
  const double h = *k / 2;
  store_number(out, find_root([h](double x) { return gamma_p(h, x / 2); }, *p, 0, std::max(*k, 1.0),
                              kRootLimit));
}

void fn_chisq_inv_rt(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto p = arg_number(args, count, 0);
  if (!p) return store_error(out, p.error());
  auto k = degrees(args, count, 1);
  if (!k) return store_error(out, k.error());
  if (*k < 1) return store_error(out, ErrorKind::Num);
  if (!(*p > 0 && *p <= 1) || *k > kMaxDegrees) return store_error(out, ErrorKind::Num);
  if (*p == 1) return store_number(out, 0.0);
  const double h = *k / 2;
  store_number(out, find_root([h](double x) { return gamma_q(h, x / 2); }, *p, 0, std::max(*k, 1.0),
                              kRootLimit));
}

void fn_f_dist(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double x, d1, d2;
  if (auto e = read_f(args, count, x, d1, d2)) return store_error(out, *e);
  auto cumulative = arg_bool(args, count, 3);
  if (!cumulative) return store_error(out, cumulative.error());
  if (x < 0) return store_error(out, ErrorKind::Num);
  if (*cumulative) return store_number(out, f_lower(x, d1, d2));
  if (x > 0) {
    return store_number(
        out, std::exp(std::log(x) * (d1 / 2 - 1) + std::log(d1 / d2) * (d1 / 2) -
                      std::log(x * d1 / d2 + 1) * ((d1 + d2) / 2) - ln_beta(d1 / 2, d2 / 2)));
  }
  if (d1 < 2) return store_error(out, ErrorKind::Num);
  store_number(out, d1 == 2 ? 1.0 : 0.0);
}

void fn_f_dist_rt(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double x, d1, d2;
  if (auto e = read_f(args, count, x, d1, d2)) return store_error(out, *e);
  if (x < 0) return store_error(out, ErrorKind::Num);
  store_number(out, f_upper(x, d1, d2));
}

void fn_f_inv(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double p, d1, d2;
  if (auto e = read_f(args, count, p, d1, d2)) return store_error(out, *e);
  if (!(p >= 0 && p < 1)) return store_error(out, ErrorKind::Num);
  if (p == 0) return store_number(out, 0.0);
  if (p < 0.5)
    return store_number(
        out, find_root([&](double x) { return f_lower(x, d1, d2); }, p, 0, 1, kRootLimit));
  store_number(out,
               find_root([&](double x) { return f_upper(x, d1, d2); }, 1 - p, 0, 1, kRootLimit));
}

void fn_f_inv_rt(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double p, d1, d2;
  if (auto e = read_f(args, count, p, d1, d2)) return store_error(out, *e);
  if (!(p > 0 && p <= 1)) return store_error(out, ErrorKind::Num);
  if (p == 1) return store_number(out, 0.0);
  store_number(out, find_root([&](double x) { return f_upper(x, d1, d2); }, p, 0, 1, kRootLimit));
}

}  // namespace tabulorix::functions
