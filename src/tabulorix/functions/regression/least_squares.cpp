#include "tabulorix/functions/regression/least_squares.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tabulorix::functions {

using core::ErrorKind;
using core::Value;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTinyNorm = 1e-300;
// A column whose residual after the kept columns has squared norm below this (relative residual
// 1e-6 of a unit column) counts as collinear.
constexpr double kCollinearResidual = 1e-12;

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

// Euclidean norm scaled by the largest magnitude so neither huge nor tiny values overflow.
double scaled_norm(const double* v, std::size_t len) {
  double largest = 0;
  for (std::size_t i = 0; i < len; ++i) largest = std::max(largest, std::fabs(v[i]));
  if (largest == 0 || !std::isfinite(largest)) return largest;
  double sum = 0;
  for (std::size_t i = 0; i < len; ++i) {
    const double s = v[i] / largest;
    sum += s * s;
  }
  return largest * std::sqrt(sum);
}

// One Householder reflection: unit vector v acting on rows start .. n - 1.
struct Reflection {
  std::size_t start = 0;
  std::vector<double> v;
  void apply(double* x) const {
    double dot = 0;
    for (std::size_t i = 0; i < v.size(); ++i) dot += v[i] * x[start + i];
    for (std::size_t i = 0; i < v.size(); ++i) x[start + i] -= 2 * dot * v[i];
  }
};

// A grid's cells as numbers: the first non-number decides (its error, else #VALUE!).
std::expected<double, ErrorKind> cell_number(const Value& v) {
  if (v.is_number()) return v.as_number();
  if (v.is_error()) return fail(v.as_error());
  return fail(ErrorKind::Value);
}

struct Shape {
  const Value* data;
  std::size_t rows;
  std::size_t cols;
  const Value& at(std::size_t r, std::size_t c) const { return data[r * cols + c]; }
};

Shape shape_of(const Value& v) {
  if (v.is_array()) {
    const auto& a = v.as_array();
    return {a.data.data(), a.rows, a.cols};
  }
  return {&v, 1, 1};
}

bool too_much_work(std::size_t n, std::size_t k) {
  std::size_t nk = 0;
  std::size_t nkk = 0;
  if (__builtin_mul_overflow(n, k, &nk) || __builtin_mul_overflow(nk, k, &nkk)) return true;
  return static_cast<double>(nkk) > kMaxRegressionWork;
}

}  // namespace

std::expected<RegressionData, ErrorKind> regression_data(const Value& known_ys,
                                                         const Value* known_xs) {
  RegressionData d;
  const Shape ys = shape_of(known_ys);
  const std::size_t n = ys.rows * ys.cols;
  d.ys.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto y = cell_number(ys.data[i]);
    if (!y) return fail(y.error());
    d.ys.push_back(*y);
  }
  d.ys_rows = ys.rows;
  d.ys_cols = ys.cols;
  d.ys_is_row = ys.rows == 1 && ys.cols > 1;
  if (known_xs == nullptr) {
    d.k = 1;
    d.xs.resize(n);
    for (std::size_t i = 0; i < n; ++i) d.xs[i] = static_cast<double>(i + 1);
    return d;
  }
  const Shape xs = shape_of(*known_xs);
  if (xs.rows == ys.rows && xs.cols == ys.cols) {
    d.k = 1;
    d.xs.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      auto x = cell_number(xs.data[i]);
      if (!x) return fail(x.error());
      d.xs.push_back(*x);
    }
    return d;
  }
  const bool by_columns = d.ys_is_row;
  if ((by_columns ? xs.cols : xs.rows) != n) return fail(ErrorKind::Ref);
  d.k = by_columns ? xs.rows : xs.cols;
  if (d.k > kMaxRegressors) return fail(ErrorKind::Value);
  if (too_much_work(n, d.k)) return fail(ErrorKind::Num);
  d.xs.reserve(n * d.k);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < d.k; ++j) {
      auto x = cell_number(by_columns ? xs.at(j, i) : xs.at(i, j));
      if (!x) return fail(x.error());
      d.xs.push_back(*x);
    }
  }
  return d;
}

std::expected<RegressionFit, ErrorKind> least_squares_fit(const std::vector<double>& ys,
                                                          std::size_t n,
                                                          const std::vector<double>& xs,
                                                          std::size_t rows, std::size_t k,
                                                          bool has_const) {
  if (n == 0 || n != rows || k > kMaxRegressors) return fail(ErrorKind::Value);
  if (too_much_work(n, k)) return fail(ErrorKind::Num);
  const double nd = static_cast<double>(n);

  // Column means and the centred columns (column-major), the centred y.
  std::vector<double> means(k, 0.0);
  double y_mean = 0;
  if (has_const) {
    for (std::size_t j = 0; j < k; ++j) {
      double s = 0;
      for (std::size_t i = 0; i < n; ++i) s += xs[i * k + j];
      means[j] = s / nd;
    }
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) s += ys[i];
    y_mean = s / nd;
  }
  std::vector<double> q(n);
  for (std::size_t i = 0; i < n; ++i) q[i] = ys[i] - y_mean;
  double total = 0;
  for (std::size_t i = 0; i < n; ++i) total += has_const ? q[i] * q[i] : ys[i] * ys[i];

  std::vector<Reflection> reflections;
  std::vector<std::vector<double>> r_columns;  // column i holds rows 0 .. i of R
  std::vector<std::size_t> kept;               // variable index of each kept column
  std::vector<double> scales;                  // s_j of each kept column
  std::vector<double> column(n);
  for (std::size_t j = 0; j < k; ++j) {
    bool constant = false;
    if (has_const) {
      constant = true;
      for (std::size_t i = 1; i < n && constant; ++i) constant = xs[i * k + j] == xs[j];
    }
    if (constant) continue;
    for (std::size_t i = 0; i < n; ++i) column[i] = xs[i * k + j] - means[j];
    const double s = scaled_norm(column.data(), n);
    if (!(s > kTinyNorm) || !std::isfinite(s)) continue;
    for (double& c : column) c /= s;
    for (const Reflection& h : reflections) h.apply(column.data());
    const std::size_t r = kept.size();
    if (r >= n) continue;
    const double rho = scaled_norm(column.data() + r, n - r);
    if (!(rho * rho > kCollinearResidual)) continue;
    const double sigma = column[r] >= 0 ? 1.0 : -1.0;
    Reflection h;
    h.start = r;
    h.v.assign(column.begin() + static_cast<std::ptrdiff_t>(r), column.end());
    h.v[0] += sigma * rho;
    const double vn = scaled_norm(h.v.data(), h.v.size());
    for (double& x : h.v) x /= vn;
    std::vector<double> rc(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(r));
    rc.push_back(-sigma * rho);
    reflections.push_back(std::move(h));
    r_columns.push_back(std::move(rc));
    kept.push_back(j);
    scales.push_back(s);
  }
  const std::size_t r = kept.size();
  for (const Reflection& h : reflections) h.apply(q.data());
  auto R = [&](std::size_t row, std::size_t col) { return r_columns[col][row]; };

  // Back substitution for the scaled coefficients.
  std::vector<double> c(r, 0.0);
  for (std::size_t ii = r; ii-- > 0;) {
    double s = q[ii];
    for (std::size_t m = ii + 1; m < r; ++m) s -= R(ii, m) * c[m];
    c[ii] = s / R(ii, ii);
  }
  double ss_resid = 0;
  for (std::size_t i = r; i < n; ++i) ss_resid += q[i] * q[i];

  // R^-1, upper triangular, column by column.
  std::vector<double> rinv(r * r, 0.0);  // row-major
  for (std::size_t l = 0; l < r; ++l) {
    rinv[l * r + l] = 1 / R(l, l);
    for (std::size_t i = l; i-- > 0;) {
      double s = 0;
      for (std::size_t m = i + 1; m <= l; ++m) s += R(i, m) * rinv[m * r + l];
      rinv[i * r + l] = -s / R(i, i);
    }
  }

  RegressionFit fit;
  fit.has_const = has_const;
  fit.coefficients.assign(k, 0.0);
  fit.std_errors.assign(k, 0.0);
  std::vector<double> variance_factor(k, 0.0);
  for (std::size_t i = 0; i < r; ++i) {
    const std::size_t j = kept[i];
    fit.coefficients[j] = c[i] / scales[i];
    double s = 0;
    for (std::size_t l = i; l < r; ++l) s += rinv[i * r + l] * rinv[i * r + l];
    variance_factor[j] = s / (scales[i] * scales[i]);
  }
  // g = |u|^2 with R^T u = t, t_i = mean_j / s_j.
  std::vector<double> u(r, 0.0);
  for (std::size_t i = 0; i < r; ++i) {
    double s = means[kept[i]] / scales[i];
    for (std::size_t m = 0; m < i; ++m) s -= R(m, i) * u[m];
    u[i] = s / R(i, i);
  }
  double g = 0;
  for (double x : u) g += x * x;

  if (has_const) {
    double b = y_mean;
    for (std::size_t j = 0; j < k; ++j) b -= fit.coefficients[j] * means[j];
    fit.intercept = b;
  }
  fit.df = nd - static_cast<double>(r) - (has_const ? 1 : 0);
  const double s2 = fit.df > 0 ? ss_resid / fit.df : kNaN;
  for (std::size_t i = 0; i < r; ++i)
    fit.std_errors[kept[i]] = std::sqrt(variance_factor[kept[i]] * s2);
  fit.se_intercept = std::sqrt((1 / nd + g) * s2);
  fit.r_squared = total == 0 ? kNaN : (total - ss_resid) / total;
  fit.se_y = fit.df > 0 ? std::sqrt(ss_resid / fit.df) : kNaN;
  fit.f_stat = fit.df > 0 && r > 0 && ss_resid / fit.df > 0
                   ? ((total - ss_resid) / static_cast<double>(r)) / (ss_resid / fit.df)
                   : kNaN;
  fit.ss_reg = total - ss_resid;
  fit.ss_resid = ss_resid;
  return fit;
}

}  // namespace tabulorix::functions
