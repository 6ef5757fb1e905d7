// The slowest single calls of the engineering, date and financial families at their largest
// parameters: BESSELJ near the quadrature limit, XIRR over 100,000 flows, VDB over 10,000,000
// periods, WORKDAY across the whole calendar with 1,000 holidays, YIELD and ODDFYIELD over the
// longest coupon schedules the calendar holds. Time per call.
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

using bench_functions::run;

fn::FunctionArg num(double x) { return fn::FunctionArg{Value::number(x), false, false}; }
fn::FunctionArg column(std::vector<Value> values) {
  return fn::FunctionArg{Value::array(core::array_column(std::move(values))), true, false};
}

void BM_BesselJ(benchmark::State& state) { run(state, "BESSELJ", {num(999'999), num(0)}); }
BENCHMARK(BM_BesselJ)->Unit(benchmark::kMillisecond);

void BM_Xirr100k(benchmark::State& state) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> amount(10, 1000);
  std::vector<Value> flows, dates;
  flows.push_back(Value::number(-2'000'000));
  dates.push_back(Value::number(36'526));
  for (int i = 1; i < 100'000; ++i) {
    flows.push_back(Value::number(amount(rng)));
    dates.push_back(Value::number(36'526 + i / 10));
  }
  run(state, "XIRR", {column(std::move(flows)), column(std::move(dates))});
}
BENCHMARK(BM_Xirr100k)->Unit(benchmark::kMillisecond);

void BM_Vdb10M(benchmark::State& state) {
  run(state, "VDB", {num(1e9), num(1), num(1e7), num(0), num(1e7)});
}
BENCHMARK(BM_Vdb10M)->Unit(benchmark::kMillisecond);

void BM_WorkdayWholeCalendar(benchmark::State& state) {
  std::vector<Value> holidays;
  for (int i = 0; i < 1'000; ++i) holidays.push_back(Value::number(1'000 + i * 2'700));
  run(state, "WORKDAY", {num(1), num(2e6), column(std::move(holidays))});
}
BENCHMARK(BM_WorkdayWholeCalendar)->Unit(benchmark::kMicrosecond);

// Quarterly coupons from 1900 to 9999: about 32,400 periods.
void BM_YieldLongest(benchmark::State& state) {
  run(state, "YIELD", {num(200), num(2'958'400), num(0.05), num(95), num(100), num(4), num(0)});
}
BENCHMARK(BM_YieldLongest)->Unit(benchmark::kMillisecond);

void BM_OddfYieldLongest(benchmark::State& state) {
  run(state, "ODDFYIELD",
      {num(200), num(2'958'400), num(30), num(300), num(0.05), num(95), num(100), num(4), num(0)});
}
BENCHMARK(BM_OddfYieldLongest)->Unit(benchmark::kMillisecond);

}  // namespace
