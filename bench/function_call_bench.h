#pragma once
// What the function-family benchmarks share: one registry call per iteration, with arguments
// made as the evaluator makes them (from_reference set for ranges).
#include <benchmark/benchmark.h>

#include <string_view>
#include <utility>
#include <vector>

#include "tabulorix/functions/calling.h"
#include "tabulorix/functions/registry.h"

namespace bench_functions {

namespace core = tabulorix::core;
namespace fn = tabulorix::functions;

inline void run(benchmark::State& state, std::string_view name, std::vector<fn::FunctionArg> args) {
  const fn::FunctionDef* record = fn::lookup_function(name);
  if (!record) {
    state.SkipWithError("function not registered");
    return;
  }
  fn::PlainCallContext context;
  for (auto _ : state) {
    core::Value out;
    fn::call_function_lifted(out, *record, args, args.size(), context);
    benchmark::DoNotOptimize(out);
  }
}

inline fn::FunctionArg range(core::Value v) { return fn::FunctionArg{std::move(v), true, false}; }
inline fn::FunctionArg literal(core::Value v) {
  return fn::FunctionArg{std::move(v), false, false};
}

}  // namespace bench_functions
