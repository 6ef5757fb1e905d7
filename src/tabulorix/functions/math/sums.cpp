// SUM, SUMSQ, PRODUCT, PERCENTOF, SUMPRODUCT, the SUMX2MY2 family and SERIESSUM.
#include <cmath>

#include "tabulorix/functions/math/math_functions.h"
#include "tabulorix/functions/math/math_support.h"

namespace tabulorix::functions {

using core::Value;
using core::ValueKind;

namespace {

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

// Plain additions in reading order from -0, so that a sum of nothing but -0 stays -0 until stored.
double plain_sum(const std::vector<double>& xs) noexcept {
  double s = -0.0;
  for (double x : xs) s += x;
  return s;
}

std::expected<double, ErrorKind> numbers_sum(Args args, std::size_t count) {
  auto xs = arg_numbers(args, count);
  if (!xs) return fail(xs.error());
  return plain_sum(*xs);
}

enum class PairTerm { X2MY2, X2PY2, XMY2 };

// The elements of one argument in row-major order (a single value is a one-element list).
std::span<const Value> element_list(const Value& v) noexcept {
  if (v.is_array()) return v.as_array().data;
  return {&v, 1};
}

void sum_pairs(Value& out, Args args, std::size_t count, PairTerm term) {
  if (count < 2) return store_result(out, ErrorMarker{ErrorKind::Value});
  std::span<const Value> xs = element_list(args[0].value);
  std::span<const Value> ys = element_list(args[1].value);
  if (xs.size() != ys.size()) return store_result(out, ErrorMarker{ErrorKind::NA});
  double sum = 0;
  bool any = false;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (xs[i].is_error()) return store_result(out, ErrorMarker{xs[i].as_error()});
    if (ys[i].is_error()) return store_result(out, ErrorMarker{ys[i].as_error()});
    if (!xs[i].is_number() || !ys[i].is_number()) continue;
    const double x = xs[i].as_number();
    const double y = ys[i].as_number();
    switch (term) {
      case PairTerm::X2MY2:
        sum += x * x - y * y;
        break;
      case PairTerm::X2PY2:
        sum += x * x + y * y;
        break;
      case PairTerm::XMY2:
        sum += (x - y) * (x - y);
        break;
    }
    any = true;
  }
  if (!any) return store_result(out, ErrorMarker{ErrorKind::Div0});
  store_result(out, Value::number(sum));
}

}  // namespace

void fn_sum(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store_number(out, numbers_sum(args, count));
}

void fn_sumsq(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = arg_numbers(args, count);
  if (!xs) return store_result(out, ErrorMarker{xs.error()});
  double s = -0.0;
  for (double x : *xs) s += x * x;
  store_result(out, Value::number(s));
}

void fn_product(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = arg_numbers(args, count);
  if (!xs) return store_result(out, ErrorMarker{xs.error()});
  if (xs->empty()) return store_result(out, Value::number(0));
  double p = 1;
  for (double x : *xs) p *= x;
  store_result(out, Value::number(p));
}

void fn_percentof(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count < 2) return store_result(out, ErrorMarker{ErrorKind::Value});
  auto part = numbers_sum(args.subspan(0, 1), 1);
  if (!part) return store_result(out, ErrorMarker{part.error()});
  auto total = numbers_sum(args.subspan(1, 1), 1);
  if (!total) return store_result(out, ErrorMarker{total.error()});
  if (*total == 0) return store_result(out, ErrorMarker{ErrorKind::Div0});
  store_result(out, Value::number(*part / *total));
}

void fn_sumproduct(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  std::vector<Grid> grids;
  grids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) grids.push_back(grid_of(args[i].value));
  if (grids.empty()) return store_result(out, ErrorMarker{ErrorKind::Value});
  for (const Grid& g : grids)
    if (!g.same_shape(grids.front())) return store_result(out, ErrorMarker{ErrorKind::Value});
  const std::size_t n = grids.front().size();
  double total = 0;
  for (std::size_t pos = 0; pos < n; ++pos) {
    double product = 1;
    for (const Grid& g : grids) {
      const Value& v = g.at(pos);
      switch (v.kind()) {
        case ValueKind::Number:
          product *= v.as_number();
          break;
        case ValueKind::Error:
          return store_result(out, ErrorMarker{v.as_error()});
        case ValueKind::Text:
          if (g.single) return store_result(out, ErrorMarker{ErrorKind::Value});
          product = 0;
          break;
        default:
          product = 0;
          break;
      }
    }
    total += product;
  }
  store_result(out, Value::number(total));
}

void fn_sumx2my2(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  sum_pairs(out, args, count, PairTerm::X2MY2);
}
void fn_sumx2py2(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  sum_pairs(out, args, count, PairTerm::X2PY2);
}
void fn_sumxmy2(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  sum_pairs(out, args, count, PairTerm::XMY2);
}

void fn_seriessum(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double xnm[3];
  for (std::size_t i = 0; i < 3; ++i) {
    auto v = arg_number(args, count, i);
    if (!v) return store_result(out, ErrorMarker{v.error()});
    xnm[i] = *v;
  }
  const double x = xnm[0];
  const double n = xnm[1];
  const double m = xnm[2];
  if (count < 4) return store_result(out, ErrorMarker{ErrorKind::Value});
  std::span<const Value> coefficients = element_list(args[3].value);
  double sum = 0;
  for (std::size_t k = 0; k < coefficients.size(); ++k) {
    const Value& a = coefficients[k];
    if (a.is_error()) return store_result(out, ErrorMarker{a.as_error()});
    if (!a.is_number()) return store_result(out, ErrorMarker{ErrorKind::Value});
    const double e = static_cast<double>(k) * m + n;
    double term = 0;
    if (x == 0) {
      if (e == 0) return store_result(out, ErrorMarker{ErrorKind::Num});
      if (e < 0) return store_result(out, ErrorMarker{ErrorKind::Div0});
    } else {
      if (x < 0 && e - std::trunc(e) != 0) return store_result(out, ErrorMarker{ErrorKind::Num});
      const double power = std::pow(x, e);
      if (!std::isfinite(power)) return store_result(out, ErrorMarker{ErrorKind::Num});
      term = power * a.as_number();
    }
    sum += term;
  }
  store_result(out, Value::number(sum));
}

}  // namespace tabulorix::functions
