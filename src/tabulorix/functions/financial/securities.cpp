// Securities: the coupon schedule and the COUP functions, bonds and accrued interest, discount
// securities and Treasury bills, odd first and last coupon periods.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tabulorix/core/date.h"
#include "tabulorix/functions/date/day_count.h"
#include "tabulorix/functions/financial/financial_functions.h"
#include "tabulorix/functions/financial/financial_support.h"

namespace tabulorix::functions::financial {

namespace {

using core::Value;
using date::arg_basis;
using date::arg_frequency;
using date::day_count_days;

constexpr double kLastSerial = 2'958'465;
constexpr int kMaxSchedulePeriods = 100'001;
constexpr int kMaxOddPeriods = 40'000;

bool is_1904(FunctionCallContext& context) { return context.date_system() != 0; }

// A date argument: truncated, 0 .. 2,958,465.
Result arg_date(Args args, std::size_t count, std::size_t i) {
  auto x = arg_number(args, count, i);
  if (!x) return fail(x.error());
  const double t = std::trunc(*x);
  if (!(t >= 0 && t <= kLastSerial)) return fail(ErrorKind::Num);
  return t;
}

// Coupon dates of an anchor moved by whole months, with the anchor's end-of-month rule.
struct Anchor {
  bool date1904 = false;
  std::int64_t year = 0, month = 0, day = 0;
  bool end_of_month = false;
};

std::expected<Anchor, ErrorKind> anchor_of(bool date1904, double serial) {
  auto p = core::serial_to_date_parts(date1904, serial);
  if (!p) return fail(ErrorKind::Num);
  Anchor a{date1904, p->year, p->month, std::max<std::int64_t>(p->day, 1), false};
  a.end_of_month = a.day == core::days_in_month(a.year, a.month);
  return a;
}

Result add_coupon_months(const Anchor& a, std::int64_t months) {
  const std::int64_t t = a.year * 12 + a.month - 1 + months;
  const std::int64_t year = t >= 0 ? t / 12 : -((-t + 11) / 12);
  if (year < 1900 || year > 9999) return fail(ErrorKind::Num);
  const std::int64_t month = t - year * 12 + 1;
  const std::int64_t last = core::days_in_month(year, month);
  const std::int64_t day = a.end_of_month ? last : std::min(a.day, last);
  auto s = core::date_serial(a.date1904, year, month, day);
  if (!s) return fail(ErrorKind::Num);
  return double(*s);
}

struct CouponSchedule {
  double previous = 0;
  double next = 0;
  double count = 0;
};

std::expected<CouponSchedule, ErrorKind> coupon_schedule(bool date1904, double settlement,
                                                         double maturity, int frequency) {
  if (!(settlement < maturity)) return fail(ErrorKind::Num);
  auto anchor = anchor_of(date1904, std::trunc(maturity));
  if (!anchor) return fail(anchor.error());
  const std::int64_t step = 12 / frequency;
  auto coupon = [&](std::int64_t j) { return add_coupon_months(*anchor, -j * step); };
  const auto e =
      static_cast<std::int64_t>(std::floor((maturity - settlement) / 365.25 * frequency));
  const std::int64_t k = std::max<std::int64_t>(e, 1);
  std::int64_t i = 1;
  if (e > 1) {
    for (std::int64_t j = k - 1; j >= 1; --j) {
      auto c = coupon(j);
      if (!c) return fail(c.error());
      if (*c > settlement) {
        i = j + 1;
        break;
      }
    }
  }
  for (std::int64_t j = i; j < i + kMaxSchedulePeriods; ++j) {
    auto c = coupon(j);
    if (!c) return fail(c.error());
    if (*c <= settlement) {
      auto next = coupon(j - 1);
      if (!next) return fail(next.error());
      return CouponSchedule{*c, *next, double(j)};
    }
  }
  return fail(ErrorKind::Num);
}

struct CouponArgs {
  double settlement, maturity;
  int frequency, basis;
  CouponSchedule schedule;
};

std::expected<CouponArgs, ErrorKind> coupon_args(Args args, std::size_t count, bool date1904) {
  auto s = arg_date(args, count, 0);
  if (!s) return fail(s.error());
  auto m = arg_date(args, count, 1);
  if (!m) return fail(m.error());
  auto f = arg_frequency(args, count, 2);
  if (!f) return fail(f.error());
  auto b = arg_basis(args, count, 3);
  if (!b) return fail(b.error());
  auto schedule = coupon_schedule(date1904, *s, *m, *f);
  if (!schedule) return fail(schedule.error());
  return CouponArgs{*s, *m, *f, *b, *schedule};
}

double period_days(int basis, int frequency, double start, double end) {
  if (basis == 1) return end - start;
  return (basis == 3 ? 365.0 : 360.0) / frequency;
}

struct CouponPeriodInfo {
  double n, e, a, dsc;
  int f;
};

std::expected<CouponPeriodInfo, ErrorKind> coupon_period_info(bool date1904, double settlement,
                                                              double maturity, int frequency,
                                                              int basis) {
  auto schedule = coupon_schedule(date1904, settlement, maturity, frequency);
  if (!schedule) return fail(schedule.error());
  const double e = period_days(basis, frequency, schedule->previous, schedule->next);
  auto a = day_count_days(date1904, schedule->previous, settlement, basis);
  if (!a) return fail(a.error());
  const double dsc =
      (basis == 0 || basis == 4) ? 360.0 / frequency - *a : schedule->next - settlement;
  if (!(e > 0)) return fail(ErrorKind::Num);
  return CouponPeriodInfo{schedule->count, e, *a, dsc, frequency};
}

double bond_price(const CouponPeriodInfo& info, double rate, double yield, double redemption) {
  const double c = 100 * rate / info.f;
  const double v = 1 + yield / info.f;
  const double frac = info.dsc / info.e;
  double price;
  if (info.n != 1) {
    price = redemption / std::pow(v, info.n - 1 + frac);
    for (double k = 1; k <= info.n; k += 1) price += c / std::pow(v, k - 1 + frac);
  } else {
    price = (redemption + c) / (1 + yield * frac / info.f);
  }
  return price - c * info.a / info.e;
}

// Bisection on a price that falls as the yield rises.
Result yield_search(const std::function<double(double)>& price, double target, int frequency) {
  double hi = 1;
  for (int doublings = 0; doublings < 60 && price(hi) > target; ++doublings) hi *= 2;
  double lo = -0.999999 * frequency;
  if (price(lo) - target < 0 || price(hi) - target > 0) return fail(ErrorKind::Num);
  for (int step = 0; step < 200; ++step) {
    const double mid = (lo + hi) * 0.5;
    if (price(mid) > target)
      lo = mid;
    else
      hi = mid;
  }
  return (lo + hi) * 0.5;
}

// The index k with c(k) <= x < c(k + 1) on an anchored schedule.
std::expected<std::int64_t, ErrorKind> find_coupon_period(const Anchor& anchor, double first,
                                                          int frequency, double x) {
  const std::int64_t step = 12 / frequency;
  double estimate = std::floor((x - first) / 365.25 * frequency);
  estimate = std::clamp(estimate, -200'000.0, 200'000.0);
  auto k = static_cast<std::int64_t>(estimate);
  int tries = 0;
  for (;;) {
    if (++tries > 400'001) return fail(ErrorKind::Num);
    auto c = add_coupon_months(anchor, k * step);
    if (!c) return fail(c.error());
    if (!(*c > x)) break;
    --k;
  }
  for (;;) {
    if (++tries > 400'001) return fail(ErrorKind::Num);
    auto c = add_coupon_months(anchor, (k + 1) * step);
    if (!c) return fail(c.error());
    if (!(*c <= x)) break;
    ++k;
  }
  return k;
}

// Settlement, maturity and three numbers of PRICE/YIELD, then frequency and basis.
struct BondArgs {
  double settlement, maturity, x, y, z;
  int frequency, basis;
};

std::expected<BondArgs, ErrorKind> bond_args(Args args, std::size_t count, std::size_t numbers) {
  BondArgs b{};
  auto s = arg_date(args, count, 0);
  if (!s) return fail(s.error());
  auto m = arg_date(args, count, 1);
  if (!m) return fail(m.error());
  double v[3] = {0, 0, 0};
  for (std::size_t i = 0; i < numbers; ++i) {
    auto n = arg_number(args, count, 2 + i);
    if (!n) return fail(n.error());
    v[i] = *n;
  }
  auto f = arg_frequency(args, count, 2 + numbers);
  if (!f) return fail(f.error());
  auto basis = arg_basis(args, count, 3 + numbers);
  if (!basis) return fail(basis.error());
  b = BondArgs{*s, *m, v[0], v[1], v[2], *f, *basis};
  return b;
}

Result duration(Args args, std::size_t count, bool date1904, bool modified) {
  auto b = bond_args(args, count, 2);
  if (!b) return fail(b.error());
  const double coupon = b->x, yld = b->y;
  if (coupon < 0 || yld < 0) return fail(ErrorKind::Num);
  auto info = coupon_period_info(date1904, b->settlement, b->maturity, b->frequency, b->basis);
  if (!info) return fail(info.error());
  const double v = 1 + yld / b->frequency;
  double s = 0, t_sum = 0;
  for (double k = 1; k <= info->n; k += 1) {
    const double t = k - 1 + info->dsc / info->e;
    double flow = 100 * coupon / b->frequency;
    if (k == info->n) flow += 100;
    const double p = flow / std::pow(v, t);
    s += t * p;
    t_sum += p;
  }
  if (t_sum == 0) return fail(ErrorKind::Num);
  const double d = s / t_sum / b->frequency;
  return modified ? d / (1 + yld / b->frequency) : d;
}

struct DiscountArgs {
  double settlement, maturity, third, fourth;
  int basis;
};

std::expected<DiscountArgs, ErrorKind> discount_args(Args args, std::size_t count) {
  auto s = arg_date(args, count, 0);
  if (!s) return fail(s.error());
  auto m = arg_date(args, count, 1);
  if (!m) return fail(m.error());
  auto v = arg_number(args, count, 2);
  if (!v) return fail(v.error());
  auto w = arg_number(args, count, 3);
  if (!w) return fail(w.error());
  auto b = arg_basis(args, count, 4);
  if (!b) return fail(b.error());
  if (*s >= *m || *v <= 0 || *w <= 0) return fail(ErrorKind::Num);
  return DiscountArgs{*s, *m, *v, *w, *b};
}

// DSM / B of a discount security.
Result discount_years(bool date1904, const DiscountArgs& d) {
  auto dsm = day_count_days(date1904, d.settlement, d.maturity, d.basis);
  if (!dsm) return fail(dsm.error());
  auto b = date::basis_year_days(date1904, d.settlement, d.basis);
  if (!b) return fail(b.error());
  return *dsm / *b;
}

struct MaturityArgs {
  double rate, fifth, a, bm, c;
};

std::expected<MaturityArgs, ErrorKind> maturity_args(Args args, std::size_t count, bool date1904) {
  auto s = arg_date(args, count, 0);
  if (!s) return fail(s.error());
  auto m = arg_date(args, count, 1);
  if (!m) return fail(m.error());
  auto issue = arg_date(args, count, 2);
  if (!issue) return fail(issue.error());
  auto rate = arg_number(args, count, 3);
  if (!rate) return fail(rate.error());
  auto fifth = arg_number(args, count, 4);
  if (!fifth) return fail(fifth.error());
  auto b = arg_basis(args, count, 5);
  if (!b) return fail(b.error());
  if (*s >= *m || *s <= *issue || *rate < 0 || *fifth < 0) return fail(ErrorKind::Num);
  auto a = date::year_fraction(date1904, *issue, *m, *b);
  if (!a) return fail(a.error());
  auto bm = date::year_fraction(date1904, *s, *m, *b);
  if (!bm) return fail(bm.error());
  auto c = date::year_fraction(date1904, *issue, *s, *b);
  if (!c) return fail(c.error());
  return MaturityArgs{*rate, *fifth, *a, *bm, *c};
}

struct TbillArgs {
  double dsm, third;
};

std::expected<TbillArgs, ErrorKind> tbill_args(Args args, std::size_t count, bool date1904) {
  auto s = arg_date(args, count, 0);
  if (!s) return fail(s.error());
  auto m = arg_date(args, count, 1);
  if (!m) return fail(m.error());
  auto third = arg_number(args, count, 2);
  if (!third) return fail(third.error());
  if (!(*s < *m) || !(*third > 0)) return fail(ErrorKind::Num);
  auto p = core::serial_to_date_parts(date1904, *s);
  if (!p) return fail(ErrorKind::Num);
  const std::int64_t year = std::int64_t(p->year) + 1;
  const std::int64_t day = std::min<std::int64_t>(std::max<std::uint32_t>(p->day, 1),
                                                  core::days_in_month(year, p->month));
  if (year > 9999) return fail(ErrorKind::Num);
  auto limit = core::date_serial(date1904, year, p->month, day);
  if (!limit) return fail(ErrorKind::Num);
  if (*m > double(*limit)) return fail(ErrorKind::Num);
  return TbillArgs{*m - *s, *third};
}

// Settlement, maturity, issue/last dates, rate, yld or pr, redemption, frequency and basis of
// the odd-period functions.
struct OddArgs {
  double settlement, maturity, issue, first;  // first: first coupon (odd first) or unused
  double rate, yld, redemption;
  int frequency, basis;
};

struct OddFirstSums {
  double n = 0, nq = 0, dsc = 0, dc = 0, a = 0;
};

std::expected<OddFirstSums, ErrorKind> odd_first_period_sums(bool date1904, const OddArgs& o) {
  if (!(o.issue < o.settlement && o.settlement < o.first && o.first < o.maturity))
    return fail(ErrorKind::Num);
  auto anchor = anchor_of(date1904, o.first);
  if (!anchor) return fail(anchor.error());
  const std::int64_t step = 12 / o.frequency;
  OddFirstSums sums;
  bool found = false;
  for (std::int64_t k = 0;; ++k) {
    if (k >= kMaxOddPeriods) return fail(ErrorKind::Num);
    auto qs = add_coupon_months(*anchor, -(k + 1) * step);
    if (!qs) return fail(qs.error());
    auto qe = add_coupon_months(*anchor, -k * step);
    if (!qe) return fail(qe.error());
    const double nl = period_days(o.basis, o.frequency, *qs, *qe);
    if (!(nl > 0)) return fail(ErrorKind::Num);
    const double lo = std::max(*qs, o.issue);
    if (*qe > lo) {
      auto d = day_count_days(date1904, lo, *qe, o.basis);
      if (!d) return fail(d.error());
      sums.dc += *d / nl;
    }
    const double upto = std::min(o.settlement, *qe);
    if (upto > lo) {
      auto d = day_count_days(date1904, lo, upto, o.basis);
      if (!d) return fail(d.error());
      sums.a += *d / nl;
    }
    if (*qs <= o.settlement && o.settlement < *qe) {
      auto d = day_count_days(date1904, o.settlement, *qe, o.basis);
      if (!d) return fail(d.error());
      sums.nq = double(k);
      sums.dsc = *d / nl;
      found = true;
    }
    if (*qs <= o.issue) break;
  }
  if (!found) return fail(ErrorKind::Num);
  auto schedule = coupon_schedule(date1904, o.first, o.maturity, o.frequency);
  if (!schedule) return fail(schedule.error());
  sums.n = schedule->count;
  return sums;
}

struct OddLastSums {
  double dc = 0, a = 0, dsc = 0;
};

std::expected<OddLastSums, ErrorKind> odd_last_period_sums(bool date1904, const OddArgs& o) {
  if (!(o.issue < o.settlement && o.settlement < o.maturity)) return fail(ErrorKind::Num);
  auto anchor = anchor_of(date1904, o.issue);
  if (!anchor) return fail(anchor.error());
  const std::int64_t step = 12 / o.frequency;
  OddLastSums sums;
  for (std::int64_t k = 1;; ++k) {
    if (k > kMaxOddPeriods) return fail(ErrorKind::Num);
    auto prev = add_coupon_months(*anchor, (k - 1) * step);
    if (!prev) return fail(prev.error());
    auto qk = add_coupon_months(*anchor, k * step);
    if (!qk) return fail(qk.error());
    const double nl = period_days(o.basis, o.frequency, *prev, *qk);
    if (!(nl > 0)) return fail(ErrorKind::Num);
    const double end = std::min(*qk, o.maturity);
    if (*prev < end) {
      auto d = day_count_days(date1904, *prev, end, o.basis);
      if (!d) return fail(d.error());
      sums.dc += *d / nl;
    }
    const double upto = std::min(end, o.settlement);
    if (*prev < upto) {
      auto d = day_count_days(date1904, *prev, upto, o.basis);
      if (!d) return fail(d.error());
      sums.a += *d / nl;
    }
    const double st = std::max(o.settlement, *prev);
    if (st < end) {
      auto d = day_count_days(date1904, st, end, o.basis);
      if (!d) return fail(d.error());
      sums.dsc += *d / nl;
    }
    if (*qk >= o.maturity) break;
  }
  return sums;
}

// Dates first (odd first: four, odd last: three), then rate, yld/pr, redemption, frequency, basis.
std::expected<OddArgs, ErrorKind> odd_args(Args args, std::size_t count, bool first_period) {
  OddArgs o{};
  const std::size_t dates = first_period ? 4 : 3;
  double d[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < dates; ++i) {
    auto x = arg_date(args, count, i);
    if (!x) return fail(x.error());
    d[i] = *x;
  }
  double v[3];
  for (std::size_t i = 0; i < 3; ++i) {
    auto x = arg_number(args, count, dates + i);
    if (!x) return fail(x.error());
    v[i] = *x;
  }
  auto f = arg_frequency(args, count, dates + 3);
  if (!f) return fail(f.error());
  auto b = arg_basis(args, count, dates + 4);
  if (!b) return fail(b.error());
  o = OddArgs{d[0], d[1], d[2], d[3], v[0], v[1], v[2], *f, *b};
  if (o.rate < 0 || o.redemption <= 0) return fail(ErrorKind::Num);
  return o;
}

double odd_first_price(const OddFirstSums& s, const OddArgs& o, double yld) {
  const double c = 100 * o.rate / o.frequency;
  const double v = 1 + yld / o.frequency;
  const double p = s.dsc + s.nq;
  double price = c * s.dc / std::pow(v, p) + o.redemption / std::pow(v, s.n + p);
  for (double k = 1; k <= s.n; k += 1) price += c / std::pow(v, p + k);
  return price - s.a * c;
}

}  // namespace

void fn_coupdaybs(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  const bool d1904 = is_1904(context);
  auto a = coupon_args(args, count, d1904);
  if (!a) return store(out, fail(a.error()));
  store(out, day_count_days(d1904, a->schedule.previous, a->settlement, a->basis));
}

void fn_coupdays(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto a = coupon_args(args, count, is_1904(context));
  if (!a) return store(out, fail(a.error()));
  store(out, period_days(a->basis, a->frequency, a->schedule.previous, a->schedule.next));
}

void fn_coupdaysnc(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  const bool d1904 = is_1904(context);
  auto a = coupon_args(args, count, d1904);
  if (!a) return store(out, fail(a.error()));
  if (a->basis == 0 || a->basis == 4) {
    auto d = day_count_days(d1904, a->schedule.previous, a->settlement, a->basis);
    if (!d) return store(out, fail(d.error()));
    return store(out, 360.0 / a->frequency - *d);
  }
  store(out, a->schedule.next - a->settlement);
}

void fn_coupncd(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto a = coupon_args(args, count, is_1904(context));
  store(out, a ? Result(a->schedule.next) : fail(a.error()));
}
void fn_couppcd(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto a = coupon_args(args, count, is_1904(context));
  store(out, a ? Result(a->schedule.previous) : fail(a.error()));
}
void fn_coupnum(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto a = coupon_args(args, count, is_1904(context));
  store(out, a ? Result(a->schedule.count) : fail(a.error()));
}

void fn_price(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  const bool d1904 = is_1904(context);
  auto b = bond_args(args, count, 3);
  if (!b) return store(out, fail(b.error()));
  const double rate = b->x, yld = b->y, redemption = b->z;
  if (rate < 0 || yld < 0 || redemption <= 0) return store(out, fail(ErrorKind::Num));
  auto info = coupon_period_info(d1904, b->settlement, b->maturity, b->frequency, b->basis);
  if (!info) return store(out, fail(info.error()));
  store(out, bond_price(*info, rate, yld, redemption));
}

void fn_yield(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  const bool d1904 = is_1904(context);
  auto b = bond_args(args, count, 3);
  if (!b) return store(out, fail(b.error()));
  const double rate = b->x, pr = b->y, redemption = b->z;
  if (rate < 0 || pr <= 0 || redemption <= 0) return store(out, fail(ErrorKind::Num));
  auto info = coupon_period_info(d1904, b->settlement, b->maturity, b->frequency, b->basis);
  if (!info) return store(out, fail(info.error()));
  const double f = b->frequency;
  if (info->n == 1) {
    const double p = pr / 100 + (info->a / info->e) * rate / f;
    const double r = redemption / 100 + rate / f;
    return store(out, ((r - p) / p) * f * info->e / info->dsc);
  }
  store(out, yield_search([&](double y) { return bond_price(*info, rate, y, redemption); }, pr,
                          b->frequency));
}

void fn_duration(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  store(out, duration(args, count, is_1904(context), false));
}
void fn_mduration(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  store(out, duration(args, count, is_1904(context), true));
}

void fn_accrint(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  const bool d1904 = is_1904(context);
  double dates[3];
  for (std::size_t i = 0; i < 3; ++i) {
    auto d = arg_date(args, count, i);
    if (!d) return store(out, fail(d.error()));
    dates[i] = *d;
  }
  const double issue = dates[0], first = dates[1], settlement = dates[2];
  auto rate = arg_number(args, count, 3);
  if (!rate) return store(out, fail(rate.error()));
  double par = 1000;
  if (count > 4 && args.size() > 4 && !args[4].omitted()) {
    auto p = arg_number(args, count, 4);
    if (!p) return store(out, fail(p.error()));
    par = *p;
  }
  auto f = arg_frequency(args, count, 5);
  if (!f) return store(out, fail(f.error()));
  auto basis = arg_basis(args, count, 6);
  if (!basis) return store(out, fail(basis.error()));
  auto calc_method = arg_bool_or(args, count, 7, true);
  if (!calc_method) return store(out, fail(calc_method.error()));
  if (issue >= settlement || *rate <= 0 || par <= 0) return store(out, fail(ErrorKind::Num));
  auto anchor = anchor_of(d1904, first);
  if (!anchor) return store(out, fail(anchor.error()));
  const std::int64_t step = 12 / *f;
  double start = issue;
  if (first < settlement && !*calc_method) {
    auto k = find_coupon_period(*anchor, first, *f, settlement);
    if (!k) return store(out, fail(k.error()));
    auto c = add_coupon_months(*anchor, *k * step);
    if (!c) return store(out, fail(c.error()));
    start = *c;
  }
  auto k0 = find_coupon_period(*anchor, first, *f, start);
  if (!k0) return store(out, fail(k0.error()));
  double sum = 0;
  for (std::int64_t i = 0;; ++i) {
    if (i >= kMaxSchedulePeriods) return store(out, fail(ErrorKind::Num));
    auto ps = add_coupon_months(*anchor, (*k0 + i) * step);
    if (!ps) return store(out, fail(ps.error()));
    auto pe = add_coupon_months(*anchor, (*k0 + i + 1) * step);
    if (!pe) return store(out, fail(pe.error()));
    if (!(settlement > *ps)) break;
    const double lo = std::max(*ps, start), hi = std::min(*pe, settlement);
    if (hi > lo) {
      auto d = day_count_days(d1904, lo, hi, *basis);
      if (!d) return store(out, fail(d.error()));
      sum += *d / period_days(*basis, *f, *ps, *pe);
    }
  }
  store(out, *rate * par / *f * sum);
}

void fn_accrintm(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto issue = arg_date(args, count, 0);
  if (!issue) return store(out, fail(issue.error()));
  auto settlement = arg_date(args, count, 1);
  if (!settlement) return store(out, fail(settlement.error()));
  auto rate = arg_number(args, count, 2);
  if (!rate) return store(out, fail(rate.error()));
  double par = 1000;
  if (count > 3 && args.size() > 3 && !args[3].omitted()) {
    auto p = arg_number(args, count, 3);
    if (!p) return store(out, fail(p.error()));
    par = *p;
  }
  auto basis = arg_basis(args, count, 4);
  if (!basis) return store(out, fail(basis.error()));
  if (*issue > *settlement || *rate <= 0 || par <= 0) return store(out, fail(ErrorKind::Num));
  auto y = date::year_fraction(is_1904(context), *issue, *settlement, *basis);
  if (!y) return store(out, fail(y.error()));
  store(out, *rate * par * *y);
}

void fn_disc(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto d = discount_args(args, count);
  if (!d) return store(out, fail(d.error()));
  auto t = discount_years(is_1904(context), *d);
  if (!t) return store(out, fail(t.error()));
  store(out, (1 - d->third / d->fourth) / *t);
}

void fn_pricedisc(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto d = discount_args(args, count);
  if (!d) return store(out, fail(d.error()));
  auto t = discount_years(is_1904(context), *d);
  if (!t) return store(out, fail(t.error()));
  store(out, d->fourth - d->third * d->fourth * *t);
}

void fn_yielddisc(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto d = discount_args(args, count);
  if (!d) return store(out, fail(d.error()));
  auto t = discount_years(is_1904(context), *d);
  if (!t) return store(out, fail(t.error()));
  store(out, (d->fourth / d->third - 1) / *t);
}

void fn_intrate(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto d = discount_args(args, count);
  if (!d) return store(out, fail(d.error()));
  auto t = discount_years(is_1904(context), *d);
  if (!t) return store(out, fail(t.error()));
  store(out, (d->fourth - d->third) / d->third / *t);
}

void fn_received(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto d = discount_args(args, count);
  if (!d) return store(out, fail(d.error()));
  auto t = discount_years(is_1904(context), *d);
  if (!t) return store(out, fail(t.error()));
  const double divisor = 1 - d->fourth * *t;
  if (divisor <= 0) return store(out, fail(ErrorKind::Num));
  store(out, d->third / divisor);
}

void fn_tbillprice(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto t = tbill_args(args, count, is_1904(context));
  if (!t) return store(out, fail(t.error()));
  const double price = 100 * (1 - t->dsm * t->third / 360);
  if (price <= 0) return store(out, fail(ErrorKind::Num));
  store(out, price);
}

void fn_tbillyield(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto t = tbill_args(args, count, is_1904(context));
  if (!t) return store(out, fail(t.error()));
  store(out, (100 - t->third) / t->third * 360 / t->dsm);
}

void fn_tbilleq(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto t = tbill_args(args, count, is_1904(context));
  if (!t) return store(out, fail(t.error()));
  const double dsm = t->dsm, discount = t->third;
  if (dsm <= 182) return store(out, 365 * discount / (360 - dsm * discount));
  const double p = 100 * (1 - dsm * discount / 360);
  if (p <= 0) return store(out, fail(ErrorKind::Num));
  const double y = dsm / 365;
  const double x = y * y - (1 - 100 / p) * (2 * y - 1);
  if (x < 0) return store(out, fail(ErrorKind::Num));
  store(out, (std::sqrt(x) - y) / (y - 0.5));
}

void fn_pricemat(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto m = maturity_args(args, count, is_1904(context));
  if (!m) return store(out, fail(m.error()));
  store(out, (100 + m->a * m->rate * 100) / (1 + m->bm * m->fifth) - m->rate * m->c * 100);
}

void fn_yieldmat(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  auto m = maturity_args(args, count, is_1904(context));
  if (!m) return store(out, fail(m.error()));
  if (m->bm == 0 || m->fifth <= 0) return store(out, fail(ErrorKind::Num));
  const double d = m->c * m->rate + m->fifth / 100;
  store(out, ((1 + m->a * m->rate) - d) / d / m->bm);
}

void fn_oddfprice(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  const bool d1904 = is_1904(context);
  auto o = odd_args(args, count, true);
  if (!o) return store(out, fail(o.error()));
  auto s = odd_first_period_sums(d1904, *o);
  if (!s) return store(out, fail(s.error()));
  if (o->yld < 0) return store(out, fail(ErrorKind::Num));
  store(out, odd_first_price(*s, *o, o->yld));
}

void fn_oddfyield(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  const bool d1904 = is_1904(context);
  auto o = odd_args(args, count, true);
  if (!o) return store(out, fail(o.error()));
  auto s = odd_first_period_sums(d1904, *o);
  if (!s) return store(out, fail(s.error()));
  if (o->yld <= 0) return store(out, fail(ErrorKind::Num));
  store(out,
        yield_search([&](double y) { return odd_first_price(*s, *o, y); }, o->yld, o->frequency));
}

void fn_oddlprice(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  const bool d1904 = is_1904(context);
  auto o = odd_args(args, count, false);
  if (!o) return store(out, fail(o.error()));
  // The last interest date is the third date; odd_last_period_sums reads it as `issue`.
  auto s = odd_last_period_sums(d1904, *o);
  if (!s) return store(out, fail(s.error()));
  if (o->yld < 0) return store(out, fail(ErrorKind::Num));
  const double c = 100 * o->rate / o->frequency;
  store(out, (s->dc * c + o->redemption) / (1 + o->yld * s->dsc / o->frequency) - c * s->a);
}

void fn_oddlyield(Value& out, Args args, std::size_t count, FunctionCallContext& context) {
  const bool d1904 = is_1904(context);
  auto o = odd_args(args, count, false);
  if (!o) return store(out, fail(o.error()));
  auto s = odd_last_period_sums(d1904, *o);
  if (!s) return store(out, fail(s.error()));
  const double pr = o->yld;
  if (pr <= 0 || s->dsc <= 0) return store(out, fail(ErrorKind::Num));
  const double c = 100 * o->rate / o->frequency;
  const double p = pr + s->a * c;
  if (p <= 0) return store(out, fail(ErrorKind::Num));
  store(out, o->frequency * ((c * s->dc + o->redemption - p) / p) / s->dsc);
}

}  // namespace tabulorix::functions::financial
