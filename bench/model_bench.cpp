// The cell store on a generated sheet of 200,000 rows x 20 columns (70 % numbers, 20 % short shared
// texts, 10 % formulas): build time and bytes per cell, random and sequential reads, copy + one
// write + diff, inserting a row at the top, deleting 1,000 scattered rows. Copy + write + diff also
// runs on a sheet a tenth of the size: its cost should not follow the sheet's size. Then the spill
// maps (clearing 20,000 small spills; a one-cell edit beside a 1,000,000-cell spill) and the row
// records (200,000 inserts, a bulk build, a change on a shared sheet). Labels give the targets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/sheet_access.h"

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
  state.SetLabel("target: bytes_per_cell <= 64");
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RandomGet(benchmark::State& state) {
  const CellStore& s = sheet();
  std::mt19937 rng(7);
  for (auto _ : state) {
    const Cell* c = cell_store_get(s, rng() % kRows, rng() % kCols);
    benchmark::DoNotOptimize(c);
  }
  state.SetLabel("target <= 50 ns");
}
BENCHMARK(BM_RandomGet);

void BM_SequentialGet(benchmark::State& state) {
  const CellStore& s = sheet();
  std::uint32_t i = 0;
  for (auto _ : state) {
    const Cell* c = cell_store_get(s, (i / kCols) % kRows, i % kCols);
    ++i;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_SequentialGet);

// The memory floor of the random reads: the same number of 48-byte records in one flat array,
// read at random positions. No lookup structure can read faster than this on the machine.
void BM_RandomFlatArrayFloor(benchmark::State& state) {
  struct Record {
    std::uint32_t col;
    char rest[44];
  };
  static const std::vector<Record> flat = [] {
    std::vector<Record> v(std::size_t{kRows} * kCols);
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i].col = static_cast<std::uint32_t>(i);  // real pages
    return v;
  }();
  std::mt19937 rng(7);
  for (auto _ : state) {
    const std::uint32_t r = rng() % kRows, c = rng() % kCols;
    std::uint32_t col = flat[std::size_t{r} * kCols + c].col;
    benchmark::DoNotOptimize(col);
  }
}
BENCHMARK(BM_RandomFlatArrayFloor);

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

// ---- Spill maps ----

// 20,000 spills of 2 x 3 cells tiled over 40 columns, then every one cleared.
Sheet small_spills() {
  Sheet s = new_sheet("S");
  for (std::uint32_t a = 0; a < 20'000; ++a) {
    const std::uint32_t row = 2 * (a / 13), col = 3 * (a % 13);
    s.spill_areas[tabulorix::core::CellRef{row, col}] = {{row, col}, {row + 1, col + 2}};
    for (std::uint32_t r = row; r <= row + 1; ++r)
      for (std::uint32_t c = col; c <= col + 2; ++c)
        s.spill_values.insert_or_assign({r, c}, Value::number(r + c));
  }
  return s;
}

void BM_ClearSmallSpills(benchmark::State& state) {
  const Sheet built = small_spills();
  for (auto _ : state) {
    state.PauseTiming();
    Sheet s = built;
    state.ResumeTiming();
    for (std::uint32_t a = 0; a < 20'000; ++a) clear_spill_at(s, 2 * (a / 13), 3 * (a % 13));
    benchmark::DoNotOptimize(s.spill_values.size());
  }
  state.SetLabel("20,000 spills; was 7.9 s");
}
BENCHMARK(BM_ClearSmallSpills)->Unit(benchmark::kMillisecond);

// A sheet version copied and edited in one cell while a 1,000 x 1,000 spill sits on it; the
// second form also clears a small spill elsewhere, so the spill maps themselves are written.
void BM_EditBesideLargeSpill(benchmark::State& state) {
  static const Sheet built = [] {
    Sheet s = new_sheet("S");
    s.spill_areas[{0, 0}] = {{0, 0}, {999, 999}};
    std::vector<SpillValueMap::value_type> values;
    for (std::uint32_t r = 0; r < 1000; ++r)
      for (std::uint32_t c = 0; c < 1000; ++c) values.push_back({{r, c}, Value::number(r * c)});
    s.spill_values = SpillValueMap::from_entries(std::move(values));
    s.spill_areas[{2000, 0}] = {{2000, 0}, {2000, 1}};
    s.spill_values.insert_or_assign({2000, 1}, Value::number(1));
    return s;
  }();
  const bool touch_spills = state.range(0) != 0;
  for (auto _ : state) {
    Sheet copy = built;
    set_cell_value(copy, 1500, 3, Value::number(1));
    if (touch_spills) clear_spill_at(copy, 2000, 0);
    benchmark::DoNotOptimize(copy.spill_values.size());
  }
  state.SetLabel(touch_spills ? "spill maps written; was 94 ms (64 MB copied)"
                              : "spill maps untouched");
}
BENCHMARK(BM_EditBesideLargeSpill)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---- Row records ----

std::vector<std::uint32_t> shuffled_rows() {
  std::vector<std::uint32_t> rows(200'000);
  for (std::uint32_t i = 0; i < rows.size(); ++i) rows[i] = i * 5;
  std::shuffle(rows.begin(), rows.end(), std::mt19937(9));
  return rows;
}

LineInfo sized(std::uint32_t i) {
  LineInfo info;
  info.size = static_cast<float>(15 + i % 30);
  info.custom = true;
  return info;
}

void BM_RowRecordInserts(benchmark::State& state) {
  const auto rows = shuffled_rows();
  for (auto _ : state) {
    LineMap m;
    for (std::uint32_t r : rows) m.set(r, sized(r));
    benchmark::DoNotOptimize(m.size());
  }
  state.SetLabel("200,000 in random order; was 16.6 s");
}
BENCHMARK(BM_RowRecordInserts)->Unit(benchmark::kMillisecond);

void BM_RowRecordBulkBuild(benchmark::State& state) {
  const auto rows = shuffled_rows();
  for (auto _ : state) {
    std::vector<LineMap::Entry> entries;
    entries.reserve(rows.size());
    for (std::uint32_t r : rows) entries.emplace_back(r, sized(r));
    LineMap m = LineMap::from_entries(std::move(entries));
    benchmark::DoNotOptimize(m.size());
  }
  state.SetLabel("200,000 records, reader's bulk builder");
}
BENCHMARK(BM_RowRecordBulkBuild)->Unit(benchmark::kMillisecond);

void BM_RowRecordChangeOnSharedSheet(benchmark::State& state) {
  static const LineMap built = [] {
    std::vector<LineMap::Entry> entries;
    for (std::uint32_t r : shuffled_rows()) entries.emplace_back(r, sized(r));
    return LineMap::from_entries(std::move(entries));
  }();
  std::uint32_t r = 0;
  for (auto _ : state) {
    LineMap copy = built;
    copy.get_or_insert((r += 7919) % 1'000'000).hidden = true;
    benchmark::DoNotOptimize(copy.size());
  }
  state.SetLabel("200,000 records; copies the run list and one run");
}
BENCHMARK(BM_RowRecordChangeOnSharedSheet)->Unit(benchmark::kMicrosecond);

}  // namespace
