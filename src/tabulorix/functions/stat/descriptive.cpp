// Means, variances, deviations, counts, MIN/MAX and the shape statistics (KURT, SKEW, SKEW.P).
#include <algorithm>
#include <cmath>

#include "tabulorix/functions/math/math_support.h"
#include "tabulorix/functions/stat/list_routines.h"
#include "tabulorix/functions/stat/stat_functions.h"

namespace tabulorix::functions {

using core::Value;
using core::ValueKind;

namespace {

using Numbers = std::expected<std::vector<double>, ErrorKind>;
using Reader = Numbers (*)(Args, std::size_t);

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

double mean_of(const std::vector<double>& xs) {
  return plain_sum(xs) / static_cast<double>(xs.size());
}

double ss_of(const std::vector<double>& xs) { return squared_deviations(xs, mean_of(xs)); }

enum class Spread { Sample, Population };
enum class Root { No, Yes };

void variance(Value& out, Args args, std::size_t count, Reader read, Spread spread, Root root) {
  auto xs = read(args, count);
  if (!xs) return store_number(out, fail(xs.error()));
  const double n = static_cast<double>(xs->size());
  const double need = spread == Spread::Sample ? 2 : 1;
  if (n < need) return store_number(out, fail(ErrorKind::Div0));
  double v = ss_of(*xs) / (spread == Spread::Sample ? n - 1 : n);
  if (root == Root::Yes) v = std::sqrt(v);
  store_number(out, v);
}

void mean(Value& out, Args args, std::size_t count, Reader read) {
  auto xs = read(args, count);
  if (!xs) return store_number(out, fail(xs.error()));
  if (xs->empty()) return store_number(out, fail(ErrorKind::Div0));
  store_number(out, mean_of(*xs));
}

void extreme(Value& out, Args args, std::size_t count, Reader read, bool largest) {
  auto xs = read(args, count);
  if (!xs) return store_number(out, fail(xs.error()));
  if (xs->empty()) return store_number(out, 0.0);
  store_number(out, largest ? *std::max_element(xs->begin(), xs->end())
                            : *std::min_element(xs->begin(), xs->end()));
}

// Sum of z^p over z = (x - m) / s in list order from -0 (p 3 or 4).
double standardized_power_sum(const std::vector<double>& xs, double m, double s, int p) {
  double sum = -0.0;
  for (double x : xs) {
    const double z = (x - m) / s;
    sum += p == 4 ? (z * z) * (z * z) : z * z * z;
  }
  return sum;
}

}  // namespace

void fn_average(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  mean(out, args, count, arg_numbers);
}
void fn_averagea(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  mean(out, args, count, arg_numbers_a);
}
void fn_var_s(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  variance(out, args, count, arg_numbers, Spread::Sample, Root::No);
}
void fn_vara(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  variance(out, args, count, arg_numbers_a, Spread::Sample, Root::No);
}
void fn_var_p(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  variance(out, args, count, arg_numbers, Spread::Population, Root::No);
}
void fn_varpa(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  variance(out, args, count, arg_numbers_a, Spread::Population, Root::No);
}
void fn_stdev_s(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  variance(out, args, count, arg_numbers, Spread::Sample, Root::Yes);
}
void fn_stdeva(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  variance(out, args, count, arg_numbers_a, Spread::Sample, Root::Yes);
}
void fn_stdev_p(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  variance(out, args, count, arg_numbers, Spread::Population, Root::Yes);
}
void fn_stdevpa(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  variance(out, args, count, arg_numbers_a, Spread::Population, Root::Yes);
}
void fn_min(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  extreme(out, args, count, arg_numbers, false);
}
void fn_mina(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  extreme(out, args, count, arg_numbers_a, false);
}
void fn_max(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  extreme(out, args, count, arg_numbers, true);
}
void fn_maxa(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  extreme(out, args, count, arg_numbers_a, true);
}

void fn_count(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const FunctionArg& a = args[i];
    const Value& v = a.value;
    switch (v.kind()) {
      case ValueKind::Number:
        n += 1;
        break;
      case ValueKind::Text:
        if (!a.from_reference && text_to_number_1900(v.as_text())) n += 1;
        break;
      case ValueKind::Bool:
        if (!a.from_reference) n += 1;
        break;
      case ValueKind::Array:
        for (const Value& e : v.as_array().data)
          if (e.is_number()) n += 1;
        break;
      default:
        break;
    }
  }
  store_number(out, n);
}

void fn_counta(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const FunctionArg& a = args[i];
    const Value& v = a.value;
    if (v.is_array()) {
      for (const Value& e : v.as_array().data)
        if (!e.is_empty()) n += 1;
    } else if (!v.is_empty() || !a.from_reference) {
      n += 1;
    }
  }
  store_number(out, n);
}

void fn_countblank(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto blank = [](const Value& v) { return v.is_empty() || (v.is_text() && v.as_text().empty()); };
  double n = 0;
  if (count >= 1) {
    const Value& v = args[0].value;
    if (v.is_array()) {
      for (const Value& e : v.as_array().data)
        if (blank(e)) n += 1;
    } else if (blank(v)) {
      n = 1;
    }
  }
  store_number(out, n);
}

void fn_devsq(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = arg_numbers(args, count);
  if (!xs) return store_number(out, fail(xs.error()));
  if (xs->empty()) return store_number(out, fail(ErrorKind::Num));
  store_number(out, ss_of(*xs));
}

void fn_avedev(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = arg_numbers(args, count);
  if (!xs) return store_number(out, fail(xs.error()));
  if (xs->empty()) return store_number(out, fail(ErrorKind::Num));
  const double m = mean_of(*xs);
  double s = -0.0;
  for (double x : *xs) s += std::fabs(x - m);
  store_number(out, s / static_cast<double>(xs->size()));
}

void fn_geomean(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = arg_numbers(args, count);
  if (!xs) return store_number(out, fail(xs.error()));
  if (xs->empty()) return store_number(out, fail(ErrorKind::Num));
  for (double x : *xs)
    if (x <= 0) return store_number(out, fail(ErrorKind::Num));
  double s = -0.0;
  for (double x : *xs) s += std::log(x);
  store_number(out, std::exp(s / static_cast<double>(xs->size())));
}

void fn_harmean(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = arg_numbers(args, count);
  if (!xs) return store_number(out, fail(xs.error()));
  if (xs->empty()) return store_number(out, fail(ErrorKind::NA));
  for (double x : *xs)
    if (x <= 0) return store_number(out, fail(ErrorKind::Num));
  double s = -0.0;
  for (double x : *xs) s += 1 / x;
  store_number(out, static_cast<double>(xs->size()) / s);
}

void fn_kurt(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = arg_numbers(args, count);
  if (!xs) return store_number(out, fail(xs.error()));
  const double n = static_cast<double>(xs->size());
  if (n < 4) return store_number(out, fail(ErrorKind::Div0));
  const double m = mean_of(*xs);
  const double s2 = squared_deviations(*xs, m) / (n - 1);
  if (s2 == 0) return store_number(out, fail(ErrorKind::Div0));
  const double z4 = standardized_power_sum(*xs, m, std::sqrt(s2), 4);
  const double a = n * (n + 1) / ((n - 1) * (n - 2) * (n - 3));
  const double b = 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3));
  store_number(out, z4 * a - b);
}

void fn_skew(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = arg_numbers(args, count);
  if (!xs) return store_number(out, fail(xs.error()));
  const double n = static_cast<double>(xs->size());
  if (n < 3) return store_number(out, fail(ErrorKind::Div0));
  const double m = mean_of(*xs);
  const double s2 = squared_deviations(*xs, m) / (n - 1);
  if (s2 == 0) return store_number(out, fail(ErrorKind::Div0));
  const double z3 = standardized_power_sum(*xs, m, std::sqrt(s2), 3);
  store_number(out, n / ((n - 2) * (n - 1)) * z3);
}

void fn_skew_p(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = arg_numbers(args, count);
  if (!xs) return store_number(out, fail(xs.error()));
  const double n = static_cast<double>(xs->size());
  if (n == 0) return store_number(out, fail(ErrorKind::Div0));
  const double m = mean_of(*xs);
  const double s2 = squared_deviations(*xs, m) / n;
  if (s2 == 0) return store_number(out, fail(ErrorKind::Div0));
  store_number(out, standardized_power_sum(*xs, m, std::sqrt(s2), 3) / n);
}

void fn_standardize(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double v[3];
  for (std::size_t i = 0; i < 3; ++i) {
    auto x = arg_number(args, count, i);
    if (!x) return store_number(out, fail(x.error()));
    v[i] = *x;
  }
  if (v[2] <= 0) return store_number(out, fail(ErrorKind::Num));
  store_number(out, (v[0] - v[1]) / v[2]);
}

}  // namespace tabulorix::functions
