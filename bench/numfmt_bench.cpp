// Display formatting runs for every painted cell: time and heap allocations per value for the
// common format shapes, over 1,000,000 random numbers (mixed magnitudes, negatives, date serials).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "tabulorix/numfmt/decimal_text.h"
#include "tabulorix/numfmt/format_value.h"

// The counting operator new below pairs with free(); the compiler cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<std::uint64_t> g_allocations{0};

const std::vector<double>& values() {
  static const std::vector<double> v = [] {
    std::mt19937_64 rng(20261217);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> out;
    out.reserve(1'000'000);
    for (int i = 0; i < 1'000'000; ++i) {
      const double r = unit(rng);
      double x;
      switch (i % 4) {
        case 0:
          x = std::pow(10.0, unit(rng) * 30 - 15);
          break;  // mixed magnitudes
        case 1:
          x = -std::pow(10.0, unit(rng) * 12 - 4);
          break;  // negatives
        case 2:
          x = 1 + r * 60000;
          break;  // date serials with times
        default:
          x = std::floor(r * 1e6) / 100;
          break;  // money-like
      }
      out.push_back(x);
    }
    return out;
  }();
  return v;
}

void run_format(benchmark::State& state, const char* code) {
  const auto format = tabulorix::numfmt::parse_number_format(code);
  const std::vector<double>& v = values();
  std::size_t i = 0;
  const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
  for (auto _ : state) {
    auto f =
        tabulorix::numfmt::format_cell_value(tabulorix::core::Value::number(v[i]), *format, false);
    benchmark::DoNotOptimize(f);
    if (++i == v.size()) i = 0;
  }
  const double allocs = double(g_allocations.load(std::memory_order_relaxed) - before);
  state.counters["allocs/value"] = benchmark::Counter(allocs / double(state.iterations()));
}

void BM_GeneralWidth11(benchmark::State& state) {
  const std::vector<double>& v = values();
  std::size_t i = 0;
  const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tabulorix::numfmt::format_general_number(v[i], 11));
    if (++i == v.size()) i = 0;
  }
  const double allocs = double(g_allocations.load(std::memory_order_relaxed) - before);
  state.counters["allocs/value"] = benchmark::Counter(allocs / double(state.iterations()));
}

}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

BENCHMARK(BM_GeneralWidth11);
BENCHMARK_CAPTURE(run_format, general_cell, "General");
BENCHMARK_CAPTURE(run_format, grouped_2dp, "#,##0.00");
BENCHMARK_CAPTURE(run_format, scientific, "0.00E+00");
BENCHMARK_CAPTURE(run_format, date_time, "m/d/yyyy h:mm");
BENCHMARK_CAPTURE(run_format, fraction, "# ?\?/?\?");
BENCHMARK_CAPTURE(run_format, elapsed_ms, "[h]:mm:ss.000");
