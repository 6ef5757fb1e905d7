// COUNTIF-style scans test one criterion against every cell of a range: time per value of the
// wildcard matcher and of criteria_matches over 1,000,000 generated values.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "tabulorix/functions/criteria.h"
#include "tabulorix/functions/wildcard.h"

namespace {

using tabulorix::core::Value;
namespace fn = tabulorix::functions;

constexpr int kValues = 1'000'000;

// Short words over a small alphabet, some upper-case, some with a non-ASCII letter.
const std::vector<std::string>& words() {
  static const std::vector<std::string> w = [] {
    std::mt19937_64 rng(20261217);
    std::uniform_int_distribution<int> len(1, 16);
    std::uniform_int_distribution<int> letter(0, 5);
    std::vector<std::string> out;
    out.reserve(kValues);
    for (int i = 0; i < kValues; ++i) {
      std::string s;
      const int n = len(rng);
      for (int k = 0; k < n; ++k) s += static_cast<char>((i % 3 == 0 ? 'A' : 'a') + letter(rng));
      if (i % 10 == 0) s += "é";
      out.push_back(std::move(s));
    }
    return out;
  }();
  return w;
}

// Numbers, numeric texts, words, blanks and logicals, as a typical column mixes them.
const std::vector<Value>& mixed_values() {
  static const std::vector<Value> v = [] {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 100.0);
    std::vector<Value> out;
    out.reserve(kValues);
    for (int i = 0; i < kValues; ++i) {
      switch (i % 5) {
        case 0:
          out.push_back(Value::text(words()[i]));
          break;
        case 1:
          out.push_back(Value::text(std::to_string(i % 100)));
          break;
        case 2:
          out.push_back(Value());
          break;
        case 3:
          out.push_back(Value::boolean(i % 2 == 0));
          break;
        default:
          out.push_back(Value::number(unit(rng)));
          break;
      }
    }
    return out;
  }();
  return v;
}

void BM_WildcardMatch(benchmark::State& state, const char* pattern) {
  const auto tokens = fn::compile_wildcard_pattern(pattern);
  const auto& w = words();
  for (auto _ : state) {
    int hits = 0;
    for (const auto& s : w) hits += fn::text_wildcard_match(tokens, s) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK_CAPTURE(BM_WildcardMatch, prefix_star, "ab*")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WildcardMatch, stars_and_ones, "*a?c*d*")->Unit(benchmark::kMillisecond);

void BM_WildcardSearch(benchmark::State& state) {
  const auto& w = words();
  for (auto _ : state) {
    std::size_t sum = 0;
    for (const auto& s : w) sum += fn::wildcard_search("c?e", s, 0).value_or(0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_WildcardSearch)->Unit(benchmark::kMillisecond);

void BM_CriteriaMatches(benchmark::State& state, const char* criterion) {
  const fn::Criteria c = fn::parse_criteria_text(criterion);
  const auto& v = mixed_values();
  for (auto _ : state) {
    int hits = 0;
    for (const auto& x : v) hits += fn::criteria_matches(c, x) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK_CAPTURE(BM_CriteriaMatches, number_ge, ">=50")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CriteriaMatches, number_eq, "42")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CriteriaMatches, wildcard, "a*")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CriteriaMatches, text_order, ">m")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CriteriaMatches, not_blank, "<>")->Unit(benchmark::kMillisecond);

}  // namespace
