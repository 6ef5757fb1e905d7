// Time value of money: annuities (PMT … RATE), cumulative payments, growth rates.
#include <array>
#include <cmath>

#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/financial/financial_functions.h"
#include "tabulorix/functions/financial/financial_support.h"

namespace tabulorix::functions::financial {

namespace {

using core::Value;

constexpr double kSmallestNormal = 2.2250738585072014e-308;

double flush(double x) { return std::fabs(x) < kSmallestNormal ? 0.0 : x; }

struct Annuity {
  double n, pmt, pv, fv, t;

  // The residual of the annuity equation at rate x, and its scale.
  void residual(double x, double& f, double& scale) const {
    if (x != 0) {
      const double p = std::pow(x + 1, n);
      const double a = (p - 1) * ((1 / x + t) * pmt);
      const double b = p * pv;
      f = (b + a) + fv;
      scale = std::fabs(b) + std::fabs(a) + std::fabs(fv);
    } else {
      f = (n * pmt + pv) + fv;
      scale = std::fabs(n * pmt) + std::fabs(pv) + std::fabs(fv);
    }
  }
};

enum class Accept { No, Yes, Fail };

Accept acceptance(const Annuity& a, double x_new, double x_prev, double& f_new) {
  double scale;
  a.residual(x_new, f_new, scale);
  if (!(std::fabs(x_new - x_prev) < 1e-7)) return Accept::No;
  if (!(std::fabs(f_new) < 1e-7 || std::fabs(f_new) <= 1e-12 * scale)) return Accept::No;
  return x_new - 1e-7 > -1 ? Accept::Yes : Accept::Fail;
}

Result solve_annuity_rate(double n, double pmt, double pv, double fv, double t, double guess) {
  const Annuity a{n, pmt, pv, fv, t};
  double scale;
  double x0 = guess, f0;
  a.residual(x0, f0, scale);
  if (!std::isfinite(f0)) return fail(ErrorKind::Num);
  double x1 = f0 >= 0 ? x0 - 0.001 : x0 + 0.001, f1;
  a.residual(x1, f1, scale);
  if (!std::isfinite(f1)) return fail(ErrorKind::Num);
  double delta = flush(f1 - f0);
  if (delta == 0) {
    double f;
    return acceptance(a, x1, x0, f) == Accept::Yes ? Result(x1) : fail(ErrorKind::Num);
  }
  for (int step = 1; step <= 200; ++step) {
    const double u = flush((x1 - x0) * f1);
    const double x2 = x1 - u / delta;
    if (!std::isfinite(x2)) return fail(ErrorKind::Num);
    double f2;
    const Accept acc = acceptance(a, x2, x1, f2);
    if (!std::isfinite(f2)) return fail(ErrorKind::Num);
    if (acc == Accept::Yes) return x2;
    if (acc == Accept::Fail) return fail(ErrorKind::Num);
    if (step == 200) {
      if (std::fabs(x2 - x1) < 1e-4 && std::fabs(f2) < 1e-4 && x2 - 1e-4 > -1) return x2;
      return fail(ErrorKind::Num);
    }
    delta = flush(f2 - f1);
    if (delta == 0) {
      double f;
      return acceptance(a, x2, x1, f) == Accept::Yes ? Result(x2) : fail(ErrorKind::Num);
    }
    x0 = x1;
    f0 = f1;
    x1 = x2;
    f1 = f2;
  }
  return fail(ErrorKind::Num);
}

Result cumulative_payment(Args args, std::size_t count, bool principal) {
  auto a = cumulative_payment_args(args, count);
  if (!a) return fail(a.error());
  const double p = annuity_payment(a->rate, a->nper, a->pv, 0, a->type);
  double sum = 0;
  for (double per = a->start_period; per <= a->end_period; per += 1) {
    const double i = interest_part(a->rate, per, a->nper, a->pv, 0, a->type);
    sum += principal ? p - i : i;
  }
  return sum;
}

// rate, per, nper, pv, [fv], [type] of IPMT and PPMT.
struct PeriodArgs {
  double rate, per, nper, pv, fv, type;
};

std::expected<PeriodArgs, ErrorKind> period_args(Args args, std::size_t count) {
  auto v = read_numbers<4>(args, count);
  if (!v) return fail(v.error());
  auto fv = arg_number_or(args, count, 4, 0);
  if (!fv) return fail(fv.error());
  auto type = arg_payment_type(args, count, 5);
  if (!type) return fail(type.error());
  const PeriodArgs p{(*v)[0], (*v)[1], (*v)[2], (*v)[3], *fv, *type};
  if (p.nper == 0 || !(p.per >= 1 && p.per <= p.nper)) return fail(ErrorKind::Num);
  return p;
}

// The three leading numbers, an optional fourth (default 0) and the payment type.
std::expected<std::array<double, 5>, ErrorKind> annuity_args(Args args, std::size_t count) {
  auto v = read_numbers<3>(args, count);
  if (!v) return fail(v.error());
  auto fourth = arg_number_or(args, count, 3, 0);
  if (!fourth) return fail(fourth.error());
  auto type = arg_payment_type(args, count, 4);
  if (!type) return fail(type.error());
  return std::array<double, 5>{(*v)[0], (*v)[1], (*v)[2], *fourth, *type};
}

}  // namespace

std::expected<double, ErrorKind> arg_payment_type(Args args, std::size_t count, std::size_t i) {
  if (i >= count || i >= args.size()) return 0.0;
  auto n = arg_number(args, count, i);
  if (!n) return fail(n.error());
  return *n != 0 ? 1.0 : 0.0;
}

double annuity_payment(double r, double n, double pv, double fv, double t) {
  if (r == 0) return -(pv + fv) / n;
  if (r <= -1) return NAN;
  const double l = std::log1p(r);
  const double g = std::expm1(n * l);
  const double h = r * t + 1;
  if (g > 0) return -(r / g * (fv + pv) + r * pv) / h;
  if (g > -0.5) return r * (-(g * pv + (fv + pv))) / (h * g);
  return r * (-(fv + pv * std::exp(n * l))) / (h * g);
}

double interest_part(double r, double per, double n, double pv, double fv, double t) {
  if (per == 1 && t == 1) return 0;
  if (r == 0) {
    double result = -(pv - (per - 1) * ((fv + pv) / n)) * r;
    if (t == 1) result /= r + 1;
    return result;
  }
  const double p = annuity_payment(r, n, pv, fv, t);
  const double m = std::pow(r + 1, per - 1);
  const double h = r * t + 1;
  double result = -((m - 1) * (h * p) / r + pv * m) * r;
  if (t == 1) result /= r + 1;
  return result;
}

void fn_pmt(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = annuity_args(args, count);
  if (!v) return store(out, fail(v.error()));
  const auto [rate, nper, pv, fv, type] = *v;
  if (nper == 0) return store(out, fail(ErrorKind::Num));
  store(out, annuity_payment(rate, nper, pv, fv, type));
}

void fn_ipmt(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto p = period_args(args, count);
  if (!p) return store(out, fail(p.error()));
  store(out, interest_part(p->rate, p->per, p->nper, p->pv, p->fv, p->type));
}

void fn_ppmt(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto p = period_args(args, count);
  if (!p) return store(out, fail(p.error()));
  store(out, annuity_payment(p->rate, p->nper, p->pv, p->fv, p->type) -
                 interest_part(p->rate, p->per, p->nper, p->pv, p->fv, p->type));
}

void fn_pv(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = annuity_args(args, count);
  if (!v) return store(out, fail(v.error()));
  const auto [rate, nper, pmt, fv, type] = *v;
  if (rate == 0) return store(out, -(nper * pmt + fv));
  const double d = std::pow(rate + 1, nper);
  store(out, -(fv + (d - 1) * (pmt * (type * rate + 1)) / rate) / d);
}

void fn_fv(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = annuity_args(args, count);
  if (!v) return store(out, fail(v.error()));
  const auto [rate, nper, pmt, pv, type] = *v;
  if (rate == 0) return store(out, -(pmt * nper + pv));
  const double c = std::pow(rate + 1, nper);
  store(out, -((c - 1) * (pmt * (type * rate + 1)) / rate + pv * c));
}

void fn_nper(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = annuity_args(args, count);
  if (!v) return store(out, fail(v.error()));
  const auto [rate, pmt, pv, fv, type] = *v;
  if (rate == 0) {
    if (pmt == 0) return store(out, fail(ErrorKind::Num));
    return store(out, -(pv + fv) / pmt);
  }
  const double q = pmt * (type * rate + 1);
  const double d = pv * rate + q;
  if (d == 0 || rate <= -1) return store(out, fail(ErrorKind::Num));
  const double x = (q - fv * rate) / d;
  if (!(x > 0)) return store(out, fail(ErrorKind::Num));
  store(out, std::log(x) / std::log(rate + 1));
}

void fn_rate(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = annuity_args(args, count);
  if (!v) return store(out, fail(v.error()));
  auto guess = arg_number_or(args, count, 5, 0.1);
  if (!guess) return store(out, fail(guess.error()));
  const auto [nper, pmt, pv, fv, type] = *v;
  if (nper <= 0) return store(out, fail(ErrorKind::Num));
  if (*guess <= -1) return store(out, fail(ErrorKind::Value));
  store(out, solve_annuity_rate(nper, pmt, pv, fv, type, *guess));
}

void fn_cumipmt(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store(out, cumulative_payment(args, count, false));
}
void fn_cumprinc(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  store(out, cumulative_payment(args, count, true));
}

void fn_ispmt(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<4>(args, count);
  if (!v) return store(out, fail(v.error()));
  const auto [rate, per, nper, pv] = *v;
  if (nper == 0) return store(out, fail(ErrorKind::Div0));
  store(out, (per / nper - 1) * (rate * pv));
}

void fn_pduration(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<3>(args, count);
  if (!v) return store(out, fail(v.error()));
  const auto [rate, pv, fv] = *v;
  if (rate <= 0 || pv <= 0 || fv <= 0) return store(out, fail(ErrorKind::Num));
  store(out, (std::log(fv) - std::log(pv)) / std::log(rate + 1));
}

void fn_rri(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<3>(args, count);
  if (!v) return store(out, fail(v.error()));
  const auto [nper, pv, fv] = *v;
  if (nper <= 0 || pv == 0) return store(out, fail(ErrorKind::Num));
  store(out, std::pow(fv / pv, 1 / nper) - 1);
}

void fn_effect(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<2>(args, count);
  if (!v) return store(out, fail(v.error()));
  const double rate = (*v)[0], npery = std::trunc((*v)[1]);
  if (rate <= 0 || npery < 1) return store(out, fail(ErrorKind::Num));
  store(out, std::pow(rate / npery + 1, npery) - 1);
}

void fn_nominal(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto v = read_numbers<2>(args, count);
  if (!v) return store(out, fail(v.error()));
  const double rate = (*v)[0], npery = std::trunc((*v)[1]);
  if (rate <= 0 || npery < 1) return store(out, fail(ErrorKind::Num));
  store(out, (std::pow(rate + 1, 1 / npery) - 1) * npery);
}

void fn_fvschedule(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto principal = arg_number(args, count, 0);
  if (!principal) return store(out, fail(principal.error()));
  double p = *principal;
  const std::vector<Value> schedule =
      flatten_args(args.subspan(std::min<std::size_t>(1, args.size())), count > 0 ? count - 1 : 0);
  for (const Value& e : schedule) {
    if (e.is_empty()) continue;
    if (e.is_error()) return store(out, fail(e.as_error()));
    if (!e.is_number()) return store(out, fail(ErrorKind::Value));
    p *= e.as_number() + 1;
  }
  store(out, p);
}

}  // namespace tabulorix::functions::financial

namespace tabulorix::functions {

std::expected<CumulativePaymentArgs, core::ErrorKind> cumulative_payment_args(
    std::span<const FunctionArg> args, std::size_t count) {
  auto v = financial::read_numbers<6>(args, count);
  if (!v) return std::unexpected(v.error());
  CumulativePaymentArgs out{
      (*v)[0], std::trunc((*v)[1]), (*v)[2], std::trunc((*v)[3]), std::trunc((*v)[4]), (*v)[5]};
  const bool ok = out.rate > 0 && out.nper > 0 && out.pv > 0 && out.start_period >= 1 &&
                  out.start_period <= out.end_period && out.end_period <= out.nper &&
                  (out.type == 0 || out.type == 1) && out.nper <= 1e15 &&
                  out.end_period - out.start_period <= 10'000'000;
  if (!ok) return std::unexpected(core::ErrorKind::Num);
  return out;
}

}  // namespace tabulorix::functions
