// The cell store on a generated sheet of 200,000 rows x 20 columns (70 % numbers, 20 % short shared
// texts, 10 % formulas): build time and bytes per cell, random reads, copy + one write + diff,
// inserting a row at the top, deleting 1,000 scattered rows. Copy + write + diff also runs on a
// sheet a tenth of the size: its cost should not follow the sheet's size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"

namespace {

using namespace tabulorix::model;
using tabulorix::core::Value;

constexpr std::uint32_t kRows = 200'000;
constexpr std::uint32_t kCols = 20;

CellStore build_sheet(std::uint32_t rows = kRows) {
  std::mt19937_64 rng(42);
  std::vector<Value> texts;
  for (int i = 0; i < 100; ++i) texts.push_back(Value::text("item " + std::to_string(i)));
  auto formula = share_formula(formula_from_text("SUM(A1:B2)*2"));
  CellStore s;
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < kCols; ++c) {
      auto k = rng() % 10;
      if (k < 7)
        cell_store_set(s, r, c, Cell{Value::number(double(rng() % 100000)), {}, 0, {}});
      else if (k < 9)
        cell_store_set(s, r, c, Cell{texts[rng() % texts.size()], {}, 0, {}});
      else
        cell_store_set(s, r, c, Cell{Value::number(1), formula, 0, {}});
    }
  return s;
}

const CellStore& sheet(std::uint32_t rows = kRows) {
  static std::map<std::uint32_t, CellStore> built;
  auto it = built.find(rows);
  if (it == built.end()) it = built.emplace(rows, build_sheet(rows)).first;
  return it->second;
}

void BM_Build(benchmark::State& state) {
  for (auto _ : state) {
    CellStore s = build_sheet();
    benchmark::DoNotOptimize(s.len);
  }
  // Bytes per cell: the records and the store's vectors (shared texts and formulas excluded).
  std::uint64_t bytes = sheet().bands.slots().size() * sizeof(BandIndex::Slot) +
                        sheet().bands.slots().size() * sizeof(BandChunk);
  for (const auto& be : sheet().bands) {
    bytes += sizeof(Band) + be.band->rows.capacity() * sizeof(BandRow);
    for (const auto& r : be.band->rows) bytes += r.cells.capacity() * sizeof(ColumnCell);
  }
  state.counters["bytes_per_cell"] = double(bytes) / double(sheet().len);
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RandomGet(benchmark::State& state) {
  const CellStore& s = sheet();
  std::mt19937 rng(7);
  for (auto _ : state) {
    const Cell* c = cell_store_get(s, rng() % kRows, rng() % kCols);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_RandomGet);

void BM_CopyWriteDiff(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const CellStore& s = sheet(rows);
  std::uint32_t r = 0;
  for (auto _ : state) {
    CellStore copy = s;
    cell_store_set(copy, (r += 7919) % rows, 3, Cell{Value::number(-1), {}, 0, {}});
    auto d = diff_cell_stores(s, copy);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_CopyWriteDiff)->Unit(benchmark::kMicrosecond)->Arg(kRows / 10)->Arg(kRows);

void BM_ShiftRowsFromTop(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    CellStore copy = sheet();
    state.ResumeTiming();
    shift_rows(copy, 0, 1);
    benchmark::DoNotOptimize(copy.len);
  }
}
BENCHMARK(BM_ShiftRowsFromTop)->Unit(benchmark::kMillisecond);

void BM_DeleteScatteredRows(benchmark::State& state) {
  std::vector<LineSpan> spans;
  for (std::uint32_t i = 0; i < 1000; ++i) spans.push_back({i * 190 + 5, 1});
  for (auto _ : state) {
    state.PauseTiming();
    CellStore copy = sheet();
    state.ResumeTiming();
    delete_lines(copy, spans, LineAxis::Rows);
    benchmark::DoNotOptimize(copy.len);
  }
}
BENCHMARK(BM_DeleteScatteredRows)->Unit(benchmark::kMillisecond);

}  // namespace
