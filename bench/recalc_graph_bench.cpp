// Rebuilding the dependency graph of generated sheets: formulas in column B reading one cell
// (=An*2), one tall range (=SUM(A1:A10)), a 64-column range (=SUM(A1:BL1), one span entry per
// column) and a 65-column range (=SUM(A1:BM1), one wide entry). Prints rebuild time, formulas/s and
// heap bytes the graph holds per formula; then a closure-style sweep of dependents_of_cell_once.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>
#include <memory>
#include <string>

#include "tabulorix/calc/recalc/dependency_graph.h"
#include "tabulorix/calc/recalc/recalc_state.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/workbook.h"

namespace {

using namespace tabulorix;

enum Shape { kOneCell, kTall, kSpan64, kWide65 };

// The 64-column shape holds 64 entries per formula, so it runs on fewer formulas.
std::uint32_t formula_count(Shape shape) { return shape == kSpan64 ? 250'000 : 1'000'000; }

const model::Workbook& workbook(Shape shape) {
  static std::map<int, model::Workbook> cache;
  auto it = cache.find(shape);
  if (it != cache.end()) return it->second;
  model::Workbook wb = model::new_workbook();
  model::Sheet& sheet = model::sheet_make_mut(wb, 0);
  const char* shared_text = shape == kTall ? "=SUM(A1:A10)" : shape == kSpan64 ? "=SUM(A1:BL1)"
                                                                               : "=SUM(A1:BM1)";
  auto shared = model::share_formula(model::formula_from_text(shared_text));
  for (std::uint32_t r = 0; r < formula_count(shape); ++r) {
    model::Cell cell;
    cell.value = core::Value::number(r);
    cell.formula = shape == kOneCell ? model::share_formula(model::formula_from_text(
                                           "=A" + std::to_string(r + 1) + "*2"))
                                     : shared;
    model::cell_store_set(sheet.cells, r, 1, std::move(cell));
  }
  return cache.emplace(shape, std::move(wb)).first->second;
}

// Heap bytes in use, large blocks (served by mmap) included.
std::size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void BM_Rebuild(benchmark::State& state) {
  const Shape shape = static_cast<Shape>(state.range(0));
  const model::Workbook& wb = workbook(shape);
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto rs = std::make_unique<calc::RecalcState>();
    const std::size_t before = heap_in_use();
    state.ResumeTiming();
    calc::rebuild_dependency_graph(*rs, wb);
    state.PauseTiming();
    bytes = heap_in_use() - before;
    rs.reset();  // freeing is not part of the rebuild
    state.ResumeTiming();
  }
  const double n = formula_count(shape);
  state.counters["formulas"] = n;
  state.counters["formulas/s"] =
      benchmark::Counter(n * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes/formula"] = double(bytes) / n;
}
BENCHMARK(BM_Rebuild)
    ->Arg(kOneCell)->Arg(kTall)->Arg(kSpan64)->Arg(kWide65)
    ->Unit(benchmark::kMillisecond)->Iterations(2);

// Every cell of A1:A10 asked once with one memo, as a closure does: each static entry is reported
// once in total, so the sweep is linear in the number of readers.
void BM_ClosureSweep(benchmark::State& state) {
  calc::RecalcState rs;
  calc::rebuild_dependency_graph(rs, workbook(kTall));
  std::vector<calc::CellKey> out;
  for (auto _ : state) {
    calc::DependentsMemo memo;
    out.clear();
    for (std::uint32_t r = 0; r < 10; ++r) calc::dependents_of_cell_once(rs.graph, 0, r, 0, memo, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["reported"] = double(out.size());
}
BENCHMARK(BM_ClosureSweep)->Unit(benchmark::kMillisecond);

}  // namespace
