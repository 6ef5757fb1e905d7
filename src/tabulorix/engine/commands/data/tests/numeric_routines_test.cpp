#include "tabulorix/engine/commands/data/numeric_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace tabulorix::engine {
namespace {

TEST(NumericRoutines, SeedingAndDraws) {
  RandomGenerator g = seed_random_generator(0);
  // The published SplitMix64 sequence from state 0 starts with this word.
  EXPECT_EQ(g.s[0], 0xE220A8397B1DCDAFull);
  RandomGenerator a = seed_random_generator(42), b = seed_random_generator(42);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.next(), b.next());
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(bernoulli_draw(0, g), 0.0);
    EXPECT_EQ(bernoulli_draw(1, g), 1.0);
  }
}

TEST(NumericRoutines, SmallSteps) {
  EXPECT_TRUE(any_bound_not_finite({0, 1}, {10, std::numeric_limits<double>::infinity()}));
  EXPECT_FALSE(any_bound_not_finite({0, 1}, {10, 20}));
  EXPECT_TRUE(any_bound_not_finite({NAN}, {}));
  DiscreteDistribution d = single_value_distribution(7);
  EXPECT_EQ(d.values, std::vector<double>{7});
  EXPECT_EQ(d.weights, std::vector<double>{1.0});
  std::vector<std::string> headers;
  push_standard_residuals_header(headers);
  EXPECT_EQ(headers.back(), "Standard Residuals");

  std::vector<PointF> arc;
  doughnut_inner_arc({100, 100}, 10, 0, std::numbers::pi_v<float> / 2, 4, arc);
  ASSERT_EQ(arc.size(), 5u);
  EXPECT_NEAR(arc.front().x, 110, 1e-4);
  EXPECT_NEAR(arc.front().y, 100, 1e-4);
  EXPECT_NEAR(arc.back().x, 100, 1e-4);
  EXPECT_NEAR(arc.back().y, 90, 1e-4);

  std::vector<model::PivotValue> fields(2);
  fields[1].func = model::PivotFunc::DistinctCount;
  auto acc = new_pivot_accumulators(fields);
  ASSERT_EQ(acc.size(), 2u);
  EXPECT_FALSE(acc[0].distinct);
  EXPECT_TRUE(acc[1].distinct && acc[1].distinct->empty());
  EXPECT_EQ(acc[1].count, 0u);
}

}  // namespace
}  // namespace tabulorix::engine
