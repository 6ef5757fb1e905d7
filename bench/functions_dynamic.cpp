// The dynamic-array and database families' heavy calls, through the registry as the evaluator
// makes them: SORT, UNIQUE and FILTER over 1,000,000 rows, GROUPBY of 1,000,000 rows into 10,000
// groups, DSUM over 100,000 records with two conditions. Time per call.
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
constexpr std::size_t kGroups = 10'000;
constexpr std::size_t kRecords = 100'000;

Value column(std::vector<Value> values) {
  return Value::array(core::array_column(std::move(values)));
}

Value table(std::size_t rows, std::size_t cols, std::vector<Value> values) {
  return Value::array(*core::array_from_values(rows, cols, std::move(values)));
}

// One registry call per iteration; arguments arrive as ranges do (from_reference set).
void run(benchmark::State& state, std::string_view name, std::vector<fn::FunctionArg> args) {
  const fn::FunctionDef* record = fn::lookup_function(name);
  if (!record) {
    state.SkipWithError("function not registered");
    return;
  }
  fn::PlainCallContext context;
  for (auto _ : state) {
    Value out;
    fn::call_function_lifted(out, *record, args, args.size(), context);
    if (out.is_error()) state.SkipWithError("the call gave an error");
    benchmark::DoNotOptimize(out);
  }
}

using bench_functions::literal;
using bench_functions::range;

// Two columns: a random number key and a row number.
Value random_rows(std::uint64_t seed, std::size_t distinct) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<std::size_t> key(0, distinct - 1);
  std::vector<Value> v;
  v.reserve(2 * kRows);
  for (std::size_t i = 0; i < kRows; ++i) {
    v.push_back(Value::number(double(key(rng)) * 0.25));
    v.push_back(Value::number(double(i)));
  }
  return table(kRows, 2, std::move(v));
}

void BM_Sort(benchmark::State& state) { run(state, "SORT", {range(random_rows(1, kRows))}); }
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond);

void BM_SortText(benchmark::State& state) {
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<int> key(0, 999'999);
  std::vector<Value> v;
  v.reserve(kRows);
  for (std::size_t i = 0; i < kRows; ++i)
    v.push_back(Value::text("item " + std::to_string(key(rng))));
  run(state, "SORT", {range(column(std::move(v)))});
}
BENCHMARK(BM_SortText)->Unit(benchmark::kMillisecond);

void BM_Unique(benchmark::State& state) {
  std::mt19937_64 rng(2);
  std::uniform_int_distribution<int> key(0, 499'999);
  std::vector<Value> v;
  v.reserve(kRows);
  for (std::size_t i = 0; i < kRows; ++i) v.push_back(Value::number(key(rng)));
  run(state, "UNIQUE", {range(column(std::move(v)))});
}
BENCHMARK(BM_Unique)->Unit(benchmark::kMillisecond);

void BM_Filter(benchmark::State& state) {
  std::mt19937_64 rng(3);
  std::bernoulli_distribution keep(0.5);
  std::vector<Value> include;
  include.reserve(kRows);
  for (std::size_t i = 0; i < kRows; ++i) include.push_back(Value::boolean(keep(rng)));
  run(state, "FILTER", {range(random_rows(4, kRows)), literal(column(std::move(include)))});
}
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond);

void BM_GroupBy(benchmark::State& state) {
  std::mt19937_64 rng(6);
  std::uniform_int_distribution<std::size_t> group(0, kGroups - 1);
  std::vector<Value> keys, values;
  keys.reserve(kRows);
  values.reserve(kRows);
  for (std::size_t i = 0; i < kRows; ++i) {
    keys.push_back(Value::text("g" + std::to_string(group(rng))));
    values.push_back(Value::number(double(i % 1000)));
  }
  run(state, "GROUPBY",
      {range(column(std::move(keys))), range(column(std::move(values))),
       literal(Value::text("SUM"))});
}
BENCHMARK(BM_GroupBy)->Unit(benchmark::kMillisecond);

void BM_DSum(benchmark::State& state) {
  static const char* const kRegions[] = {"North", "South", "East", "West", "Northeast"};
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> region(0, 4);
  std::uniform_int_distribution<int> amount(0, 999);
  std::vector<Value> db = {Value::text("Region"), Value::text("Sales")};
  db.reserve(2 * (kRecords + 1));
  for (std::size_t i = 0; i < kRecords; ++i) {
    db.push_back(Value::text(kRegions[region(rng)]));
    db.push_back(Value::number(amount(rng)));
  }
  std::vector<Value> criteria = {Value::text("Region"), Value::text("Sales"), Value::text("North"),
                                 Value::text(">=500")};
  run(state, "DSUM",
      {range(table(kRecords + 1, 2, std::move(db))), literal(Value::text("Sales")),
       range(table(2, 2, std::move(criteria)))});
}
BENCHMARK(BM_DSum)->Unit(benchmark::kMillisecond);

}  // namespace
