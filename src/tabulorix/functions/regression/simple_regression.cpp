// CORREL/PEARSON, RSQ, SLOPE, INTERCEPT, STEYX, FORECAST/FORECAST.LINEAR and the covariances: two
// passes over the pairs (means, then deviation sums).
#include <cmath>

#include "tabulorix/functions/math/math_support.h"
#include "tabulorix/functions/regression/paired_numbers.h"
#include "tabulorix/functions/stat/list_routines.h"
#include "tabulorix/functions/stat/stat_functions.h"

namespace tabulorix::functions {

using core::Value;

namespace {

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

struct Moments {
  double n = 0;
  double mx = 0;
  double my = 0;
  double sxx = -0.0;
  double syy = -0.0;
  double sxy = -0.0;
};

// Means and deviation sums of the pairs (x_i, y_i).
Moments moments(const std::vector<double>& xs, const std::vector<double>& ys) {
  Moments m;
  m.n = static_cast<double>(xs.size());
  m.mx = plain_sum(xs) / m.n;
  m.my = plain_sum(ys) / m.n;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const double dx = xs[i] - m.mx;
    const double dy = ys[i] - m.my;
    m.sxx += dx * dx;
    m.syy += dy * dy;
    m.sxy += dx * dy;
  }
  return m;
}

enum class Measure { Correl, Rsq, Slope, Intercept, Steyx, CovarianceP, CovarianceS };

std::expected<double, ErrorKind> measure(const Moments& m, Measure what) {
  switch (what) {
    case Measure::Correl:
    case Measure::Rsq: {
      if (m.n < 2 || m.sxx == 0 || m.syy == 0) return fail(ErrorKind::Div0);
      const double r = m.sxy / std::sqrt(m.sxx * m.syy);
      return what == Measure::Rsq ? r * r : r;
    }
    case Measure::Slope:
      if (m.n < 1 || m.sxx == 0) return fail(ErrorKind::Div0);
      return m.sxy / m.sxx;
    case Measure::Intercept:
      if (m.n < 1 || m.sxx == 0) return fail(ErrorKind::Div0);
      return m.my - (m.sxy / m.sxx) * m.mx;
    case Measure::Steyx: {
      if (m.n < 3 || m.sxx == 0) return fail(ErrorKind::Div0);
      double v = (m.syy - m.sxy * m.sxy / m.sxx) / (m.n - 2);
      if (!(v >= 0)) v = 0;
      return std::sqrt(v);
    }
    case Measure::CovarianceP:
      if (m.n < 1) return fail(ErrorKind::Div0);
      return m.sxy / m.n;
    case Measure::CovarianceS:
      if (m.n < 2) return fail(ErrorKind::Div0);
      return m.sxy / (m.n - 1);
  }
  return fail(ErrorKind::Value);
}

// Pairs from arguments 0 and 1; `y_first` when the first argument holds y (RSQ, SLOPE, ...).
void paired_measure(Value& out, Args args, std::size_t count, Measure what, bool y_first) {
  auto pairs = paired_numbers(args, count, 0, 1);
  if (!pairs) return store_number(out, fail(pairs.error()));
  const Moments m =
      y_first ? moments(pairs->second, pairs->first) : moments(pairs->first, pairs->second);
  store_number(out, measure(m, what));
}

}  // namespace

void fn_correl(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  paired_measure(out, args, count, Measure::Correl, false);
}
void fn_rsq(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  paired_measure(out, args, count, Measure::Rsq, true);
}
void fn_slope(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  paired_measure(out, args, count, Measure::Slope, true);
}
void fn_intercept(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  paired_measure(out, args, count, Measure::Intercept, true);
}
void fn_steyx(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  paired_measure(out, args, count, Measure::Steyx, true);
}
void fn_covariance_p(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  paired_measure(out, args, count, Measure::CovarianceP, false);
}
void fn_covariance_s(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  paired_measure(out, args, count, Measure::CovarianceS, false);
}

void fn_forecast_linear(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_number(out, fail(x.error()));
  auto pairs = paired_numbers(args, count, 1, 2);
  if (!pairs) return store_number(out, fail(pairs.error()));
  const Moments m = moments(pairs->second, pairs->first);
  if (m.n < 1 || m.sxx == 0) return store_number(out, fail(ErrorKind::Div0));
  const double b = m.sxy / m.sxx;
  store_number(out, *x * b + (m.my - m.mx * b));
}

}  // namespace tabulorix::functions
