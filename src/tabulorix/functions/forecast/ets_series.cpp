#include "tabulorix/functions/forecast/ets_series.h"

#include <algorithm>
#include <cmath>

#include "tabulorix/functions/args.h"

namespace tabulorix::functions {

using core::ErrorKind;
using core::Value;

namespace {

constexpr double kSmallestNormal = 2.2250738585072014e-308;
// At most this share of grid points may lack a value.
constexpr double kMaxMissingShare = 0.3;

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

bool present(std::span<const FunctionArg> args, std::size_t count, std::size_t i) {
  return i < count && i < args.size() && !args[i].omitted();
}

// A present option read as a finite number truncated toward zero.
std::expected<double, ErrorKind> option_number(std::span<const FunctionArg> args, std::size_t count,
                                               std::size_t i) {
  auto x = arg_number(args, count, i);
  if (!x) return x;
  if (!std::isfinite(*x)) return fail(ErrorKind::Num);
  return std::trunc(*x);
}

std::span<const Value> elements(const Value& v) noexcept {
  if (v.is_array()) return v.as_array().data;
  return {&v, 1};
}

struct Point {
  double x;
  bool has_value;
  double value;
};

// Aggregates the collected values into a slot: (filled, value).
std::pair<bool, double> aggregate(EtsAggregation how, std::vector<double>& values) {
  const std::size_t n = values.size();
  if (how == EtsAggregation::Count || how == EtsAggregation::CountValues)
    return {true, static_cast<double>(n)};
  if (n == 0) return {false, 0};
  switch (how) {
    case EtsAggregation::Max:
      return {true, *std::max_element(values.begin(), values.end())};
    case EtsAggregation::Min:
      return {true, *std::min_element(values.begin(), values.end())};
    case EtsAggregation::Sum: {
      double s = 0;
      for (double v : values) s += v;
      return {true, s};
    }
    case EtsAggregation::Median: {
      std::sort(values.begin(), values.end());
      if (n % 2 == 1) return {true, values[n / 2]};
      return {true, (values[n / 2 - 1] + values[n / 2]) / 2};
    }
    default: {
      double s = 0;
      for (double v : values) s += v;
      return {true, s / static_cast<double>(n)};
    }
  }
}

}  // namespace

std::expected<EtsOptions, ErrorKind> read_ets_options(std::span<const FunctionArg> args,
                                                      std::size_t count, bool has_seasonality,
                                                      std::size_t seasonality_at,
                                                      std::size_t completion_at,
                                                      std::size_t aggregation_at) {
  EtsOptions o;
  if (has_seasonality && present(args, count, seasonality_at)) {
    auto t = option_number(args, count, seasonality_at);
    if (!t) return fail(t.error());
    if (*t == 1) {
      o.seasonality = EtsSeasonality::Automatic;
    } else if (*t == 0) {
      o.seasonality = EtsSeasonality::None;
    } else if (*t >= 2 && *t <= static_cast<double>(kMaxSeasonLength)) {
      o.seasonality = EtsSeasonality::Fixed;
      o.season_length = static_cast<std::uint64_t>(*t);
    } else {
      return fail(ErrorKind::Num);
    }
  }
  if (present(args, count, completion_at)) {
    auto t = option_number(args, count, completion_at);
    if (!t) return fail(t.error());
    if (*t != 0 && *t != 1) return fail(ErrorKind::Num);
    o.complete_missing = *t == 1;
  }
  if (present(args, count, aggregation_at)) {
    auto t = option_number(args, count, aggregation_at);
    if (!t) return fail(t.error());
    if (!(*t >= 0 && *t <= 7)) return fail(ErrorKind::Num);
    static constexpr EtsAggregation kCodes[8] = {
        EtsAggregation::Average,     EtsAggregation::Average, EtsAggregation::Count,
        EtsAggregation::CountValues, EtsAggregation::Max,     EtsAggregation::Median,
        EtsAggregation::Min,         EtsAggregation::Sum};
    o.aggregation = kCodes[static_cast<int>(*t)];
  }
  return o;
}

std::expected<EtsSeries, ErrorKind> prepare_ets_series(
    std::span<const FunctionArg> args, std::size_t count, FunctionCallContext& context,
    std::size_t values_at, std::size_t timeline_at, const EtsOptions& options) {
  if (values_at >= count || timeline_at >= count || values_at >= args.size() ||
      timeline_at >= args.size())
    return fail(ErrorKind::Value);
  const bool date_1904 = context.date_system() == 1;
  const auto vs = elements(args[values_at].value);
  const auto ts = elements(args[timeline_at].value);
  if (vs.size() != ts.size()) return fail(ErrorKind::NA);
  if (vs.size() > kMaxEtsEntries) return fail(ErrorKind::Num);

  std::vector<Point> points;
  points.reserve(vs.size());
  for (std::size_t i = 0; i < vs.size(); ++i) {
    const Value& t = ts[i];
    const Value& v = vs[i];
    if (t.is_error()) return fail(t.as_error());
    if (v.is_empty()) {
      if (t.is_empty()) continue;
      if (!t.is_number()) return fail(ErrorKind::Value);
      points.push_back({t.as_number(), false, 0});
    } else if (v.is_number()) {
      if (!t.is_number()) return fail(ErrorKind::Value);
      points.push_back({t.as_number(), true, v.as_number()});
    } else if (v.is_error()) {
      return fail(v.as_error());
    } else {
      return fail(ErrorKind::Value);
    }
    if (!std::isfinite(points.back().x)) return fail(ErrorKind::Value);
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const Point& a, const Point& b) { return a.x < b.x; });
  std::vector<double> distinct;
  distinct.reserve(points.size());
  for (const Point& p : points)
    if (distinct.empty() || distinct.back() != p.x) distinct.push_back(p.x);
  if (distinct.size() < 2) return fail(ErrorKind::Num);
  auto timeline = build_timeline(distinct, date_1904);
  if (!timeline) return fail(ErrorKind::Num);
  auto last = timeline_position(*timeline, distinct.back());
  if (!last) return fail(ErrorKind::Num);
  const double d = std::round(*last);
  if (!(d >= 1 && d < static_cast<double>(kMaxTimelinePoints))) return fail(ErrorKind::Num);
  const auto slots = static_cast<std::size_t>(d) + 1;

  std::vector<double> values(slots, 0.0);
  std::vector<char> filled(slots, 0);
  std::vector<double> collected;
  std::size_t current = 0;
  bool started = false;
  auto flush = [&]() {
    const auto [is_filled, value] = aggregate(options.aggregation, collected);
    if (is_filled) {
      filled[current] = 1;
      values[current] = value;
    }
    collected.clear();
  };
  for (const Point& p : points) {
    auto position = timeline_position(*timeline, p.x);
    if (!position) return fail(ErrorKind::Num);
    const double s = std::round(*position);
    if (!(s >= 0 && s < static_cast<double>(slots))) return fail(ErrorKind::Num);
    const auto slot = static_cast<std::size_t>(s);
    if (!started || slot != current) {
      if (started) flush();
      started = true;
      current = slot;
    }
    if (p.has_value) collected.push_back(p.value);
  }
  if (started) flush();

  std::size_t filled_count = 0;
  for (char f : filled) filled_count += f != 0;
  const double j = static_cast<double>(slots);
  if (filled_count == 0 || j - static_cast<double>(filled_count) > kMaxMissingShare * j)
    return fail(ErrorKind::Num);
  if (options.complete_missing) {
    std::size_t first = 0;
    while (!filled[first]) ++first;
    std::size_t last_filled = slots - 1;
    while (!filled[last_filled]) --last_filled;
    for (std::size_t i = 0; i < first; ++i) values[i] = values[first];
    for (std::size_t i = last_filled + 1; i < slots; ++i) values[i] = values[last_filled];
    std::size_t i0 = first;
    for (std::size_t i = first + 1; i <= last_filled; ++i) {
      if (!filled[i]) continue;
      for (std::size_t g = i0 + 1; g < i; ++g) {
        values[g] = values[i0] + static_cast<double>(g - i0) * (values[i] - values[i0]) /
                                     static_cast<double>(i - i0);
      }
      i0 = i;
    }
  }

  EtsSeries series;
  series.timeline = *timeline;
  series.step_size = timeline->kind == TimelineKind::Numeric
                         ? timeline->step
                         : (distinct.back() - distinct.front()) / d;
  switch (options.seasonality) {
    case EtsSeasonality::Fixed:
      series.seasonality = options.season_length;
      break;
    case EtsSeasonality::None:
      series.seasonality = 0;
      break;
    case EtsSeasonality::Automatic:
      series.seasonality = slots >= 4 ? detect_seasonality(values) : 0;
      break;
  }
  series.values = std::move(values);
  return series;
}

std::uint64_t detect_seasonality(std::span<const double> ys) {
  const std::size_t n = ys.size();
  if (n < 4) return 0;
  const double nd = static_cast<double>(n);
  double st = 0, sy = 0;
  for (std::size_t t = 0; t < n; ++t) {
    st += static_cast<double>(t);
    sy += ys[t];
  }
  const double mt = st / nd;
  const double my = sy / nd;
  double sxy = 0, sxx = 0;
  for (std::size_t t = 0; t < n; ++t) {
    const double dt = static_cast<double>(t) - mt;
    sxy += dt * (ys[t] - my);
    sxx += dt * dt;
  }
  const double slope = sxx > 0 ? sxy / sxx : 0;
  const double intercept = my - mt * slope;
  std::vector<double> e(n);
  double s = 0, u = 0;
  for (std::size_t t = 0; t < n; ++t) {
    e[t] = ys[t] - (slope * static_cast<double>(t) + intercept);
    s += e[t] * e[t];
    u += ys[t] * ys[t];
  }
  if (!std::isfinite(s) || s <= std::max(u, kSmallestNormal) * 1e-20) return 0;
  const std::size_t longest = std::min<std::size_t>(n / 2, kMaxSeasonLength);
  std::vector<double> acf(longest + 2);
  for (std::size_t k = 0; k <= longest + 1; ++k) {
    double sum = 0;
    for (std::size_t t = 0; t + k < n; ++t) sum += e[t] * e[t + k];
    acf[k] = sum / s;
  }
  double best = 2 / std::sqrt(nd);
  std::uint64_t result = 0;
  for (std::size_t lag = 2; lag <= longest; ++lag) {
    if (acf[lag] > best && acf[lag] > acf[lag - 1] && acf[lag] >= acf[lag + 1]) {
      result = lag;
      best = acf[lag];
    }
  }
  return result;
}

}  // namespace tabulorix::functions
