// The math family's heavy calls, through the registry as the evaluator makes them: SUM over
// 1,000,000 numbers, SUMIFS over 1,000,000 rows with two criteria (one a wildcard), MMULT of two
// 500 × 500 matrices, MINVERSE of a 500 × 500 matrix. Time per call.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "function_call_bench.h"
#include "tabulorix/functions/calling.h"
#include "tabulorix/functions/registry.h"

namespace {

using tabulorix::core::Value;
namespace core = tabulorix::core;
namespace fn = tabulorix::functions;

constexpr std::size_t kRows = 1'000'000;
constexpr std::size_t kOrder = 500;

Value column(std::vector<Value> values) {
  return Value::array(core::array_column(std::move(values)));
}

Value random_matrix(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<Value> v;
  v.reserve(n * n);
  for (std::size_t i = 0; i < n * n; ++i) v.push_back(Value::number(unit(rng)));
  return Value::array(*core::array_from_values(n, n, std::move(v)));
}

using bench_functions::run;

using bench_functions::literal;
using bench_functions::range;

void BM_Sum(benchmark::State& state) {
  std::vector<Value> v;
  v.reserve(kRows);
  for (std::size_t i = 0; i < kRows; ++i)
    v.push_back(Value::number(static_cast<double>(i % 1000) * 0.5));
  run(state, "SUM", {range(column(std::move(v)))});
}
BENCHMARK(BM_Sum)->Unit(benchmark::kMillisecond);

void BM_SumIfs(benchmark::State& state) {
  static const char* const kRegions[] = {"North", "South", "East", "West", "Northeast"};
  std::mt19937_64 rng(20261217);
  std::uniform_int_distribution<int> region(0, 4);
  std::uniform_int_distribution<int> amount(0, 999);
  std::vector<Value> sums, regions, amounts;
  sums.reserve(kRows);
  regions.reserve(kRows);
  amounts.reserve(kRows);
  for (std::size_t i = 0; i < kRows; ++i) {
    sums.push_back(Value::number(static_cast<double>(i % 97)));
    regions.push_back(Value::text(kRegions[region(rng)]));
    amounts.push_back(Value::number(amount(rng)));
  }
  run(state, "SUMIFS",
      {range(column(std::move(sums))), range(column(std::move(regions))),
       literal(Value::text("North*")), range(column(std::move(amounts))),
       literal(Value::text(">=500"))});
}
BENCHMARK(BM_SumIfs)->Unit(benchmark::kMillisecond);

void BM_MMult500(benchmark::State& state) {
  run(state, "MMULT", {literal(random_matrix(kOrder, 1)), literal(random_matrix(kOrder, 2))});
}
BENCHMARK(BM_MMult500)->Unit(benchmark::kMillisecond);

void BM_MInverse500(benchmark::State& state) {
  run(state, "MINVERSE", {literal(random_matrix(kOrder, 3))});
}
BENCHMARK(BM_MInverse500)->Unit(benchmark::kMillisecond);

}  // namespace
