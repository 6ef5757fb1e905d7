// SUMIF, SUMIFS, COUNTIF, COUNTIFS, AVERAGEIF, AVERAGEIFS, MAXIFS and MINIFS: positions of a
// range selected by criteria, then the numbers found there added, counted, averaged or ranked.
// Each criterion is parsed once per call.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tabulorix/functions/criteria.h"
#include "tabulorix/functions/math/math_functions.h"
#include "tabulorix/functions/math/math_support.h"

namespace tabulorix::functions {

using core::Value;

namespace {

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

using Numbers = std::expected<std::vector<double>, ErrorKind>;
using Mask = std::vector<unsigned char>;

// Appends a number read at a selected position; false (with `error` set) when it is an error.
bool take_selected(const Value& v, std::vector<double>& out, ErrorKind& error) {
  if (v.is_number()) {
    out.push_back(v.as_number());
  } else if (v.is_error()) {
    error = v.as_error();
    return false;
  }
  return true;
}

// The selected numbers of SUMIF and AVERAGEIF. The sum range is read at the range's own
// positions only: never extended or shifted; positions outside it read nothing.
Numbers if_selected_numbers(Args args, std::size_t count) {
  if (count < 2) return fail(ErrorKind::Value);
  const Grid range = grid_of(args[0].value);
  auto criteria = criteria_from_value(args[1].value);
  if (!criteria) return fail(criteria.error());
  const bool own_values = count < 3 || args[2].omitted();
  const Grid values = own_values ? range : grid_of(args[2].value);
  std::vector<double> out;
  ErrorKind error = ErrorKind::Value;
  for (std::size_t r = 0; r < range.rows; ++r) {
    for (std::size_t c = 0; c < range.cols; ++c) {
      if (!criteria_matches(*criteria, range.at(r, c))) continue;
      if (r >= values.rows || c >= values.cols) continue;
      if (!take_selected(values.at(r, c), out, error)) return fail(error);
    }
  }
  return out;
}

// The positions of a rows × cols shape meeting every (criteria range, criteria) pair from
// argument `first` on. One pair refuses an over-long criteria text; two or more cut it.
std::expected<Mask, ErrorKind> ifs_criteria_mask(Args args, std::size_t count, std::size_t first,
                                                 std::size_t rows, std::size_t cols) {
  if (first >= count || (count - first) % 2 != 0) return fail(ErrorKind::Value);
  const bool one_pair = count - first == 2;
  Mask mask(rows * cols, 1);
  for (std::size_t i = first; i + 1 < count; i += 2) {
    const Grid range = grid_of(args[i].value);
    if (range.rows != rows || range.cols != cols) return fail(ErrorKind::Value);
    Criteria criteria;
    if (one_pair) {
      auto c = criteria_from_value(args[i + 1].value);
      if (!c) return fail(c.error());
      criteria = std::move(*c);
    } else {
      criteria = criteria_from_value_truncating(args[i + 1].value);
    }
    for (std::size_t p = 0; p < mask.size(); ++p)
      if (mask[p] && !criteria_matches(criteria, range.at(p))) mask[p] = 0;
  }
  return mask;
}

// The selected numbers of SUMIFS, AVERAGEIFS, MAXIFS and MINIFS, in row-major order.
Numbers ifs_selected_numbers(Args args, std::size_t count) {
  if (count < 1) return fail(ErrorKind::Value);
  const Grid values = grid_of(args[0].value);
  auto mask = ifs_criteria_mask(args, count, 1, values.rows, values.cols);
  if (!mask) return fail(mask.error());
  std::vector<double> out;
  ErrorKind error = ErrorKind::Value;
  for (std::size_t p = 0; p < mask->size(); ++p)
    if ((*mask)[p] && !take_selected(values.at(p), out, error)) return fail(error);
  return out;
}

double sum_of(const std::vector<double>& xs) noexcept {
  double s = -0.0;
  for (double x : xs) s += x;
  return s;
}

std::expected<double, ErrorKind> average_of(const Numbers& xs) {
  if (!xs) return fail(xs.error());
  if (xs->empty()) return fail(ErrorKind::Div0);
  return sum_of(*xs) / static_cast<double>(xs->size());
}

std::expected<double, ErrorKind> averageifs_value(Args args, std::size_t count) {
  return average_of(ifs_selected_numbers(args, count));
}

std::expected<double, ErrorKind> sum_numbers(const Numbers& xs) {
  if (!xs) return fail(xs.error());
  return sum_of(*xs);
}

}  // namespace

void fn_sumif(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_number(out, sum_numbers(if_selected_numbers(args, count)));
}

void fn_averageif(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_number(out, average_of(if_selected_numbers(args, count)));
}

void fn_countif(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count < 2) return store_result(out, ErrorMarker{ErrorKind::Value});
  const Grid range = grid_of(args[0].value);
  auto criteria = criteria_from_value(args[1].value);
  if (!criteria) return store_result(out, ErrorMarker{criteria.error()});
  std::size_t matches = 0;
  for (std::size_t p = 0; p < range.size(); ++p)
    if (criteria_matches(*criteria, range.at(p))) ++matches;
  store_result(out, Value::number(static_cast<double>(matches)));
}

void fn_sumifs(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_number(out, sum_numbers(ifs_selected_numbers(args, count)));
}

void fn_averageifs(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_number(out, averageifs_value(args, count));
}

void fn_countifs(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count < 1) return store_result(out, ErrorMarker{ErrorKind::Value});
  const Grid first = grid_of(args[0].value);
  auto mask = ifs_criteria_mask(args, count, 0, first.rows, first.cols);
  if (!mask) return store_result(out, ErrorMarker{mask.error()});
  const auto matches = std::count(mask->begin(), mask->end(), 1);
  store_result(out, Value::number(static_cast<double>(matches)));
}

void fn_maxifs(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = ifs_selected_numbers(args, count);
  if (!xs) return store_result(out, ErrorMarker{xs.error()});
  store_result(out, Value::number(xs->empty() ? 0 : *std::max_element(xs->begin(), xs->end())));
}

void fn_minifs(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = ifs_selected_numbers(args, count);
  if (!xs) return store_result(out, ErrorMarker{xs.error()});
  store_result(out, Value::number(xs->empty() ? 0 : *std::min_element(xs->begin(), xs->end())));
}

}  // namespace tabulorix::functions
