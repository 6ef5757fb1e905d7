#pragma once
// Numeric steps other commands hand over: the random generator of the random number tool, a
// one-value distribution, the Solver's bound check, the inner arc of a doughnut slice and empty
// pivot accumulators.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tabulorix/model/records/pivot.h"

namespace tabulorix::engine {

// xoshiro256** state.
struct RandomGenerator {
  std::array<std::uint64_t, 4> s{};
  std::uint64_t next();
};

// Word i (1 to 4) is the SplitMix64 output for seed + i × 0x9E3779B97F4A7C15.
RandomGenerator seed_random_generator(std::uint64_t seed);
// 1.0 when the top 53 bits of the next output, scaled to [0, 1), are below p; else 0.0.
double bernoulli_draw(double p, RandomGenerator& generator);

struct DiscreteDistribution {
  std::vector<double> values;
  std::vector<double> weights;
};
DiscreteDistribution single_value_distribution(double value);

void push_standard_residuals_header(std::vector<std::string>& headers);

bool any_bound_not_finite(const std::vector<double>& lower, const std::vector<double>& upper);

struct PointF {
  float x = 0;
  float y = 0;
  friend bool operator==(const PointF&, const PointF&) = default;
};
// Points from the end angle back to the start (k = n … 0); angles clockwise from twelve o'clock,
// y pointing down; 32-bit arithmetic.
void doughnut_inner_arc(PointF centre, float radius, float start, float end, std::uint32_t steps,
                        std::vector<PointF>& points);

struct PivotAccumulator {
  model::PivotFunc func = model::PivotFunc::Sum;
  double sum = 0;
  double sum_squares = 0;
  double product = 1;
  std::uint64_t count = 0;
  std::uint64_t numbers = 0;
  std::optional<double> min;
  std::optional<double> max;
  std::optional<std::set<std::string>> distinct;  // DistinctCount only
};
std::vector<PivotAccumulator> new_pivot_accumulators(const std::vector<model::PivotValue>& values);

}  // namespace tabulorix::engine
