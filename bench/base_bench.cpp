// Costs of the shared primitives: copying a shared text is one atomic increment, no allocation.
#include <benchmark/benchmark.h>

#include "base/decimal.h"
#include "base/shared_text.h"

static void BM_SharedTextCopy(benchmark::State& state) {
  auto t = base::SharedText::from("a shared cell text");
  for (auto _ : state) {
    base::SharedText c = t;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_SharedTextCopy);

static void BM_FormatShortest(benchmark::State& state) {
  double x = 0.1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(base::format_shortest(x));
    x += 1.37;
  }
}
BENCHMARK(BM_FormatShortest);

static void BM_ParseDecimal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(base::parse_decimal("12345.678e-3"));
}
BENCHMARK(BM_ParseDecimal);
