// The statistical family's heavy calls, through the registry as the evaluator makes them: MEDIAN
// and PERCENTILE over 1,000,000 numbers (shuffled and already sorted), the distribution inverses
// at easy and hard parameters, cumulative BINOM.DIST at 10,000 and 10,000,000 trials, LINEST with
// 100,000 rows of 50 variables, FORECAST.ETS over 200,000 points, and the slowest calls the
// argument limits allow. Time per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

constexpr std::size_t kNumbers = 1'000'000;

using bench_functions::run;

using bench_functions::range;
fn::FunctionArg number(double x) { return fn::FunctionArg{Value::number(x), false, false}; }
fn::FunctionArg flag(bool b) { return fn::FunctionArg{Value::boolean(b), false, false}; }

Value column(const std::vector<double>& xs) {
  std::vector<Value> v;
  v.reserve(xs.size());
  for (double x : xs) v.push_back(Value::number(x));
  return Value::array(core::array_column(std::move(v)));
}

std::vector<double> shuffled(std::size_t n, bool sorted) {
  std::mt19937_64 rng(20261217);
  std::uniform_real_distribution<double> unit(0.0, 1000.0);
  std::vector<double> xs(n);
  for (double& x : xs) x = unit(rng);
  if (sorted) std::sort(xs.begin(), xs.end());
  return xs;
}

void BM_Median(benchmark::State& state) {
  run(state, "MEDIAN", {range(column(shuffled(kNumbers, state.range(0) != 0)))});
}
BENCHMARK(BM_Median)->Arg(0)->Arg(1)->ArgNames({"sorted"})->Unit(benchmark::kMillisecond);

void BM_Percentile(benchmark::State& state) {
  run(state, "PERCENTILE.INC",
      {range(column(shuffled(kNumbers, state.range(0) != 0))), number(0.9)});
}
BENCHMARK(BM_Percentile)->Arg(0)->Arg(1)->ArgNames({"sorted"})->Unit(benchmark::kMillisecond);

// Inverses: an easy central probability and a hard tail with awkward degrees of freedom.
void BM_NormSInv(benchmark::State& state) {
  run(state, "NORM.S.INV", {number(state.range(0) ? 1e-300 : 0.3)});
}
BENCHMARK(BM_NormSInv)->Arg(0)->Arg(1)->ArgNames({"hard"});

void BM_TInv(benchmark::State& state) {
  if (state.range(0))
    run(state, "T.INV", {number(1e-12), number(1)});
  else
    run(state, "T.INV", {number(0.9), number(10)});
}
BENCHMARK(BM_TInv)->Arg(0)->Arg(1)->ArgNames({"hard"})->Unit(benchmark::kMicrosecond);

void BM_ChisqInv(benchmark::State& state) {
  if (state.range(0))
    run(state, "CHISQ.INV", {number(1 - 1e-12), number(1e10)});
  else
    run(state, "CHISQ.INV", {number(0.5), number(5)});
}
BENCHMARK(BM_ChisqInv)->Arg(0)->Arg(1)->ArgNames({"hard"})->Unit(benchmark::kMicrosecond);

void BM_FInv(benchmark::State& state) {
  if (state.range(0))
    run(state, "F.INV", {number(1e-12), number(1e10), number(1)});
  else
    run(state, "F.INV", {number(0.5), number(5), number(7)});
}
BENCHMARK(BM_FInv)->Arg(0)->Arg(1)->ArgNames({"hard"})->Unit(benchmark::kMicrosecond);

void BM_GammaInv(benchmark::State& state) {
  if (state.range(0))
    run(state, "GAMMA.INV", {number(1 - 1e-15), number(1e-3), number(1e5)});
  else
    run(state, "GAMMA.INV", {number(0.5), number(2), number(3)});
}
BENCHMARK(BM_GammaInv)->Arg(0)->Arg(1)->ArgNames({"hard"})->Unit(benchmark::kMicrosecond);

void BM_BetaInv(benchmark::State& state) {
  if (state.range(0))
    run(state, "BETA.INV", {number(1e-12), number(1e5), number(0.01)});
  else
    run(state, "BETA.INV", {number(0.5), number(2), number(3)});
}
BENCHMARK(BM_BetaInv)->Arg(0)->Arg(1)->ArgNames({"hard"})->Unit(benchmark::kMicrosecond);

void BM_BinomDistCumulative(benchmark::State& state) {
  const double n = static_cast<double>(state.range(0));
  run(state, "BINOM.DIST", {number(std::floor(n * 0.3)), number(n), number(0.3), flag(true)});
}
BENCHMARK(BM_BinomDistCumulative)
    ->Arg(10'000)
    ->Arg(10'000'000)
    ->ArgNames({"trials"})
    ->Unit(benchmark::kMicrosecond);

Value matrix(std::size_t rows, std::size_t cols, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> normal;
  std::vector<Value> v;
  v.reserve(rows * cols);
  for (std::size_t i = 0; i < rows * cols; ++i) v.push_back(Value::number(normal(rng)));
  return Value::array(*core::array_from_values(rows, cols, std::move(v)));
}

void BM_Linest(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto k = static_cast<std::size_t>(state.range(1));
  run(state, "LINEST", {range(matrix(n, 1, 7)), range(matrix(n, k, 8)), flag(true), flag(true)});
}
BENCHMARK(BM_Linest)
    ->Args({100'000, 50})
    ->Args({15'378, 255})  // the variable limit with n * k * k at its bound
    ->ArgNames({"n", "k"})
    ->Unit(benchmark::kMillisecond);

// A seasonal series with noise on the timeline 1 .. n; automatic seasonality runs the full
// autocorrelation scan (8,760 lags at 200,000 points).
void BM_ForecastEts(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto season = static_cast<double>(state.range(1));
  std::mt19937_64 rng(99);
  std::normal_distribution<double> noise(0, 1);
  std::vector<double> ys(n), ts(n);
  for (std::size_t t = 0; t < n; ++t) {
    ys[t] = 100 + 0.01 * static_cast<double>(t) + 10 * std::sin(static_cast<double>(t) * 0.5236) +
            noise(rng);
    ts[t] = static_cast<double>(t + 1);
  }
  std::vector<fn::FunctionArg> args{number(static_cast<double>(n + 5)), range(column(ys)),
                                    range(column(ts))};
  if (season > 0) args.push_back(number(season));
  run(state, "FORECAST.ETS", std::move(args));
}
// season 0: automatic (the autocorrelation scan); 8,760: the longest fixed season, fitted with
// three parameters.
BENCHMARK(BM_ForecastEts)
    ->Args({1'000, 0})
    ->Args({200'000, 0})
    ->Args({200'000, 8'760})
    ->ArgNames({"points", "season"})
    ->Unit(benchmark::kMillisecond);

// Worst cases the limits allow: a million hypergeometric masses; 10,001 binomial masses.
void BM_HypgeomCumulativeMax(benchmark::State& state) {
  run(state, "HYPGEOM.DIST",
      {number(1'000'000), number(2'000'000), number(2'000'000), number(4'000'000), flag(true)});
}
BENCHMARK(BM_HypgeomCumulativeMax)->Unit(benchmark::kMillisecond);

void BM_BinomRangeMax(benchmark::State& state) {
  run(state, "BINOM.DIST.RANGE",
      {number(2'000'000), number(0.5), number(990'000), number(1'000'000)});
}
BENCHMARK(BM_BinomRangeMax)->Unit(benchmark::kMillisecond);

}  // namespace
