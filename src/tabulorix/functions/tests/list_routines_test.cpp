// The selection-based order statistics against a plain sort, over lists that reach the ascending
// and descending shortcuts, the selection path, ties, every position and the interpolation step.
#include "tabulorix/functions/stat/list_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace tabulorix::functions {
namespace {

double sorted_rank(std::vector<double> xs, double r) {
  std::sort(xs.begin(), xs.end());
  const auto i = static_cast<std::size_t>(std::floor(r));
  const double f = r - std::floor(r);
  if (f > 0 && i + 1 < xs.size()) return xs[i] + f * (xs[i + 1] - xs[i]);
  return xs[i];
}

std::vector<std::vector<double>> lists() {
  std::mt19937_64 rng(7);
  std::vector<std::vector<double>> out;
  for (std::size_t n = 1; n <= 40; ++n) {
    for (int shape = 0; shape < 4; ++shape) {
      std::uniform_int_distribution<int> value(-5, shape == 3 ? 2 : 1000);  // shape 3: many ties
      std::vector<double> xs(n);
      for (double& x : xs) x = value(rng) * 0.5;
      if (shape == 1) std::sort(xs.begin(), xs.end());
      if (shape == 2) std::sort(xs.rbegin(), xs.rend());
      out.push_back(xs);
    }
  }
  return out;
}

TEST(ListRoutines, SelectionMatchesSorting) {
  for (const auto& xs : lists()) {
    const double n = static_cast<double>(xs.size());
    {
      auto copy = xs;
      std::vector<double> s = xs;
      std::sort(s.begin(), s.end());
      const std::size_t m = s.size();
      const double want = m % 2 ? s[m / 2] : (s[m / 2] + s[m / 2 - 1]) * 0.5;
      EXPECT_EQ(*median_of(copy), want);
    }
    for (double k = 1; k <= n; ++k) {
      auto a = xs;
      auto b = xs;
      std::vector<double> s = xs;
      std::sort(s.begin(), s.end());
      EXPECT_EQ(*kth_value(a, k, false), s[static_cast<std::size_t>(k) - 1]);
      EXPECT_EQ(*kth_value(b, k - 0.5, true), s[xs.size() - static_cast<std::size_t>(k)]);
    }
    for (double p = 0; p <= 1; p += 0.0625) {
      auto copy = xs;
      EXPECT_DOUBLE_EQ(*percentile_inc(copy, p), sorted_rank(xs, p * (n - 1))) << n << " " << p;
    }
    for (double q = 0; q <= 4; ++q) {
      auto copy = xs;
      EXPECT_DOUBLE_EQ(*quartile_inc(copy, q), sorted_rank(xs, q * 0.25 * (n - 1)));
    }
  }
}

TEST(ListRoutines, EmptyAndOutOfRange) {
  std::vector<double> none;
  EXPECT_EQ(median_of(none).error(), core::ErrorKind::Num);
  EXPECT_EQ(mode_single(none).error(), core::ErrorKind::NA);
  std::vector<double> three{3, 1, 2};
  EXPECT_EQ(kth_value(three, 0, false).error(), core::ErrorKind::Num);
  EXPECT_EQ(kth_value(three, 3.5, true).error(), core::ErrorKind::Num);
  EXPECT_EQ(value_at_rank(three, 3).error(), core::ErrorKind::Num);
  EXPECT_EQ(sample_variance(std::vector<double>{1}).error(), core::ErrorKind::Div0);
  const std::vector<double> modes{1, 2, 2, 1, 3, -0.0, 0.0};
  EXPECT_EQ(most_frequent_values(modes), (std::vector<double>{1, 2, -0.0}));
}

}  // namespace
}  // namespace tabulorix::functions
