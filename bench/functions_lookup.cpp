// The lookup family's heavy calls. Through the registry as the evaluator makes them: VLOOKUP
// exact (from the exact-match index, and scanning) and approximate over 100,000 rows, XMATCH
// binary, MATCH exact; time per call. Through a
// full recalculation: a column of n exact VLOOKUPs into an n-row table, to show how the time
// grows with n (linear growth per lookup means quadratic growth for the column).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tabulorix/calc/eval/eval_thread.h"
#include "tabulorix/calc/recalc/recalc.h"
#include "tabulorix/functions/calling.h"
#include "tabulorix/functions/lookup/exact_index.h"
#include "tabulorix/functions/registry.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/model/workbook.h"

namespace {

using tabulorix::core::Value;
namespace core = tabulorix::core;
namespace fn = tabulorix::functions;
namespace calc = tabulorix::calc;
namespace model = tabulorix::model;

constexpr std::size_t kRows = 100'000;

fn::FunctionArg range(Value v) { return fn::FunctionArg{std::move(v), true, false}; }
fn::FunctionArg literal(Value v) { return fn::FunctionArg{std::move(v), false, false}; }

// Keys 0, 2, 4, … in column 1 (sorted, so the approximate and binary modes apply), a payload in
// column 2.
Value sorted_table(std::size_t rows, std::size_t cols) {
  std::vector<Value> v;
  v.reserve(rows * cols);
  for (std::size_t r = 0; r < rows; ++r) {
    v.push_back(Value::number(double(2 * r)));
    for (std::size_t c = 1; c < cols; ++c) v.push_back(Value::number(double(r % 977)));
  }
  return Value::array(*core::array_from_values(rows, cols, std::move(v)));
}

// Keys spread over the table so that exact scans stop on average half way.
std::vector<double> probe_keys(std::size_t count, bool exact) {
  std::mt19937_64 rng(20261217);
  std::uniform_int_distribution<std::size_t> row(0, kRows - 1);
  std::vector<double> keys;
  for (std::size_t i = 0; i < count; ++i) keys.push_back(double(2 * row(rng)) + (exact ? 0 : 1));
  return keys;
}

void run(benchmark::State& state, std::string_view name, std::vector<fn::FunctionArg> args,
         const std::vector<double>& keys) {
  const fn::FunctionDef* record = fn::lookup_function(name);
  if (!record) {
    state.SkipWithError("function not registered");
    return;
  }
  fn::PlainCallContext context;
  std::size_t k = 0;
  for (auto _ : state) {
    args[0].value = Value::number(keys[k++ % keys.size()]);
    Value out;
    fn::call_function_lifted(out, *record, args, args.size(), context);
    benchmark::DoNotOptimize(out);
  }
}

void BM_VLookupExact(benchmark::State& state) {
  run(state, "VLOOKUP",
      {literal(Value()), range(sorted_table(kRows, 2)), literal(Value::number(2)),
       literal(Value::boolean(false))},
      probe_keys(1024, true));
}
BENCHMARK(BM_VLookupExact)->Unit(benchmark::kNanosecond);

// The same without the index: every call scans.
void BM_VLookupExactScan(benchmark::State& state) {
  const fn::FunctionDef* record = fn::lookup_function("VLOOKUP");
  std::vector<fn::FunctionArg> args{literal(Value()), range(sorted_table(kRows, 2)),
                                    literal(Value::number(2)), literal(Value::boolean(false))};
  const std::vector<double> keys = probe_keys(1024, true);
  fn::PlainCallContext context;
  std::size_t k = 0;
  for (auto _ : state) {
    fn::clear_lookup_indexes();
    args[0].value = Value::number(keys[k++ % keys.size()]);
    Value out;
    fn::call_function_lifted(out, *record, args, args.size(), context);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_VLookupExactScan)->Unit(benchmark::kMicrosecond);

void BM_VLookupApproximate(benchmark::State& state) {
  run(state, "VLOOKUP",
      {literal(Value()), range(sorted_table(kRows, 2)), literal(Value::number(2)),
       literal(Value::boolean(true))},
      probe_keys(1024, false));
}
BENCHMARK(BM_VLookupApproximate)->Unit(benchmark::kNanosecond);

void BM_XMatchBinary(benchmark::State& state) {
  run(state, "XMATCH",
      {literal(Value()), range(sorted_table(kRows, 1)), literal(Value::number(0)),
       literal(Value::number(2))},
      probe_keys(1024, true));
}
BENCHMARK(BM_XMatchBinary)->Unit(benchmark::kNanosecond);

void BM_MatchExact(benchmark::State& state) {
  run(state, "MATCH", {literal(Value()), range(sorted_table(kRows, 1)), literal(Value::number(0))},
      probe_keys(1024, true));
}
BENCHMARK(BM_MatchExact)->Unit(benchmark::kMicrosecond);

// n rows of keys and payloads in A:B, and in C row k the exact VLOOKUP of a key from elsewhere in
// the table, all into $A$1:$B$n.
std::unique_ptr<model::Workbook> lookup_column_workbook(std::uint32_t n) {
  auto wb = std::make_unique<model::Workbook>(model::new_workbook());
  model::Sheet& sheet = model::sheet_make_mut(*wb, 0);
  const std::string table = "$A$1:$B$" + std::to_string(n);
  for (std::uint32_t r = 0; r < n; ++r) {
    model::Cell key;
    key.value = Value::number(double(r));
    model::cell_store_set(sheet.cells, r, 0, std::move(key));
    model::Cell payload;
    payload.value = Value::number(double(r % 977));
    model::cell_store_set(sheet.cells, r, 1, std::move(payload));
    model::Cell lookup;
    const std::uint32_t wanted = (r * 7919u) % n;
    lookup.formula = model::share_formula(
        model::formula_from_text("VLOOKUP(" + std::to_string(wanted) + "," + table + ",2,FALSE)"));
    model::cell_store_set(sheet.cells, r, 2, std::move(lookup));
  }
  return wb;
}

void BM_VLookupColumn(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::unique_ptr<model::Workbook> source = lookup_column_workbook(n);
  const calc::RecalcFunctions functions{&fn::function_registry()};
  for (auto _ : state) {
    state.PauseTiming();
    auto wb = std::make_unique<model::Workbook>(*source);
    auto rs = std::make_unique<calc::RecalcState>();
    state.ResumeTiming();
    if (!calc::run_with_eval_stack([&] { calc::recalc_all(*rs, *wb, functions); })) std::abort();
    state.PauseTiming();
    rs.reset();
    wb.reset();
    state.ResumeTiming();
  }
  state.counters["lookups/s"] =
      benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VLookupColumn)
    ->Arg(1'000)
    ->Arg(4'000)
    ->Arg(16'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
