// SEQUENCE and RANDARRAY generate numbers; VSTACK, HSTACK, TOROW, TOCOL, WRAPROWS, WRAPCOLS,
// TAKE, DROP, CHOOSEROWS, CHOOSECOLS and EXPAND move cells without looking at them. Sizes are
// checked against the grid and the 10,000,000-cell limit before a result is allocated.
#include <cmath>

#include "base/saturating.h"
#include "tabulorix/functions/dynamic/array_ops.h"
#include "tabulorix/functions/dynamic/dynamic_functions.h"

namespace tabulorix::functions::dynamic {

using core::Value;

namespace {

struct Dimensions {
  std::size_t rows = 1;
  std::size_t cols = 1;
};

std::expected<Dimensions, ErrorKind> sequence_dimensions(std::span<const FunctionArg> args,
                                                         std::size_t count) {
  double rows = 1;
  double cols = 1;
  if (!arg_omitted(args, count, 0)) {
    auto x = read_number(args[0].value);
    if (!x) return std::unexpected(x.error());
    rows = std::trunc(*x);
  }
  if (count >= 2 && !arg_omitted(args, count, 1)) {
    auto x = read_number(args[1].value);
    if (!x) return std::unexpected(x.error());
    cols = std::trunc(*x);
  }
  if (!std::isfinite(rows) || !std::isfinite(cols) || rows < 0 || cols < 0)
    return std::unexpected(ErrorKind::Value);
  if (rows == 0 || cols == 0) return std::unexpected(ErrorKind::Calc);
  if (rows > double(kMaxGridRows) || cols > double(kMaxGridCols) ||
      rows * cols > double(kMaxResultCells))
    return std::unexpected(ErrorKind::Num);
  return Dimensions{static_cast<std::size_t>(rows), static_cast<std::size_t>(cols)};
}

// A generated element: not finite #NUM!, -0 as 0.
Value generated(double x) {
  if (!std::isfinite(x)) return Value::error(ErrorKind::Num);
  return Value::number(x == 0 ? 0.0 : x);
}

// Argument i read as a number, or the fallback when it is missing or omitted.
std::expected<double, ErrorKind> number_or(std::span<const FunctionArg> args, std::size_t count,
                                           std::size_t i, double fallback) {
  if (arg_omitted(args, count, i)) return fallback;
  return read_number(args[i].value);
}

// A count of rows or columns (TAKE, DROP, EXPAND): not finite or beyond 1e15 #NUM!, truncated.
std::expected<std::int64_t, ErrorKind> whole_count(std::expected<double, ErrorKind> x) {
  if (!x) return std::unexpected(x.error());
  if (!std::isfinite(*x) || std::fabs(*x) > kMaxWholeMagnitude)
    return std::unexpected(ErrorKind::Num);
  return static_cast<std::int64_t>(std::trunc(*x));
}

// Every argument as an array, in order; #NUM! once more than 10,000,000 cells were read.
std::expected<std::vector<base::Arc<core::Array>>, ErrorKind> stacked_arrays(
    std::span<const FunctionArg> args, std::size_t count) {
  std::vector<base::Arc<core::Array>> arrays;
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto a = array_arg(args[i]);
    if (!a) return std::unexpected(a.error());
    total += (*a)->data.size();
    if (total > kMaxResultCells) return std::unexpected(ErrorKind::Num);
    arrays.push_back(std::move(*a));
  }
  return arrays;
}

std::expected<std::vector<Value>, ErrorKind> vector_values(std::span<const FunctionArg> args,
                                                           std::size_t count) {
  if (count == 0) return std::unexpected(ErrorKind::Value);
  auto a = array_arg(args[0]);
  if (!a) return std::unexpected(a.error());
  std::int64_t ignore = 0;
  if (count >= 2 && !arg_omitted(args, count, 1)) {
    auto x = read_number(args[1].value);
    if (!x) return std::unexpected(x.error());
    ignore = saturate(*x);
    if (ignore < 0 || ignore > 3) return std::unexpected(ErrorKind::Value);
  }
  bool by_column = false;
  if (count >= 3) {
    auto b = core::value_to_bool(core::value_to_scalar(args[2].value));
    if (!b) return std::unexpected(b.error());
    by_column = *b;
  }
  core::Array flipped;
  if (by_column) flipped = transposed(**a);
  const core::Array& work = by_column ? flipped : **a;
  const bool skip_blanks = (ignore & 1) != 0;
  const bool skip_errors = (ignore & 2) != 0;
  std::vector<Value> kept;
  kept.reserve(work.data.size());
  for (const Value& v : work.data) {
    if (skip_blanks && v.is_empty()) continue;
    if (skip_errors && v.is_error()) continue;
    kept.push_back(v);
  }
  if (kept.empty()) return std::unexpected(ErrorKind::Calc);
  return kept;
}

ScalarResult wrap_vector(std::span<const FunctionArg> args, std::size_t count, bool by_rows) {
  if (count == 0) return ErrorMarker{ErrorKind::Value};
  auto a = array_arg(args[0]);
  if (!a) return ErrorMarker{a.error()};
  const core::Array& vector = **a;
  if (vector.rows > 1 && vector.cols > 1) return ErrorMarker{ErrorKind::Value};
  if (count < 2) return ErrorMarker{ErrorKind::Value};
  auto w = read_number(args[1].value);
  if (!w) return ErrorMarker{w.error()};
  const double wrap_number = std::trunc(*w);
  if (!std::isfinite(wrap_number) || wrap_number < 1) return ErrorMarker{ErrorKind::Num};
  Value pad = Value::error(ErrorKind::NA);
  if (!arg_omitted(args, count, 2)) pad = core::value_to_scalar(args[2].value);
  const std::size_t n = vector.data.size();
  std::size_t wrap = n == 0 ? 1 : n;
  if (wrap_number < double(wrap)) wrap = static_cast<std::size_t>(wrap_number);
  const std::size_t rows = (n + wrap - 1) / wrap;
  std::vector<Value> data;
  data.reserve(rows * wrap);
  data.insert(data.end(), vector.data.begin(), vector.data.end());
  while (data.size() < rows * wrap) data.push_back(pad);
  ScalarResult result = array_result(rows, wrap, std::move(data));
  if (by_rows) return result;
  if (auto* v = std::get_if<Value>(&result); v && v->is_array())
    return Value::array(transposed(v->as_array()));
  return result;
}

// The kept range [first, last) of `size` rows or columns for a count n.
std::optional<ErrorKind> cut_range(std::int64_t n, std::size_t size, bool take, std::size_t& first,
                                   std::size_t& last) {
  const std::size_t v = std::min<std::size_t>(static_cast<std::size_t>(n < 0 ? -n : n), size);
  if (take) {
    if (n == 0) return ErrorKind::Calc;
    if (n > 0) {
      first = 0;
      last = v;
    } else {
      first = size - v;
      last = size;
    }
  } else {
    if (n >= 0) {
      first = v;
      last = size;
    } else {
      first = 0;
      last = size - v;
    }
    if (first >= last) return ErrorKind::Calc;
  }
  return std::nullopt;
}

ScalarResult take_or_drop(std::span<const FunctionArg> args, std::size_t count, bool take) {
  if (count == 0) return ErrorMarker{ErrorKind::Value};
  auto a = array_arg(args[0]);
  if (!a) return ErrorMarker{a.error()};
  const core::Array& array = **a;
  std::size_t r0 = 0, r1 = array.rows, c0 = 0, c1 = array.cols;
  if (!arg_omitted(args, count, 1)) {
    auto n = whole_count(read_number(args[1].value));
    if (!n) return ErrorMarker{n.error()};
    if (auto e = cut_range(*n, array.rows, take, r0, r1)) return ErrorMarker{*e};
  }
  if (!arg_omitted(args, count, 2)) {
    auto n = whole_count(arg_number(args, count, 2));
    if (!n) return ErrorMarker{n.error()};
    if (auto e = cut_range(*n, array.cols, take, c0, c1)) return ErrorMarker{*e};
  }
  std::vector<Value> data;
  data.reserve((r1 - r0) * (c1 - c0));
  for (std::size_t r = r0; r < r1; ++r)
    for (std::size_t c = c0; c < c1; ++c) data.push_back(array.data[r * array.cols + c]);
  return array_result(r1 - r0, c1 - c0, std::move(data));
}

ScalarResult choose_rows_or_cols(std::span<const FunctionArg> args, std::size_t count,
                                 bool by_rows) {
  if (count == 0) return ErrorMarker{ErrorKind::Value};
  auto a = array_arg(args[0]);
  if (!a) return ErrorMarker{a.error()};
  core::Array flipped;
  if (!by_rows) flipped = transposed(**a);
  const core::Array& work = by_rows ? **a : flipped;
  const auto n = static_cast<std::int64_t>(work.rows);
  std::vector<std::size_t> chosen;
  for (std::size_t i = 1; i < count; ++i) {
    auto list = arg_index_list(args[i]);
    if (!list) return ErrorMarker{list.error()};
    for (std::int64_t p : *list) {
      if (p >= 1 && p <= n)
        chosen.push_back(static_cast<std::size_t>(p - 1));
      else if (p <= -1 && p >= -n)
        chosen.push_back(static_cast<std::size_t>(n + p));
      else
        return ErrorMarker{ErrorKind::Value};
      if (chosen.size() * work.cols > kMaxResultCells) return ErrorMarker{ErrorKind::Num};
    }
  }
  if (chosen.empty()) return ErrorMarker{ErrorKind::Calc};
  std::vector<Value> data;
  data.reserve(chosen.size() * work.cols);
  for (std::size_t r : chosen) {
    auto row = row_view(work, r);
    data.insert(data.end(), row.begin(), row.end());
  }
  ScalarResult result = array_result(chosen.size(), work.cols, std::move(data));
  if (by_rows) return result;
  if (auto* v = std::get_if<Value>(&result); v && v->is_array())
    return Value::array(transposed(v->as_array()));
  return result;
}

}  // namespace

void fn_sequence(Value& out, std::span<const FunctionArg> args, std::size_t count,
                 FunctionCallContext&) {
  auto dims = sequence_dimensions(args, count);
  if (!dims) return store_error(out, dims.error());
  double start = 1;
  double step = 1;
  if (count >= 3) {
    auto x = number_or(args, count, 2, 1);
    if (!x) return store_error(out, x.error());
    start = *x;
  }
  if (count >= 4) {
    auto x = number_or(args, count, 3, 1);
    if (!x) return store_error(out, x.error());
    step = *x;
  }
  const std::size_t cells = dims->rows * dims->cols;
  std::vector<Value> data;
  data.reserve(cells);
  for (std::size_t k = 0; k < cells; ++k) data.push_back(generated(double(k) * step + start));
  store_result(out, array_result(dims->rows, dims->cols, std::move(data)));
}

void fn_randarray(Value& out, std::span<const FunctionArg> args, std::size_t count,
                  FunctionCallContext& context) {
  auto dims = sequence_dimensions(args, count);
  if (!dims) return store_error(out, dims.error());
  double lo = 0;
  double hi = 1;
  bool whole = false;
  if (count >= 3) {
    auto x = number_or(args, count, 2, 0);
    if (!x) return store_error(out, x.error());
    lo = *x;
    if (count >= 4) {
      auto y = number_or(args, count, 3, 1);
      if (!y) return store_error(out, y.error());
      hi = *y;
    }
    if (count >= 5 && !arg_omitted(args, count, 4)) {
      auto b = arg_bool_or(args, count, 4, false);
      if (!b) return store_error(out, b.error());
      whole = *b;
    }
    if (lo > hi) return store_error(out, ErrorKind::Value);
  }
  const std::size_t cells = dims->rows * dims->cols;
  std::vector<Value> data;
  data.reserve(cells);
  if (!whole) {
    for (std::size_t k = 0; k < cells; ++k)
      data.push_back(generated(context.random() * (hi - lo) + lo));
  } else {
    const double first = std::ceil(lo);
    const double last = std::floor(hi);
    if (first > last) return store_error(out, ErrorKind::Value);
    for (std::size_t k = 0; k < cells; ++k) {
      double x = std::floor(context.random() * (last - first + 1)) + first;
      if (x > last) x = last;
      data.push_back(generated(x));
    }
  }
  store_result(out, array_result(dims->rows, dims->cols, std::move(data)));
}

void fn_vstack(Value& out, std::span<const FunctionArg> args, std::size_t count,
               FunctionCallContext&) {
  auto arrays = stacked_arrays(args, count);
  if (!arrays) return store_error(out, arrays.error());
  std::size_t rows = 0;
  std::size_t width = 0;
  for (const auto& a : *arrays) {
    rows += a->rows;
    width = std::max(width, a->cols);
  }
  if (rows == 0 || width == 0) return store_error(out, ErrorKind::Calc);
  auto cells = base::checked_mul<std::size_t>(rows, width);
  if (!cells || *cells > kMaxResultCells) return store_error(out, ErrorKind::Num);
  const Value pad = Value::error(ErrorKind::NA);
  std::vector<Value> data;
  data.reserve(*cells);
  for (const auto& a : *arrays)
    for (std::size_t r = 0; r < a->rows; ++r) {
      auto row = row_view(*a, r);
      data.insert(data.end(), row.begin(), row.end());
      data.insert(data.end(), width - a->cols, pad);
    }
  store_result(out, array_result(rows, width, std::move(data)));
}

void fn_hstack(Value& out, std::span<const FunctionArg> args, std::size_t count,
               FunctionCallContext&) {
  auto arrays = stacked_arrays(args, count);
  if (!arrays) return store_error(out, arrays.error());
  std::size_t height = 0;
  std::size_t width = 0;
  for (const auto& a : *arrays) {
    height = std::max(height, a->rows);
    width += a->cols;
  }
  if (height == 0 || width == 0) return store_error(out, ErrorKind::Calc);
  auto cells = base::checked_mul<std::size_t>(height, width);
  if (!cells || *cells > kMaxResultCells) return store_error(out, ErrorKind::Num);
  const Value pad = Value::error(ErrorKind::NA);
  std::vector<Value> data;
  data.reserve(*cells);
  for (std::size_t r = 0; r < height; ++r)
    for (const auto& a : *arrays) {
      if (r < a->rows) {
        auto row = row_view(*a, r);
        data.insert(data.end(), row.begin(), row.end());
      } else {
        data.insert(data.end(), a->cols, pad);
      }
    }
  store_result(out, array_result(height, width, std::move(data)));
}

void fn_torow(Value& out, std::span<const FunctionArg> args, std::size_t count,
              FunctionCallContext&) {
  auto values = vector_values(args, count);
  if (!values) return store_error(out, values.error());
  const std::size_t n = values->size();
  store_result(out, array_result(1, n, std::move(*values)));
}

void fn_tocol(Value& out, std::span<const FunctionArg> args, std::size_t count,
              FunctionCallContext&) {
  auto values = vector_values(args, count);
  if (!values) return store_error(out, values.error());
  const std::size_t n = values->size();
  store_result(out, array_result(n, 1, std::move(*values)));
}

void fn_wraprows(Value& out, std::span<const FunctionArg> args, std::size_t count,
                 FunctionCallContext&) {
  store_result(out, wrap_vector(args, count, true));
}

void fn_wrapcols(Value& out, std::span<const FunctionArg> args, std::size_t count,
                 FunctionCallContext&) {
  store_result(out, wrap_vector(args, count, false));
}

void fn_take(Value& out, std::span<const FunctionArg> args, std::size_t count,
             FunctionCallContext&) {
  store_result(out, take_or_drop(args, count, true));
}

void fn_drop(Value& out, std::span<const FunctionArg> args, std::size_t count,
             FunctionCallContext&) {
  store_result(out, take_or_drop(args, count, false));
}

void fn_chooserows(Value& out, std::span<const FunctionArg> args, std::size_t count,
                   FunctionCallContext&) {
  store_result(out, choose_rows_or_cols(args, count, true));
}

void fn_choosecols(Value& out, std::span<const FunctionArg> args, std::size_t count,
                   FunctionCallContext&) {
  store_result(out, choose_rows_or_cols(args, count, false));
}

void fn_expand(Value& out, std::span<const FunctionArg> args, std::size_t count,
               FunctionCallContext&) {
  if (count == 0) return store_error(out, ErrorKind::Value);
  auto a = array_arg(args[0]);
  if (!a) return store_error(out, a.error());
  const core::Array& array = **a;
  auto rows = static_cast<std::int64_t>(array.rows);
  auto cols = static_cast<std::int64_t>(array.cols);
  if (count >= 2 && !arg_omitted(args, count, 1)) {
    auto n = whole_count(read_number(args[1].value));
    if (!n) return store_error(out, n.error());
    rows = *n;
  }
  if (count >= 3 && !arg_omitted(args, count, 2)) {
    auto n = whole_count(arg_number(args, count, 2));
    if (!n) return store_error(out, n.error());
    cols = *n;
    if (cols < static_cast<std::int64_t>(array.cols)) return store_error(out, ErrorKind::Value);
  }
  if (rows < static_cast<std::int64_t>(array.rows)) return store_error(out, ErrorKind::Value);
  if (rows > kMaxGridRows || cols > kMaxGridCols ||
      rows * cols > static_cast<std::int64_t>(kMaxResultCells))
    return store_error(out, ErrorKind::Num);
  const Value pad = arg_omitted(args, count, 3) ? Value::error(ErrorKind::NA)
                                                : core::value_to_scalar(args[3].value);
  std::vector<Value> data;
  data.reserve(static_cast<std::size_t>(rows * cols));
  for (std::int64_t r = 0; r < rows; ++r)
    for (std::int64_t c = 0; c < cols; ++c) {
      if (r < static_cast<std::int64_t>(array.rows) && c < static_cast<std::int64_t>(array.cols))
        data.push_back(array.data[static_cast<std::size_t>(r) * array.cols + std::size_t(c)]);
      else
        data.push_back(pad);
    }
  store_result(out, array_result(static_cast<std::size_t>(rows), static_cast<std::size_t>(cols),
                                 std::move(data)));
}

}  // namespace tabulorix::functions::dynamic
