// LINEST/LOGEST (coefficients and the 5-row statistics array) and TREND/GROWTH (predictions).
// The logarithmic forms fit ln y and exponentiate the coefficients or predictions.
#include <cmath>

#include "tabulorix/functions/math/math_support.h"
#include "tabulorix/functions/regression/least_squares.h"
#include "tabulorix/functions/stat/stat_functions.h"

namespace tabulorix::functions {

using core::Value;

namespace {

enum class Form { Linear, Exponential };

bool present(Args args, std::size_t count, std::size_t i) {
  return i < count && i < args.size() && !args[i].omitted();
}

// A number cell of a result: not finite #NUM!, -0 as 0.
Value cell(double x) {
  Value v;
  store_result(v, Value::number(x));
  return v;
}

// Reads the data, takes logarithms for the exponential form; the first error.
std::expected<RegressionData, ErrorKind> read_data(Args args, std::size_t count, Form form) {
  if (count == 0) return std::unexpected(ErrorKind::Value);
  auto data = regression_data(args[0].value, present(args, count, 1) ? &args[1].value : nullptr);
  if (!data) return data;
  if (form == Form::Exponential) {
    for (double& y : data->ys) {
      if (!(y > 0)) return std::unexpected(ErrorKind::Num);
      y = std::log(y);
    }
  }
  return data;
}

std::expected<bool, ErrorKind> flag(Args args, std::size_t count, std::size_t i, bool fallback) {
  if (!present(args, count, i)) return fallback;
  return arg_bool(args, count, i);
}

void estimate(Value& out, Args args, std::size_t count, Form form) {
  auto data = read_data(args, count, form);
  if (!data) return store_result(out, ErrorMarker{data.error()});
  auto has_const = flag(args, count, 2, true);
  if (!has_const) return store_result(out, ErrorMarker{has_const.error()});
  auto stats = flag(args, count, 3, false);
  if (!stats) return store_result(out, ErrorMarker{stats.error()});
  const std::size_t n = data->ys.size();
  auto fit = least_squares_fit(data->ys, n, data->xs, n, data->k, *has_const);
  if (!fit) return store_result(out, ErrorMarker{fit.error()});
  const std::size_t k = data->k;
  const std::size_t cols = k + 1;
  const std::size_t rows = *stats ? 5 : 1;
  auto shown = [form](double x) { return form == Form::Exponential ? std::exp(x) : x; };
  std::vector<Value> cells(rows * cols, Value::error(ErrorKind::NA));
  for (std::size_t j = 0; j < k; ++j) cells[j] = cell(shown(fit->coefficients[k - 1 - j]));
  cells[k] = cell(shown(fit->intercept));
  if (*stats) {
    for (std::size_t j = 0; j < k; ++j) cells[cols + j] = cell(fit->std_errors[k - 1 - j]);
    if (*has_const) cells[cols + k] = cell(fit->se_intercept);
    cells[2 * cols] = cell(fit->r_squared);
    cells[2 * cols + 1] = cell(fit->se_y);
    cells[3 * cols] = cell(fit->f_stat);
    cells[3 * cols + 1] = cell(fit->df);
    cells[4 * cols] = cell(fit->ss_reg);
    cells[4 * cols + 1] = cell(fit->ss_resid);
  }
  store_result(out, array_result(rows, cols, std::move(cells)));
}

void predict(Value& out, Args args, std::size_t count, Form form) {
  auto data = read_data(args, count, form);
  if (!data) return store_result(out, ErrorMarker{data.error()});
  auto has_const = flag(args, count, 3, true);
  if (!has_const) return store_result(out, ErrorMarker{has_const.error()});
  const std::size_t n = data->ys.size();
  const std::size_t k = data->k;
  auto fit = least_squares_fit(data->ys, n, data->xs, n, k, *has_const);
  if (!fit) return store_result(out, ErrorMarker{fit.error()});
  auto at = [&](const double* x, std::size_t stride) {
    double s = fit->intercept;
    for (std::size_t j = 0; j < k; ++j) s += fit->coefficients[j] * x[j * stride];
    return cell(form == Form::Exponential ? std::exp(s) : s);
  };
  if (!present(args, count, 2)) {
    std::vector<Value> cells;
    cells.reserve(n);
    for (std::size_t i = 0; i < n; ++i) cells.push_back(at(&data->xs[i * k], 1));
    return store_result(out, array_result(data->ys_rows, data->ys_cols, std::move(cells)));
  }
  const Grid g = grid_of(args[2].value);
  if (k > 1 && (data->ys_is_row ? g.rows : g.cols) != k)
    return store_result(out, ErrorMarker{ErrorKind::Ref});
  std::vector<double> xs(g.size());
  for (std::size_t i = 0; i < g.size(); ++i) {
    const Value& v = g.at(i);
    if (v.is_error()) return store_result(out, ErrorMarker{v.as_error()});
    if (!v.is_number()) return store_result(out, ErrorMarker{ErrorKind::Value});
    xs[i] = v.as_number();
  }
  std::vector<Value> cells;
  if (k == 1) {
    cells.reserve(xs.size());
    for (double x : xs) cells.push_back(at(&x, 1));
    return store_result(out, array_result(g.rows, g.cols, std::move(cells)));
  }
  if (data->ys_is_row) {
    for (std::size_t c = 0; c < g.cols; ++c) cells.push_back(at(&xs[c], g.cols));
    return store_result(out, array_result(1, g.cols, std::move(cells)));
  }
  for (std::size_t r = 0; r < g.rows; ++r) cells.push_back(at(&xs[r * k], 1));
  store_result(out, array_result(g.rows, 1, std::move(cells)));
}

}  // namespace

void fn_linest(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  estimate(out, args, count, Form::Linear);
}
void fn_logest(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  estimate(out, args, count, Form::Exponential);
}
void fn_trend(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  predict(out, args, count, Form::Linear);
}
void fn_growth(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  predict(out, args, count, Form::Exponential);
}

}  // namespace tabulorix::functions
