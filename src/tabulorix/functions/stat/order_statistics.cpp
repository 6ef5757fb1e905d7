// MEDIAN, the modes, LARGE/SMALL, ranks, percentiles and quartiles, PERCENTRANK, TRIMMEAN,
// FREQUENCY and PROB.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/decimal.h"
#include "tabulorix/functions/math/math_support.h"
#include "tabulorix/functions/regression/paired_numbers.h"
#include "tabulorix/functions/stat/list_routines.h"
#include "tabulorix/functions/stat/stat_functions.h"

namespace tabulorix::functions {

using core::Value;
using core::ValueKind;

namespace {

using Routine = std::expected<double, ErrorKind> (*)(std::vector<double>&, double);

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

const Value& arg_value(Args args, std::size_t count, std::size_t i) {
  static const Value kEmpty;
  return i < count && i < args.size() ? args[i].value : kEmpty;
}

// The numbers of the modes: typed text and logicals are skipped like referenced ones, and an
// Empty argument (an omitted one or a single empty cell) is refused.
std::expected<std::vector<double>, ErrorKind> mode_numbers(Args args, std::size_t count) {
  std::vector<double> xs;
  for (std::size_t i = 0; i < count; ++i) {
    const Value& v = args[i].value;
    switch (v.kind()) {
      case ValueKind::Number:
        xs.push_back(v.as_number());
        break;
      case ValueKind::Array: {
        const auto& data = v.as_array().data;
        xs.reserve(xs.size() + data.size());
        for (const Value& e : data) {
          if (e.is_number()) xs.push_back(e.as_number());
          if (e.is_error()) return fail(e.as_error());
        }
        break;
      }
      case ValueKind::Error:
        return fail(v.as_error());
      case ValueKind::Empty:
        return fail(ErrorKind::Value);
      default:
        break;
    }
  }
  return xs;
}

// Data argument 0 and number argument 1, then the routine.
void data_and_number(Value& out, Args args, std::size_t count, Routine routine) {
  auto xs = value_numbers(arg_value(args, count, 0));
  if (!xs) return store_number(out, fail(xs.error()));
  auto p = arg_number(args, count, 1);
  if (!p) return store_number(out, fail(p.error()));
  store_number(out, routine(*xs, *p));
}

void rank(Value& out, Args args, std::size_t count, bool average) {
  auto number = arg_number(args, count, 0);
  if (!number) return store_number(out, fail(number.error()));
  auto xs = value_numbers(arg_value(args, count, 1));
  if (!xs) return store_number(out, fail(xs.error()));
  auto order = arg_number_or(args, count, 2, 0);
  if (!order) return store_number(out, fail(order.error()));
  double equal = 0;
  double before = 0;
  for (double x : *xs) {
    if (x == *number) equal += 1;
    if (*order == 0 ? x > *number : x < *number) before += 1;
  }
  if (equal == 0) return store_number(out, fail(ErrorKind::NA));
  store_number(out, average ? before + 1 + (equal - 1) * 0.5 : before + 1);
}

// The fraction written with 14 decimals (correctly rounded, halves to even) and read back.
double round_to_14_decimals(double x) {
  auto back = base::parse_decimal(base::format_precision(x, base::FloatLayout::Fixed, 14));
  return back ? *back : x;
}

void percentrank(Value& out, Args args, std::size_t count, bool exclusive) {
  auto xs = value_numbers(arg_value(args, count, 0));
  if (!xs) return store_number(out, fail(xs.error()));
  std::sort(xs->begin(), xs->end());
  auto x = arg_number(args, count, 1);
  if (!x) return store_number(out, fail(x.error()));
  auto significance = arg_number_or(args, count, 2, 3);
  if (!significance) return store_number(out, fail(significance.error()));
  const double d = std::trunc(*significance);
  if (!(d >= 1) || xs->empty()) return store_number(out, fail(ErrorKind::Num));
  if (d >= 309) return store_number(out, fail(ErrorKind::Div0));
  const double n = static_cast<double>(xs->size());
  if (*x < xs->front() || *x > xs->back()) return store_number(out, fail(ErrorKind::NA));
  auto fraction_of = [&](double v) {
    const double less =
        static_cast<double>(std::lower_bound(xs->begin(), xs->end(), v) - xs->begin());
    if (exclusive) return (less + 1) / (n + 1);
    return n <= 1 ? 1.0 : less / (n - 1);
  };
  double fraction;
  auto at = std::lower_bound(xs->begin(), xs->end(), *x);
  if (*at == *x) {
    fraction = fraction_of(*x);
  } else {
    const double h = *at;
    const double g = *(at - 1);
    const double fg = fraction_of(g);
    fraction = fg + (fraction_of(h) - fg) * ((*x - g) / (h - g));
  }
  double result;
  if (d < 15) {
    const double t = std::pow(10.0, d);
    result = std::floor(fraction * t + 1e-9) / t;
  } else {
    result = round_to_14_decimals(fraction);
  }
  store_number(out, result);
}

}  // namespace

void fn_median(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = arg_numbers(args, count);
  if (!xs) return store_number(out, fail(xs.error()));
  store_number(out, median_of(*xs));
}

void fn_mode_sngl(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = mode_numbers(args, count);
  if (!xs) return store_number(out, fail(xs.error()));
  store_number(out, mode_single(*xs));
}

void fn_mode_mult(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = mode_numbers(args, count);
  if (!xs) return store_number(out, fail(xs.error()));
  auto modes = most_frequent_values(*xs);
  if (modes.empty()) return store_number(out, fail(ErrorKind::NA));
  std::vector<Value> cells;
  cells.reserve(modes.size());
  for (double m : modes) cells.push_back(Value::number(m == 0 ? 0.0 : m));
  const std::size_t rows = cells.size();
  store_result(out, array_result(rows, 1, std::move(cells)));
}

void fn_large(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  data_and_number(out, args, count,
                  [](std::vector<double>& xs, double k) { return kth_value(xs, k, true); });
}
void fn_small(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  data_and_number(out, args, count,
                  [](std::vector<double>& xs, double k) { return kth_value(xs, k, false); });
}
void fn_rank_eq(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  rank(out, args, count, false);
}
void fn_rank_avg(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  rank(out, args, count, true);
}
void fn_percentile_inc(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  data_and_number(out, args, count, percentile_inc);
}
void fn_percentile_exc(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  data_and_number(out, args, count, percentile_exc);
}
void fn_quartile_inc(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  data_and_number(out, args, count, quartile_inc);
}
void fn_quartile_exc(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  data_and_number(out, args, count, quartile_exc);
}
void fn_percentrank_inc(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  percentrank(out, args, count, false);
}
void fn_percentrank_exc(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  percentrank(out, args, count, true);
}

void fn_trimmean(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = value_numbers(arg_value(args, count, 0));
  if (!xs) return store_number(out, fail(xs.error()));
  auto percent = arg_number(args, count, 1);
  if (!percent) return store_number(out, fail(percent.error()));
  if (!(*percent >= 0 && *percent < 1) || xs->empty())
    return store_number(out, fail(ErrorKind::Num));
  std::sort(xs->begin(), xs->end());
  const std::size_t n = xs->size();
  const auto t = static_cast<std::size_t>(std::floor(*percent * static_cast<double>(n) * 0.5));
  const std::span<const double> kept(xs->data() + t, n - 2 * t);
  store_number(out, plain_sum(kept) / static_cast<double>(kept.size()));
}

void fn_frequency(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto data = value_numbers(arg_value(args, count, 0));
  if (!data) return store_number(out, fail(data.error()));
  auto bins = value_numbers(arg_value(args, count, 1));
  if (!bins) return store_number(out, fail(bins.error()));
  if (bins->empty()) {
    std::vector<Value> one{Value::number(static_cast<double>(data->size()))};
    return store_result(out, array_result(1, 1, std::move(one)));
  }
  const std::size_t m = bins->size();
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return (*bins)[a] < (*bins)[b]; });
  std::vector<double> sorted(m);
  for (std::size_t i = 0; i < m; ++i) sorted[i] = (*bins)[order[i]];
  std::vector<double> counts(m + 1, 0.0);
  for (double x : *data) {
    const auto at = static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), x) -
                                             sorted.begin());
    counts[at < m ? order[at] : m] += 1;
  }
  std::vector<Value> cells;
  cells.reserve(m + 1);
  for (double c : counts) cells.push_back(Value::number(c));
  store_result(out, array_result(m + 1, 1, std::move(cells)));
}

void fn_prob(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto pairs = paired_numbers(args, count, 0, 1);
  if (!pairs) return store_number(out, fail(pairs.error()));
  auto lower = arg_number(args, count, 2);
  if (!lower) return store_number(out, fail(lower.error()));
  double upper = *lower;
  if (count > 3 && !args[3].omitted()) {
    auto u = arg_number(args, count, 3);
    if (!u) return store_number(out, fail(u.error()));
    upper = *u;
  }
  const auto& xs = pairs->first;
  const auto& ps = pairs->second;
  if (ps.empty()) return store_number(out, fail(ErrorKind::Num));
  double total = -0.0;
  for (double p : ps) {
    if (!(p > 0 && p <= 1)) return store_number(out, fail(ErrorKind::Num));
    total += p;
  }
  if (!(std::fabs(total - 1) <= 1e-7)) return store_number(out, fail(ErrorKind::Num));
  double sum = -0.0;
  for (std::size_t i = 0; i < xs.size(); ++i)
    if (*lower <= xs[i] && xs[i] <= upper) sum += ps[i];
  store_number(out, sum);
}

}  // namespace tabulorix::functions
