// Cash flows: NPV, XNPV, IRR, XIRR, MIRR.
#include <cmath>
#include <functional>
#include <vector>

#include "base/unicode.h"
#include "tabulorix/core/input.h"
#include "tabulorix/functions/financial/financial_functions.h"
#include "tabulorix/functions/financial/financial_support.h"

namespace tabulorix::functions::financial {

namespace {

using core::Value;

struct DatedFlows {
  std::vector<double> amounts;
  std::vector<double> dates;
};

std::span<const Value> elements_of(const Value& v) {
  if (v.is_array()) return v.as_array().data;
  return std::span<const Value>(&v, 1);
}

std::expected<DatedFlows, ErrorKind> dated_cash_flows(Args args, std::size_t count,
                                                      std::size_t values_at) {
  if (values_at + 1 >= count || values_at + 1 >= args.size()) return fail(ErrorKind::Value);
  const auto values = elements_of(args[values_at].value);
  const auto dates = elements_of(args[values_at + 1].value);
  if (values.size() != dates.size() || values.empty()) return fail(ErrorKind::Num);
  DatedFlows out;
  out.amounts.reserve(values.size());
  out.dates.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Value& a = values[i];
    if (a.is_error()) return fail(a.as_error());
    if (!a.is_number()) return fail(ErrorKind::Value);
    const Value& d = dates[i];
    double date;
    if (d.is_number()) {
      date = d.as_number();
    } else if (d.is_text()) {
      auto parsed = core::parse_number_with_format(base::trim_white_space(d.as_text()), false);
      if (!parsed) return fail(ErrorKind::Value);
      date = parsed->number;
    } else if (d.is_error()) {
      return fail(d.as_error());
    } else {
      return fail(ErrorKind::Value);
    }
    out.amounts.push_back(a.as_number());
    out.dates.push_back(std::trunc(date));
  }
  for (double d : out.dates)
    if (!(d >= 0) || d < out.dates.front()) return fail(ErrorKind::Num);
  return out;
}

bool has_both_signs(const std::vector<double>& flows) {
  bool pos = false, neg = false;
  for (double v : flows) {
    pos |= v > 0;
    neg |= v < 0;
  }
  return pos && neg;
}

using Residual = std::function<double(double)>;

Result solve_internal_rate(const Residual& f, double guess) {
  const double starts[] = {guess, 0.1, 0.01, 0.5, -0.5, 1.0, 0.001, 5.0, -0.9, 10.0};
  double at_guess = f(guess);
  if (!std::isfinite(at_guess)) at_guess = 1e12;
  const double tolerance = 1e-7 * (1 + std::min(std::fabs(at_guess), 1e12));
  for (double x : starts) {
    for (int step = 0; step < 200; ++step) {
      const double fx = f(x);
      if (!std::isfinite(fx)) break;
      const double h = std::max(std::fabs(x), 0.001) * 1e-6;
      const double d = (f(x + h) - f(x - h)) / (h + h);
      if (d == 0 || !std::isfinite(d)) break;
      double next = x - fx / d;
      if (next <= -1) {
        next = (x - 1) * 0.5;
        if (next <= -1) next = -0.999999999;
      }
      if (std::fabs(next - x) < 1e-12 * std::max(std::fabs(next), 1.0)) {
        const double fn = f(next);
        if (std::isfinite(fn) && std::fabs(fn) < tolerance) return next;
        break;
      }
      x = next;
    }
  }
  static constexpr double kGrid[] = {-0.999999, -0.99, -0.9, -0.5, -0.2, 0,  0.05, 0.1,
                                     0.2,       0.5,   1,    2,    5,    10, 100,  1000};
  for (std::size_t i = 0; i + 1 < std::size(kGrid); ++i) {
    double lo = kGrid[i], hi = kGrid[i + 1];
    const double flo = f(lo), fhi = f(hi);
    if (!std::isfinite(flo) || !std::isfinite(fhi) || !(flo * fhi <= 0)) continue;
    const bool lo_negative = flo < 0;
    for (int step = 0; step < 200; ++step) {
      const double mid = (hi + lo) * 0.5;
      const bool mid_negative = f(mid) < 0;
      if (mid_negative == lo_negative)
        lo = mid;
      else
        hi = mid;
    }
    const double r = (lo + hi) * 0.5;
    if (std::isinf(r)) return fail(ErrorKind::Num);
    return r;
  }
  return fail(ErrorKind::Num);
}

double periodic_residual(const std::vector<double>& flows, double r) {
  double sum = 0, divisor = 1;
  for (std::size_t i = 0; i < flows.size(); ++i) {
    if (i > 0) divisor *= r + 1;
    sum += flows[i] / divisor;
  }
  return sum;
}

double dated_residual(const DatedFlows& flows, double r) {
  double sum = 0;
  for (std::size_t i = 0; i < flows.amounts.size(); ++i)
    sum += flows.amounts[i] / std::pow(r + 1, (flows.dates[i] - flows.dates[0]) / 365);
  return sum;
}

std::expected<std::vector<double>, ErrorKind> flows_of(Args args, std::size_t count) {
  if (count < 1 || args.empty()) return fail(ErrorKind::Value);
  return value_numbers(args[0].value);
}

}  // namespace

void fn_npv(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto rate = arg_number(args, count, 0);
  if (!rate) return store(out, fail(rate.error()));
  if (*rate == -1) return store(out, fail(ErrorKind::Div0));
  auto flows = arg_numbers(args.subspan(1), count - 1);
  if (!flows) return store(out, fail(flows.error()));
  double sum = 0, divisor = 1;
  for (double c : *flows) {
    divisor *= *rate + 1;
    sum += c / divisor;
  }
  store(out, sum);
}

void fn_xnpv(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto rate = arg_number(args, count, 0);
  if (!rate) return store(out, fail(rate.error()));
  if (*rate <= -1) return store(out, fail(ErrorKind::Num));
  auto flows = dated_cash_flows(args, count, 1);
  if (!flows) return store(out, fail(flows.error()));
  store(out, dated_residual(*flows, *rate));
}

void fn_irr(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto flows = flows_of(args, count);
  if (!flows) return store(out, fail(flows.error()));
  auto guess = arg_number_or(args, count, 1, 0.1);
  if (!guess) return store(out, fail(guess.error()));
  if (!has_both_signs(*flows)) return store(out, fail(ErrorKind::Num));
  store(out, solve_internal_rate([&](double r) { return periodic_residual(*flows, r); }, *guess));
}

void fn_xirr(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto flows = dated_cash_flows(args, count, 0);
  if (!flows) return store(out, fail(flows.error()));
  auto guess = arg_number_or(args, count, 2, 0.1);
  if (!guess) return store(out, fail(guess.error()));
  if (!has_both_signs(flows->amounts)) return store(out, fail(ErrorKind::Num));
  store(out, solve_internal_rate([&](double r) { return dated_residual(*flows, r); }, *guess));
}

void fn_mirr(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto flows = flows_of(args, count);
  if (!flows) return store(out, fail(flows.error()));
  auto finance = arg_number(args, count, 1);
  if (!finance) return store(out, fail(finance.error()));
  auto reinvest = arg_number(args, count, 2);
  if (!reinvest) return store(out, fail(reinvest.error()));
  const std::size_t n = flows->size();
  if (n <= 1) return store(out, fail(ErrorKind::Div0));
  double positive = 0, negative = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = (*flows)[i];
    if (v > 0)
      positive += v / std::pow(*reinvest + 1, double(i));
    else if (v < 0)
      negative += v / std::pow(*finance + 1, double(i));
  }
  if (negative == 0) return store(out, fail(ErrorKind::Div0));
  const double m = double(n - 1);
  store(out, std::pow(std::pow(*reinvest + 1, m) * (-positive) / negative, 1 / m) - 1);
}

}  // namespace tabulorix::functions::financial
