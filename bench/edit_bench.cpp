// The cell-editing commands, each printing its figure beside its goal:
// - one cell.set on a workbook of 1,000,000 numbers (goal: 50 µs plus recalculation);
// - range.fill of =A1+$B$1 over two columns (goal for A1:B1000000: 1 s);
// - edit.find (Find All) and edit.replace of *foo* over 1,000,000 text cells (goal: 20 M cells/s);
// - edit.goToSpecial blanks over 4,000,000 positions holding 1,000 cells (goal: 50 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "base/json/reader.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/model/sheet_access.h"

namespace {

using namespace tabulorix;
using namespace tabulorix::engine;

base::json::Value json(std::string_view text) { return *base::json::parse_value(text); }

EngineState engine_with(model::Workbook wb) {
  EngineState e = new_engine_state();
  add_document(e, make_document(std::move(wb), std::nullopt, "Book1", false));
  return e;
}

model::Workbook numbers(std::uint32_t rows, std::uint32_t cols) {
  model::Workbook wb = model::new_workbook();
  auto& cells = model::sheet_make_mut(wb, 0).cells;
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < cols; ++c)
      model::cell_store_set(cells, r, c,
                            model::Cell{core::Value::number(double(r + c)), {}, 0, {}});
  return wb;
}

void BM_CellSet(benchmark::State& state) {
  static EngineState e = engine_with(numbers(100'000, 10));
  std::uint64_t i = 0;
  for (auto _ : state) {
    const std::string p =
        R"~({"cell":"L)~" + std::to_string(i++ % 100'000 + 1) + R"~(","input":"7"})~";
    benchmark::DoNotOptimize(execute_command(e, "cell.set", json(p)));
  }
  state.counters["goal_us"] = 50;
}
BENCHMARK(BM_CellSet)->Unit(benchmark::kMicrosecond);

void BM_RangeFill(benchmark::State& state) {
  const std::string range = "A1:B" + std::to_string(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    EngineState e = engine_with(model::new_workbook());
    state.ResumeTiming();
    benchmark::DoNotOptimize(execute_command(
        e, "range.fill", json(R"~({"range":")~" + range + R"~(","input":"=A1+$B$1"})~")));
  }
  state.counters["cells"] = double(2 * state.range(0));
  state.counters["goal_s_for_2M"] = 1;
}
BENCHMARK(BM_RangeFill)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

model::Workbook texts(bool mixed) {
  model::Workbook wb = model::new_workbook();
  auto& cells = model::sheet_make_mut(wb, 0).cells;
  for (std::uint32_t r = 0; r < 1'000'000; ++r) {
    std::string t = mixed ? "Straße Ωμέγα " : "plain text ";
    t += (r % 100 == 0) ? "foo" : "bar";
    t += std::to_string(r);
    model::cell_store_set(cells, r, 0, model::Cell{core::Value::text(t), {}, 0, {}});
  }
  return wb;
}

void BM_FindAll(benchmark::State& state) {
  EngineState e = engine_with(texts(state.range(0) != 0));
  for (auto _ : state)
    benchmark::DoNotOptimize(
        execute_command(e, "edit.find", json(R"~({"what":"*foo*","all":true})~")));
  state.counters["cells_per_s"] =
      benchmark::Counter(1'000'000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["goal_cells_per_s"] = 20e6;
}
BENCHMARK(BM_FindAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Replace(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    EngineState e = engine_with(texts(state.range(0) != 0));
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        execute_command(e, "edit.replace", json(R"~({"what":"*foo*","with":"x"})~")));
  }
  state.counters["cells_per_s"] =
      benchmark::Counter(1'000'000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["goal_cells_per_s"] = 20e6;
}
BENCHMARK(BM_Replace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GoToSpecialBlanks(benchmark::State& state) {
  model::Workbook wb = model::new_workbook();
  auto& cells = model::sheet_make_mut(wb, 0).cells;
  for (std::uint32_t i = 0; i < 1000; ++i)
    model::cell_store_set(cells, i * 40, i % 100, model::Cell{core::Value::number(1), {}, 0, {}});
  model::cell_store_set(cells, 39'999, 99, model::Cell{core::Value::number(1), {}, 0, {}});
  EngineState e = engine_with(std::move(wb));
  for (auto _ : state) {
    active_document_or_null(e)->selection = single_cell_selection({0, 0});
    benchmark::DoNotOptimize(
        execute_command(e, "edit.goToSpecial", json(R"~({"kind":"blanks"})~")));
  }
  state.counters["positions"] = 4e6;
  state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_GoToSpecialBlanks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
