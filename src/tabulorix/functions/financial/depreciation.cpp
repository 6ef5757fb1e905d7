// Depreciation: SLN, SYD, DB, DDB, VDB and the French AMORLINC / AMORDEGRC.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tabulorix/functions/date/day_count.h"
#include "tabulorix/functions/financial/financial_functions.h"
#include "tabulorix/functions/financial/financial_support.h"

namespace tabulorix::functions::financial {

namespace {

using core::Value;

constexpr double kMaxPeriods = 10'000'000;
constexpr double kMaxFrenchPeriods = 1'000'000;
constexpr double kLastSerial = 2'958'465;

std::vector<double> declining_balance_schedule(double cost, double salvage, double life,
                                               double factor, bool no_switch, std::size_t n) {
  std::vector<double> out;
  out.reserve(n);
  double book = cost, fixed = 0;
  bool switched = false;
  for (std::size_t i = 0; i < n; ++i) {
    const double rest = std::max(book - salvage, 0.0);
    double d;
    if (switched) {
      d = std::min(fixed, rest);
    } else {
      d = std::min(factor * book / life, rest);
      if (!no_switch) {
        const double left = life - double(i);
        const double sl = left > 0 ? (book - salvage) / std::max(left, 1.0) : 0.0;
        if (sl > d) {
          switched = true;
          fixed = sl;
          d = std::min(sl, rest);
        }
      }
    }
    out.push_back(d);
    book -= d;
  }
  return out;
}

// AMORLINC and AMORDEGRC share their reading and checks.
struct FrenchArgs {
  double cost, purchased, first_period, salvage, period, rate;
  int basis;
};

std::expected<FrenchArgs, ErrorKind> french_args(Args args, std::size_t count, bool degressive) {
  FrenchArgs a{};
  auto cost = arg_number(args, count, 0);
  if (!cost) return fail(cost.error());
  a.cost = *cost;
  for (std::size_t i : {1u, 2u}) {
    auto d = arg_number(args, count, i);
    if (!d) return fail(d.error());
    const double t = std::trunc(*d);
    if (!(t >= 0 && t <= kLastSerial)) return fail(ErrorKind::Num);
    (i == 1 ? a.purchased : a.first_period) = t;
  }
  auto rest = arg_number(args, count, 3);
  if (!rest) return fail(rest.error());
  a.salvage = *rest;
  auto period = arg_number(args, count, 4);
  if (!period) return fail(period.error());
  a.period = std::trunc(*period);
  auto rate = arg_number(args, count, 5);
  if (!rate) return fail(rate.error());
  a.rate = *rate;
  auto basis = date::arg_basis(args, count, 6);
  if (!basis) return fail(basis.error());
  a.basis = *basis;
  if (a.purchased > a.first_period || a.cost < a.salvage || a.cost < 0 || a.salvage < 0 ||
      a.period < 0 || a.rate <= 0)
    return fail(ErrorKind::Num);
  if (degressive && a.period > kMaxFrenchPeriods) return fail(ErrorKind::Num);
  return a;
}

double round_whole(double x) { return std::round(x); }

}  // namespace

void fn_sln(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<3>(args, count);
  if (!v) return store(out, fail(v.error()));
  const auto [cost, salvage, life] = *v;
  if (life == 0) return store(out, fail(ErrorKind::Div0));
  store(out, (cost - salvage) / life);
}

void fn_syd(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<4>(args, count);
  if (!v) return store(out, fail(v.error()));
  const auto [cost, salvage, life, per] = *v;
  if (salvage < 0 || per > life || life <= 0 || per <= 0) return store(out, fail(ErrorKind::Num));
  store(out, ((life - per + 1) * (cost - salvage)) * 2 / ((1 + life) * life));
}

void fn_db(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<4>(args, count);
  if (!v) return store(out, fail(v.error()));
  auto month_arg = arg_number_or(args, count, 4, 12);
  if (!month_arg) return store(out, fail(month_arg.error()));
  const auto [cost, salvage, life, period_arg] = *v;
  const double period = std::trunc(period_arg), month = std::trunc(*month_arg);
  if (cost < 0 || salvage < 0 || life <= 0 || period <= 0 || month < 1 || month > 12)
    return store(out, fail(ErrorKind::Num));
  const double m = std::trunc(life);
  const double last = month == 12 ? m : m + 1;
  if (period > kMaxPeriods || period > std::max(last, 1.0)) return store(out, fail(ErrorKind::Num));
  if (cost == 0) return store(out, 0.0);
  const double r = round_decimal(1 - std::pow(salvage / cost, 1 / life), 3);
  double sum = 0, d = 0;
  for (double u = 1; u <= period; u += 1) {
    if (u == 1) {
      d = ((cost * r) * month) / 12;
    } else {
      d = (cost - sum) * r;
      if (u == m + 1) d = d * (12 - month) / 12;
    }
    sum += d;
  }
  store(out, d);
}

void fn_ddb(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<4>(args, count);
  if (!v) return store(out, fail(v.error()));
  auto factor = arg_number_or(args, count, 4, 2);
  if (!factor) return store(out, fail(factor.error()));
  const auto [cost, salvage, life, period] = *v;
  if (life < period || cost < 0 || salvage < 0 || life <= 0 || period <= 0)
    return store(out, fail(ErrorKind::Num));
  if (*factor <= 0) return store(out, fail(ErrorKind::Num));
  double q = *factor / life;
  double before;
  if (q >= 1) {
    q = 1;
    before = period == 1 ? cost : 0;
  } else {
    before = cost * std::pow(1 - q, period - 1);
  }
  const double after = cost * std::pow(1 - q, period);
  store(out, std::max(before - std::max(salvage, after), 0.0));
}

void fn_vdb(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<5>(args, count);
  if (!v) return store(out, fail(v.error()));
  auto factor = arg_number_or(args, count, 5, 2);
  if (!factor) return store(out, fail(factor.error()));
  auto no_switch = arg_bool_or(args, count, 6, false);
  if (!no_switch) return store(out, fail(no_switch.error()));
  const auto [cost, salvage, life, start, end] = *v;
  if (life < end || cost < 0 || salvage < 0 || life <= 0 || start < 0 || start > end ||
      *factor <= 0)
    return store(out, fail(ErrorKind::Num));
  const double n = std::ceil(end);
  if (n > kMaxPeriods) return store(out, fail(ErrorKind::Num));
  const auto schedule =
      declining_balance_schedule(cost, salvage, life, *factor, *no_switch, std::size_t(n));
  double sum = 0;
  for (std::size_t k = 0; k < schedule.size(); ++k) {
    const double kk = double(k);
    sum += schedule[k] * std::max(0.0, std::min(kk + 1, end) - std::max(start, kk));
  }
  store(out, sum);
}

void fn_amorlinc(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto a = french_args(args, count, false);
  if (!a) return store(out, fail(a.error()));
  auto y = date::year_fraction(context.date_system() != 0, a->purchased, a->first_period, a->basis);
  if (!y) return store(out, fail(y.error()));
  const double first = std::min(*y * (a->rate * a->cost), a->cost - a->salvage);
  if (a->period == 0) return store(out, first);
  store(out, std::min(a->rate * a->cost, std::max(0.0, ((a->cost - a->salvage) - first) -
                                                           (a->period - 1) * (a->rate * a->cost))));
}

void fn_amordegrc(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto a = french_args(args, count, true);
  if (!a) return store(out, fail(a.error()));
  auto y = date::year_fraction(context.date_system() != 0, a->purchased, a->first_period, a->basis);
  if (!y) return store(out, fail(y.error()));
  const double life = 1 / a->rate;
  const double c = life < 3 ? 1 : life < 5 ? 1.5 : life <= 6 ? 2 : 2.5;
  const double first = round_whole(*y * (a->rate * c) * a->cost);
  if (a->period == 0) return store(out, first);
  double value = a->cost - first;
  double remaining = value - a->salvage;
  double d = 0;
  for (double e = 1; e <= a->period; e += 1) {
    d = round_whole((a->rate * c) * value);
    remaining -= d;
    if (remaining < 0) {
      return store(out, a->period - e <= 1 ? round_whole(value * 0.5) : 0.0);
    }
    value -= d;
  }
  store(out, d);
}

}  // namespace tabulorix::functions::financial
