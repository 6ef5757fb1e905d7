#include "tabulorix/engine/commands/data/numeric_routines.h"

#include <bit>
#include <cmath>

namespace tabulorix::engine {

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

std::uint64_t splitmix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

std::uint64_t RandomGenerator::next() {
  const std::uint64_t result = std::rotl(s[1] * 5, 7) * 9;
  const std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = std::rotl(s[3], 45);
  return result;
}

RandomGenerator seed_random_generator(std::uint64_t seed) {
  RandomGenerator g;
  for (std::uint64_t i = 1; i <= 4; ++i) g.s[i - 1] = splitmix64(seed + i * kGolden);
  return g;
}

double bernoulli_draw(double p, RandomGenerator& generator) {
  const double u = double(generator.next() >> 11) * 0x1.0p-53;
  return u < p ? 1.0 : 0.0;
}

DiscreteDistribution single_value_distribution(double value) { return {{value}, {1.0}}; }

void push_standard_residuals_header(std::vector<std::string>& headers) {
  headers.emplace_back("Standard Residuals");
}

bool any_bound_not_finite(const std::vector<double>& lower, const std::vector<double>& upper) {
  for (const auto* list : {&lower, &upper})
    for (double x : *list)
      if (!std::isfinite(x)) return true;
  return false;
}

void doughnut_inner_arc(PointF centre, float radius, float start, float end, std::uint32_t steps,
                        std::vector<PointF>& points) {
  for (std::uint64_t k = steps + std::uint64_t(1); k-- > 0;) {
    const float theta = steps == 0 ? start : start + (end - start) * float(k) / float(steps);
    points.push_back({centre.x + radius * std::sin(theta), centre.y - radius * std::cos(theta)});
  }
}

std::vector<PivotAccumulator> new_pivot_accumulators(const std::vector<model::PivotValue>& values) {
  std::vector<PivotAccumulator> out;
  out.reserve(values.size());
  for (const model::PivotValue& v : values) {
    PivotAccumulator a;
    a.func = v.func;
    if (v.func == model::PivotFunc::DistinctCount) a.distinct.emplace();
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace tabulorix::engine
