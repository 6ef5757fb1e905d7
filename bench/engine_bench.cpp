// The command system on a workbook of 1,000,000 numbers (100,000 rows x 10 columns) plus 1,000
// formulas reading them: a one-cell edit transaction (target: under 50 µs plus recalculation),
// the same edit through the executor with its undo entry, undo and redo of that edit, and the
// memory of 100 undo entries after one-cell edits (target: resident growth of a few MB, since
// the entries share every band they did not change).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tabulorix/engine/catalogue.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/history.h"
#include "tabulorix/model/cell_formula.h"

namespace {

using namespace tabulorix;
using namespace tabulorix::engine;

constexpr std::uint32_t kRows = 100'000;
constexpr std::uint32_t kCols = 10;

model::Workbook build_workbook() {
  model::Workbook wb = model::new_workbook();
  auto& cells = model::sheet_make_mut(wb, 0).cells;
  for (std::uint32_t r = 0; r < kRows; ++r)
    for (std::uint32_t c = 0; c < kCols; ++c)
      model::cell_store_set(cells, r, c,
                            model::Cell{core::Value::number(double(r + c)), {}, 0, {}});
  for (std::uint32_t r = 0; r < 1000; ++r) {
    model::Cell f;
    f.formula = model::share_formula(model::formula_from_text("A" + std::to_string(r + 1) + "*2"));
    model::cell_store_set(cells, r, kCols, std::move(f));
  }
  return wb;
}

EngineState& engine_with_workbook() {
  static EngineState e = [] {
    EngineState s = new_engine_state();
    add_document(s, make_document(build_workbook(), std::nullopt, "Book1", false));
    return s;
  }();
  return e;
}

std::uint64_t g_counter = 0;

CommandResult set_one_cell(EngineState& e, const base::json::Value&) {
  return commit_edit(e, [](EditContext& ctx) -> CommandResult {
    std::uint32_t row = std::uint32_t(g_counter * 7919 % kRows);
    model::cell_store_set(model::sheet_make_mut(ctx.workbook, 0).cells, row, 0,
                          model::Cell{core::Value::number(double(++g_counter)), {}, 0, {}});
    ctx.changed_cells.push_back(ChangedCell{0, row, 0});
    return base::json::Value();
  });
}

std::span<const CommandInfo> bench_catalogue() {
  static const std::vector<CommandInfo> c = {
      with_handler(command("bench.set", "Set", {}, {}, EnabledPredicate::needs_workbook,
                           CommandFlags::RecordableUndoable, "{}"),
                   set_one_cell),
      with_handler(command("edit.undo", "Undo", {}, {}, EnabledPredicate::can_undo,
                           CommandFlags::Recordable, "{}"),
                   edit_undo),
      with_handler(command("edit.redo", "Redo", {}, {}, EnabledPredicate::can_redo,
                           CommandFlags::Recordable, "{}"),
                   edit_redo),
  };
  return c;
}

double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_CommitEditOneCell(benchmark::State& state) {
  EngineState& e = engine_with_workbook();
  for (auto _ : state) {
    auto r = set_one_cell(e, nullptr);
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel("target: < 50 us plus recalculation");
}
BENCHMARK(BM_CommitEditOneCell)->Unit(benchmark::kMicrosecond);

void BM_ExecuteOneCellWithUndoEntry(benchmark::State& state) {
  EngineState& e = engine_with_workbook();
  for (auto _ : state) {
    auto r = execute_with(bench_catalogue(), e, "bench.set", nullptr);
    benchmark::DoNotOptimize(r);
  }
  state.counters["commands/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExecuteOneCellWithUndoEntry)->Unit(benchmark::kMicrosecond);

void BM_UndoRedoOneCell(benchmark::State& state) {
  EngineState& e = engine_with_workbook();
  (void)execute_with(bench_catalogue(), e, "bench.set", nullptr);
  for (auto _ : state) {
    auto u = execute_with(bench_catalogue(), e, "edit.undo", nullptr);
    auto r = execute_with(bench_catalogue(), e, "edit.redo", nullptr);
    benchmark::DoNotOptimize(u);
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel("one undo plus one redo per iteration (each rebuilds the graph)");
}
BENCHMARK(BM_UndoRedoOneCell)->Unit(benchmark::kMillisecond);

void BM_HundredUndoEntriesMemory(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    EngineState e = new_engine_state();
    add_document(e, make_document(build_workbook(), std::nullopt, "Book1", false));
    double before = resident_mb();
    state.ResumeTiming();
    for (int i = 0; i < 100; ++i) (void)execute_with(bench_catalogue(), e, "bench.set", nullptr);
    state.PauseTiming();
    double after = resident_mb();
    const Document& d = *e.documents[0];
    std::uint64_t estimate = 0;
    for (const auto& entry : d.undo) estimate += entry.unshared_bytes;
    state.counters["undo_entries"] = double(d.undo.size());
    state.counters["resident_growth_MB"] = after - before;
    state.counters["estimate_KB_per_entry"] = double(estimate) / 1024.0 / double(d.undo.size());
    state.ResumeTiming();
  }
  state.SetLabel("target: resident growth of a few MB");
}
BENCHMARK(BM_HundredUndoEntriesMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
