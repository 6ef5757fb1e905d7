// MMULT, MDETERM, MINVERSE and MUNIT: arrays as dense row-major matrices of doubles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/saturating.h"
#include "tabulorix/functions/math/math_functions.h"
#include "tabulorix/functions/math/math_support.h"

namespace tabulorix::functions {

using core::Value;

namespace {

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

constexpr std::uint64_t kMaxResultCells = 10'000'000;
// Bounds the time one MMULT may take.
constexpr std::uint64_t kMaxMultiplyWork = 2'000'000'000;
// Elimination is cubic: 2,000 is the largest order solved in reasonable time.
constexpr std::size_t kMaxOrder = 2'000;
// The largest n whose n × n identity stays within an array result's cells.
constexpr double kMaxUnitDimension = 3'162;
constexpr double kTiny = 1e-300;

struct Matrix {
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::vector<double> a;  // row-major
  double* row(std::size_t r) noexcept { return a.data() + r * cols; }
};

// Every element must be a number: the first error element is the result, any other value #VALUE!.
std::expected<Matrix, ErrorKind> matrix_from_value(const Value& value) {
  const Grid g = grid_of(value);
  Matrix m{g.rows, g.cols, {}};
  m.a.reserve(g.size());
  for (std::size_t i = 0; i < g.size(); ++i) {
    const Value& v = g.at(i);
    if (v.is_number()) {
      m.a.push_back(v.as_number());
    } else {
      return fail(v.is_error() ? v.as_error() : ErrorKind::Value);
    }
  }
  return m;
}

// Non-finite entries become #NUM! cells; -0 is written as 0.
void store_matrix(Value& out, std::size_t rows, std::size_t cols, const std::vector<double>& a) {
  std::vector<Value> values;
  values.reserve(a.size());
  for (double x : a) {
    if (!std::isfinite(x))
      values.push_back(Value::error(ErrorKind::Num));
    else
      values.push_back(Value::number(x == 0 ? 0.0 : x));
  }
  store_result(out, array_result(rows, cols, std::move(values)));
}

std::expected<Matrix, ErrorKind> square_matrix(Args args, std::size_t count) {
  if (count < 1) return fail(ErrorKind::Value);
  auto m = matrix_from_value(args[0].value);
  if (!m) return fail(m.error());
  if (m->rows != m->cols) return fail(ErrorKind::Value);
  if (m->rows > kMaxOrder) return fail(ErrorKind::Num);
  return m;
}

// The row from `from` down with the largest |m[row][col]|; the first on ties.
std::size_t pivot_row(const Matrix& m, std::size_t from, std::size_t col, double& largest) {
  std::size_t p = from;
  largest = std::fabs(m.a[from * m.cols + col]);
  for (std::size_t r = from + 1; r < m.rows; ++r) {
    const double v = std::fabs(m.a[r * m.cols + col]);
    if (v > largest) {
      largest = v;
      p = r;
    }
  }
  return p;
}

// Two doubles per step: each element keeps its own product and separate addition, so the
// results equal the plain loop's.
using Pair = double __attribute__((vector_size(16)));

Pair load_pair(const double* p) noexcept {
  Pair v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

void store_pair(double* p, Pair v) noexcept { __builtin_memcpy(p, &v, sizeof v); }

// out[k] = row[k] * x + out[k]
void multiply_add_row(double* out, const double* row, double x, std::size_t n) noexcept {
  const Pair xx = {x, x};
  std::size_t k = 0;
  for (; k + 2 <= n; k += 2) store_pair(out + k, load_pair(row + k) * xx + load_pair(out + k));
  for (; k < n; ++k) out[k] = row[k] * x + out[k];
}

// out[j] = out[j] - h * row[j]
void subtract_scaled_row(double* out, const double* row, double h, std::size_t n) noexcept {
  const Pair hh = {h, h};
  std::size_t j = 0;
  for (; j + 2 <= n; j += 2) store_pair(out + j, load_pair(out + j) - hh * load_pair(row + j));
  for (; j < n; ++j) out[j] = out[j] - h * row[j];
}

void swap_rows(Matrix& m, std::size_t r1, std::size_t r2) {
  std::swap_ranges(m.row(r1), m.row(r1) + m.cols, m.row(r2));
}

}  // namespace

void fn_mmult(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count < 2) return store_result(out, ErrorMarker{ErrorKind::Value});
  auto a = matrix_from_value(args[0].value);
  if (!a) return store_result(out, ErrorMarker{a.error()});
  auto b = matrix_from_value(args[1].value);
  if (!b) return store_result(out, ErrorMarker{b.error()});
  if (a->cols != b->rows) return store_result(out, ErrorMarker{ErrorKind::Value});
  const auto cells = base::checked_mul<std::uint64_t>(a->rows, b->cols);
  if (!cells || *cells > kMaxResultCells) return store_result(out, ErrorMarker{ErrorKind::Num});
  const auto work = base::checked_mul<std::uint64_t>(*cells, a->cols);
  if (!work || *work > kMaxMultiplyWork) return store_result(out, ErrorMarker{ErrorKind::Num});
  const std::size_t n = b->cols;
  std::vector<double> c(static_cast<std::size_t>(*cells), 0.0);
  for (std::size_t i = 0; i < a->rows; ++i) {
    double* ci = c.data() + i * n;
    for (std::size_t j = 0; j < a->cols; ++j) {
      const double x = a->a[i * a->cols + j];
      if (x == 0) continue;
      multiply_add_row(ci, b->row(j), x, n);
    }
  }
  store_matrix(out, a->rows, n, c);
}

void fn_mdeterm(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto m = square_matrix(args, count);
  if (!m) return store_result(out, ErrorMarker{m.error()});
  const std::size_t n = m->rows;
  double d = 1;
  for (std::size_t i = 0; i < n; ++i) {
    double largest = 0;
    const std::size_t p = pivot_row(*m, i, i, largest);
    if (largest == 0) {
      d = 0;
      break;
    }
    if (p != i) {
      swap_rows(*m, i, p);
      d = -d;
    }
    const double* ri = m->row(i);
    for (std::size_t k = i + 1; k < n; ++k) {
      double* rk = m->row(k);
      const double f = rk[i] / ri[i];
      if (f == 0) continue;
      subtract_scaled_row(rk + i, ri + i, f, n - i);
    }
    d *= ri[i];
  }
  if (std::fabs(d) > kTiny) d = round_significant(d, 15);
  if (!std::isfinite(d)) return store_result(out, ErrorMarker{ErrorKind::Num});
  store_result(out, Value::number(d));
}

void fn_minverse(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto m = square_matrix(args, count);
  if (!m) return store_result(out, ErrorMarker{m.error()});
  const std::size_t n = m->rows;
  Matrix inv{n, n, std::vector<double>(n * n, 0.0)};
  for (std::size_t i = 0; i < n; ++i) inv.a[i * n + i] = 1;
  double h = kTiny;
  for (double x : m->a) h = std::max(h, std::fabs(x));
  for (std::size_t t = 0; t < n; ++t) {
    double largest = 0;
    const std::size_t p = pivot_row(*m, t, t, largest);
    // Also refuses a NaN pivot column.
    if (!(largest > 1e-15 * h)) return store_result(out, ErrorMarker{ErrorKind::Num});
    if (p != t) {
      swap_rows(*m, t, p);
      swap_rows(inv, t, p);
    }
    double* at = m->row(t);
    double* it = inv.row(t);
    const double pivot = at[t];
    for (std::size_t j = 0; j < n; ++j) {
      at[j] = at[j] / pivot;
      it[j] = it[j] / pivot;
    }
    for (std::size_t k = 0; k < n; ++k) {
      if (k == t) continue;
      double* ak = m->row(k);
      const double hk = ak[t];
      if (hk == 0) continue;
      subtract_scaled_row(ak, at, hk, n);
      subtract_scaled_row(inv.row(k), it, hk, n);
    }
  }
  const double floor = 1e-15 / h;
  for (double& x : inv.a)
    if (std::fabs(x) < floor) x = 0;
  store_matrix(out, n, n, inv.a);
}

void fn_munit(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto x = arg_number(args, count, 0);
  if (!x) return store_result(out, ErrorMarker{x.error()});
  const double n = std::trunc(*x);
  if (!(n >= 1)) return store_result(out, ErrorMarker{ErrorKind::Value});
  if (n > kMaxUnitDimension) return store_result(out, ErrorMarker{ErrorKind::Num});
  const auto size = static_cast<std::size_t>(n);
  std::vector<Value> values(size * size, Value::number(0));
  for (std::size_t i = 0; i < size; ++i) values[i * size + i] = Value::number(1);
  store_result(out, array_result(size, size, std::move(values)));
}

}  // namespace tabulorix::functions
