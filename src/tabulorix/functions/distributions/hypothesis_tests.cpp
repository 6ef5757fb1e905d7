// T.TEST, CHISQ.TEST, F.TEST, Z.TEST and the two confidence half-widths.
#include <algorithm>
#include <cmath>

#include "tabulorix/functions/distributions/dist_support.h"
#include "tabulorix/functions/distributions/tails.h"
#include "tabulorix/functions/regression/paired_numbers.h"
#include "tabulorix/functions/special/special_functions.h"
#include "tabulorix/functions/stat/list_routines.h"
#include "tabulorix/functions/stat/stat_functions.h"

namespace tabulorix::functions {

using core::Value;

namespace {

const Value& arg_value(Args args, std::size_t count, std::size_t i) {
  static const Value kEmpty;
  return i < count && i < args.size() ? args[i].value : kEmpty;
}

double mean_of(const std::vector<double>& xs) {
  return plain_sum(xs) / static_cast<double>(xs.size());
}

// The three confidence arguments with the shared checks; size is truncated.
std::optional<ErrorKind> read_confidence(Args args, std::size_t count, double& alpha, double& sd,
                                         double& n) {
  double v[3];
  if (auto e = read_numbers(args, count, 0, 3, v)) return e;
  alpha = v[0];
  sd = v[1];
  n = std::trunc(v[2]);
  if (!(alpha > 0 && alpha < 1) || !(sd > 0) || !(n >= 1)) return ErrorKind::Num;
  return std::nullopt;
}

}  // namespace

void fn_t_test(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto tails_read = arg_number(args, count, 2);
  if (!tails_read) return store_error(out, tails_read.error());
  auto type_read = arg_number(args, count, 3);
  if (!type_read) return store_error(out, type_read.error());
  const double tails = std::trunc(*tails_read);
  const double type = std::trunc(*type_read);
  if ((tails != 1 && tails != 2) || !(type >= 1 && type <= 3))
    return store_error(out, ErrorKind::Num);
  double t;
  double df;
  if (type == 1) {
    auto pairs = paired_numbers(args, count, 0, 1);
    if (!pairs) return store_error(out, pairs.error());
    std::vector<double> d(pairs->first.size());
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = pairs->first[i] - pairs->second[i];
    if (d.size() < 2) return store_error(out, ErrorKind::Div0);
    const double n = static_cast<double>(d.size());
    const double s2 = *sample_variance(d);
    if (s2 == 0) return store_error(out, ErrorKind::Div0);
    t = (plain_sum(d) / n) / (std::sqrt(s2) / std::sqrt(n));
    df = n - 1;
  } else {
    auto a = value_numbers(arg_value(args, count, 0));
    if (!a) return store_error(out, a.error());
    auto b = value_numbers(arg_value(args, count, 1));
    if (!b) return store_error(out, b.error());
    auto va = sample_variance(*a);
    if (!va) return store_error(out, va.error());
    auto vb = sample_variance(*b);
    if (!vb) return store_error(out, vb.error());
    const double na = static_cast<double>(a->size());
    const double nb = static_cast<double>(b->size());
    const double diff = mean_of(*a) - mean_of(*b);
    if (type == 2) {
      df = na + nb - 2;
      const double s2 = (1 / nb + 1 / na) * (((nb - 1) * *vb + (na - 1) * *va) / df);
      if (s2 == 0) return store_error(out, ErrorKind::Div0);
      t = diff / std::sqrt(s2);
    } else {
      const double a1 = *va / na;
      const double a2 = *vb / nb;
      const double s = a2 + a1;
      if (s == 0) return store_error(out, ErrorKind::Div0);
      df = s * s / (a2 * a2 / (nb - 1) + a1 * a1 / (na - 1));
      t = diff / std::sqrt(s);
    }
  }
  store_number(out, tails * (incomplete_beta(df / (t * t + df), df * 0.5, 0.5) * 0.5));
}

void fn_chisq_test(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  if (count < 2) return store_error(out, ErrorKind::Value);
  const Grid actual = grid_of(args[0].value);
  const Grid expected = grid_of(args[1].value);
  if (!actual.same_shape(expected)) return store_error(out, ErrorKind::NA);
  double statistic = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const Value& a = actual.at(i);
    const Value& e = expected.at(i);
    if (a.is_error()) return store_error(out, a.as_error());
    if (e.is_error()) return store_error(out, e.as_error());
    if (a.is_number() && e.is_number()) {
      const double ev = e.as_number();
      if (ev == 0) return store_error(out, ErrorKind::Div0);
      const double d = a.as_number() - ev;
      statistic += d * d / ev;
    }
  }
  const double rows = static_cast<double>(actual.rows);
  const double cols = static_cast<double>(actual.cols);
  const double df = rows >= 2 && cols >= 2 ? (rows - 1) * (cols - 1) : rows * cols - 1;
  if (df == 0) return store_error(out, ErrorKind::NA);
  store_number(out, gamma_q(df * 0.5, statistic * 0.5));
}

void fn_f_test(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto a = value_numbers(arg_value(args, count, 0));
  if (!a) return store_error(out, a.error());
  auto b = value_numbers(arg_value(args, count, 1));
  if (!b) return store_error(out, b.error());
  auto va = sample_variance(*a);
  if (!va) return store_error(out, va.error());
  auto vb = sample_variance(*b);
  if (!vb) return store_error(out, vb.error());
  if (*va == 0 || *vb == 0) return store_error(out, ErrorKind::Div0);
  const double d1 = static_cast<double>(a->size()) - 1;
  const double d2 = static_cast<double>(b->size()) - 1;
  const double c = f_lower(*va / *vb, d1, d2);
  double other = 1 - c;
  if (std::isnan(other)) other = c;
  const double doubled = 2 * std::min(c, other);
  store_number(out, std::isnan(doubled) ? 1.0 : std::min(doubled, 1.0));
}

void fn_z_test(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  auto xs = value_numbers(arg_value(args, count, 0));
  if (!xs) return store_error(out, xs.error());
  auto x = arg_number(args, count, 1);
  if (!x) return store_error(out, x.error());
  if (xs->empty()) return store_error(out, ErrorKind::NA);
  double sigma;
  if (present(args, count, 2)) {
    auto s = arg_number(args, count, 2);
    if (!s) return store_error(out, s.error());
    if (*s <= 0) return store_error(out, ErrorKind::Num);
    sigma = *s;
  } else {
    auto v = sample_variance(*xs);
    if (!v) return store_error(out, v.error());
    if (*v == 0) return store_error(out, ErrorKind::Div0);
    sigma = std::sqrt(*v);
  }
  const double n = static_cast<double>(xs->size());
  const double z = (mean_of(*xs) - *x) / (sigma / std::sqrt(n));
  store_number(out, 1 - norm_s_cdf(z));
}

void fn_confidence_norm(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double alpha, sd, n;
  if (auto e = read_confidence(args, count, alpha, sd, n)) return store_error(out, *e);
  store_number(out, sd * norm_s_inv(alpha * -0.5 + 1) / std::sqrt(n));
}

void fn_confidence_t(Value& out, Args args, std::size_t count, FunctionCallContext&) {
  double alpha, sd, n;
  if (auto e = read_confidence(args, count, alpha, sd, n)) return store_error(out, *e);
  if (n == 1) return store_error(out, ErrorKind::Div0);
  const double t = t_upper_inverse(alpha / 2, n - 1);
  store_number(out, sd * t / std::sqrt(n));
}

}  // namespace tabulorix::functions
