// Costs of the value type: copying a text or array value is one atomic increment, conversions,
// and a stable sort of a million mixed values under compare_values (ASCII and non-ASCII texts
// measured apart, since only the second leaves the allocation-free path).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tabulorix/core/compare.h"
#include "tabulorix/core/general_text.h"
#include "tabulorix/core/value.h"

using namespace tabulorix::core;

namespace {

// Deterministic inputs: a small linear congruential generator.
struct Lcg {
  std::uint64_t s = 0x2545F4914F6CDD1Dull;
  std::uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(s >> 33);
  }
};

std::string word(Lcg& r, bool non_ascii) {
  static constexpr const char* kAscii[] = {"apple", "Banana", "cherry", "DATE", "elder", "fig"};
  static constexpr const char* kOther[] = {"\u00E9t\u00E9",      "\u00C9cole",
                                           "Stra\u00DFe",        "\u03B1\u03B2\u03B3",
                                           "\u0628\u064E\u0629", "na\u00EFve"};
  std::string w = non_ascii ? kOther[r.next() % 6] : kAscii[r.next() % 6];
  w += std::to_string(r.next() % 1000);
  return w;
}

std::vector<Value> mixed_values(std::size_t n, bool non_ascii) {
  Lcg r;
  std::vector<Value> v;
  v.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    switch (r.next() % 8) {
      case 0:
        v.push_back(Value());
        break;
      case 1:
        v.push_back(Value::boolean(r.next() & 1));
        break;
      case 2:
        v.push_back(Value::error(static_cast<ErrorKind>(r.next() % kErrorKindCount)));
        break;
      case 3:
      case 4:
        v.push_back(Value::number(static_cast<double>(r.next()) / 1000.0));
        break;
      default:
        v.push_back(Value::text(word(r, non_ascii)));
        break;
    }
  }
  return v;
}

void sort_values(benchmark::State& state, bool non_ascii) {
  const std::vector<Value> input =
      mixed_values(static_cast<std::size_t>(state.range(0)), non_ascii);
  std::uint64_t comparisons = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Value> v = input;
    state.ResumeTiming();
    std::stable_sort(v.begin(), v.end(), [&](const Value& a, const Value& b) {
      ++comparisons;
      return compare_values(a, b) == Ordering::Less;
    });
    benchmark::DoNotOptimize(v.data());
  }
  state.counters["ns_per_comparison"] = benchmark::Counter(
      static_cast<double>(comparisons), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

static void BM_SortMixedAscii(benchmark::State& state) { sort_values(state, false); }
BENCHMARK(BM_SortMixedAscii)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

static void BM_SortMixedNonAscii(benchmark::State& state) { sort_values(state, true); }
BENCHMARK(BM_SortMixedNonAscii)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

static void BM_CopyTextValue(benchmark::State& state) {
  const Value t = Value::text("a shared cell text");
  for (auto _ : state) {
    Value c = t;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_CopyTextValue);

static void BM_CopyArrayValue(benchmark::State& state) {
  const Value a = array_value(array_row({Value::number(1), Value::text("x")}));
  for (auto _ : state) {
    Value c = a;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_CopyArrayValue);

static void BM_NumberToGeneralText(benchmark::State& state) {
  double x = 0.1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(number_to_general_text(x));
    x += 1.37;
  }
}
BENCHMARK(BM_NumberToGeneralText);

static void BM_ValueToText(benchmark::State& state) {
  const std::vector<Value> v = mixed_values(1024, false);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value_to_text(v[i++ & 1023]));
  }
}
BENCHMARK(BM_ValueToText);

static void BM_CompareTextCi(benchmark::State& state) {
  const std::string a = "Quarterly Revenue 2024", b = "quarterly revenue 2025";
  const std::string c = "Stra\u00DFe Nummer 1", d = "STRASSE nummer 2";
  for (auto _ : state) {
    benchmark::DoNotOptimize(compare_text_ci(a, b));
    benchmark::DoNotOptimize(compare_text_ci(c, d));
  }
}
BENCHMARK(BM_CompareTextCi);

static void BM_ValueToNumberText(benchmark::State& state) {
  const Value inputs[] = {Value::text("1234.5"), Value::text(" $1,234.50 "), Value::text("12%"),
                          Value::text("3/15/2024"), Value::text("not a number")};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(value_to_number(inputs[i++ % 5], false));
}
BENCHMARK(BM_ValueToNumberText);
