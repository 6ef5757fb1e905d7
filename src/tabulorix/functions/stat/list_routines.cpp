#include "tabulorix/functions/stat/list_routines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>

#include "base/hash.h"

namespace tabulorix::functions {

using core::ErrorKind;

namespace {

std::unexpected<ErrorKind> fail(ErrorKind k) { return std::unexpected(k); }

// Selection state of a list: an ascending list is used as it stands (a descending one is reversed
// first), anything else goes through nth_element.
struct Order {
  bool sorted = false;
};

Order prepare(std::vector<double>& xs) {
  if (std::is_sorted(xs.begin(), xs.end())) return {true};
  if (std::is_sorted(xs.begin(), xs.end(), std::greater<double>())) {
    std::reverse(xs.begin(), xs.end());
    return {true};
  }
  return {false};
}

// The value at ascending position i; afterwards every value after i is at least xs[i].
double select(std::vector<double>& xs, std::size_t i, Order order) {
  if (!order.sorted)
    std::nth_element(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(i), xs.end());
  return xs[i];
}

// The value at ascending position i + 1, after select(xs, i) put the larger values behind i.
double next_after(const std::vector<double>& xs, std::size_t i, Order order) {
  if (order.sorted) return xs[i + 1];
  return *std::min_element(xs.begin() + static_cast<std::ptrdiff_t>(i) + 1, xs.end());
}

}  // namespace

double plain_sum(std::span<const double> xs) noexcept {
  double s = -0.0;
  for (double x : xs) s += x;
  return s;
}

double squared_deviations(std::span<const double> xs, double mean) noexcept {
  double ss = -0.0;
  for (double x : xs) ss += (x - mean) * (x - mean);
  return ss;
}

std::expected<double, ErrorKind> sample_variance(std::span<const double> xs) noexcept {
  if (xs.size() < 2) return fail(ErrorKind::Div0);
  const double n = static_cast<double>(xs.size());
  const double mean = plain_sum(xs) / n;
  return squared_deviations(xs, mean) / (n - 1);
}

std::expected<double, ErrorKind> median_of(std::vector<double>& xs) {
  const std::size_t n = xs.size();
  if (n == 0) return fail(ErrorKind::Num);
  const Order order = prepare(xs);
  const double a = select(xs, n / 2, order);
  if (n % 2 == 1) return a;
  const double b =
      order.sorted ? xs[n / 2 - 1]
                   : *std::max_element(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n / 2));
  constexpr double kHalfMax = 8.988465674311579e307;
  if (std::fabs(a) <= kHalfMax && std::fabs(b) <= kHalfMax) return (a + b) * 0.5;
  return a * 0.5 + b * 0.5;
}

std::vector<double> most_frequent_values(std::span<const double> xs) {
  base::FlatMap<std::uint64_t, std::size_t> index;
  index.reserve(xs.size());
  std::vector<double> distinct;
  std::vector<std::size_t> counts;
  for (double x : xs) {
    const double key_value = x == 0 ? 0.0 : x;  // -0 and +0 are one value
    auto [it, inserted] =
        index.try_emplace(std::bit_cast<std::uint64_t>(key_value), distinct.size());
    if (inserted) {
      distinct.push_back(x);
      counts.push_back(1);
    } else {
      ++counts[it->second];
    }
  }
  std::size_t best = 0;
  for (std::size_t c : counts) best = std::max(best, c);
  std::vector<double> out;
  if (best <= 1) return out;
  for (std::size_t i = 0; i < distinct.size(); ++i)
    if (counts[i] == best) out.push_back(distinct[i]);
  return out;
}

std::expected<double, ErrorKind> mode_single(std::span<const double> xs) {
  auto modes = most_frequent_values(xs);
  if (modes.empty()) return fail(ErrorKind::NA);
  return modes.front();
}

std::expected<double, ErrorKind> kth_value(std::vector<double>& xs, double k, bool largest) {
  k = std::ceil(k);
  const double n = static_cast<double>(xs.size());
  if (!(k >= 1 && k <= n)) return fail(ErrorKind::Num);
  const auto kk = static_cast<std::size_t>(k);
  const std::size_t pos = largest ? xs.size() - kk : kk - 1;
  return select(xs, pos, prepare(xs));
}

std::expected<double, ErrorKind> value_at_rank(std::vector<double>& xs, double r) {
  if (!(r >= 0)) r = 0;
  const double fl = std::floor(r);
  const double f = r - fl;
  if (fl >= static_cast<double>(xs.size())) return fail(ErrorKind::Num);
  const auto i = static_cast<std::size_t>(fl);
  const Order order = prepare(xs);
  const double v = select(xs, i, order);
  if (f > 0 && i + 1 < xs.size()) {
    const double w = next_after(xs, i, order);
    return v + f * (w - v);
  }
  return v;
}

std::expected<double, ErrorKind> percentile_inc(std::vector<double>& xs, double p) {
  if (xs.empty() || !(p >= 0 && p <= 1)) return fail(ErrorKind::Num);
  return value_at_rank(xs, p * static_cast<double>(xs.size() - 1));
}

std::expected<double, ErrorKind> percentile_exc(std::vector<double>& xs, double p) {
  const double n = static_cast<double>(xs.size());
  if (xs.empty() || !(p > 0 && p < 1)) return fail(ErrorKind::Num);
  const double pos = p * (n + 1);
  if (!(pos >= 1 && pos <= n)) return fail(ErrorKind::Num);
  return value_at_rank(xs, pos - 1);
}

std::expected<double, ErrorKind> quartile_inc(std::vector<double>& xs, double quart) {
  const double q = std::trunc(quart);
  if (!(q >= 0 && q <= 4) || xs.empty()) return fail(ErrorKind::Num);
  return value_at_rank(xs, (q * 0.25) * static_cast<double>(xs.size() - 1));
}

std::expected<double, ErrorKind> quartile_exc(std::vector<double>& xs, double quart) {
  const double q = std::trunc(quart);
  if (!(q >= 1 && q <= 3) || xs.empty()) return fail(ErrorKind::Num);
  const double p = q * 0.25;
  const double pos = p * (static_cast<double>(xs.size()) + 1);
  if (!(pos >= 1 && pos <= static_cast<double>(xs.size()))) return fail(ErrorKind::Num);
  return value_at_rank(xs, pos - 1);
}

}  // namespace tabulorix::functions
