// Drawings, charts and pivot caches through packages.
// - 200 charts of 8 series over caches of 5,000 points: write and read times, peak memory
//   (goal: at least 5x faster than a headless office suite, at most half its memory; the peer
//   figures come from xlsx_objects_peers.sh on the package this benchmark leaves in
//   $TBX_OBJECTS_OUT when that is set).
// - Pivot cache writes over 200,000 x 10 cells with records (goal <= 0.5 s) and 1,000,000 x 10
//   at the size limit, without records (goal <= 2 s).

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>

#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/pivot/pivot_writer.h"
#include "tabulorix/xlsx/read/package_reader.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace {

using namespace tabulorix;

double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void fill_numbers(model::Workbook& wb, std::uint32_t rows, std::uint32_t cols, bool headers) {
  model::Sheet& sheet = model::sheet_make_mut(wb, 0);
  std::uint64_t x = 88172645463325252ull;
  for (std::uint32_t c = 0; c < cols && headers; ++c) {
    model::Cell cell;
    cell.value = core::Value::text(fmt::format("F{}", c));
    model::cell_store_set(sheet.cells, 0, c, std::move(cell));
  }
  for (std::uint32_t r = headers ? 1 : 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < cols; ++c) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      model::Cell cell;
      cell.value = c == 0 && headers ? core::Value::text(fmt::format("k{}", x % 50))
                                     : core::Value::number(static_cast<double>(x % 10'000) / 8);
      model::cell_store_set(sheet.cells, r, c, std::move(cell));
    }
}

const model::Workbook& chart_workbook() {
  static const model::Workbook wb = [] {
    model::Workbook w = model::new_workbook();
    fill_numbers(w, 5000, 8, false);
    model::Sheet& sheet = model::sheet_make_mut(w, 0);
    for (int i = 0; i < 200; ++i) {
      model::Chart chart;
      chart.kind = i % 3 == 0 ? model::ChartKind::Line : model::ChartKind::ColumnClustered;
      chart.anchor = {
          {static_cast<std::uint32_t>(i * 20), 10}, 0, 0, 480, 300, model::AnchorMode::MoveAndSize};
      chart.title = fmt::format("Chart {}", i);
      for (int s = 0; s < 8; ++s) {
        model::Series series;
        const char col = static_cast<char>('A' + s);
        series.values = fmt::format("Sheet1!${}$1:${}$5000", col, col);
        chart.series.push_back(series);
      }
      sheet.charts.push_back(std::move(chart));
    }
    return w;
  }();
  return wb;
}

void BM_WriteCharts(benchmark::State& state) {
  const model::Workbook& wb = chart_workbook();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto written =
        xlsx::write_workbook_package(wb, xlsx::PackageKind::StandardWorkbook, "charts.xlsx");
    bytes = written ? written->bytes.size() : 0;
    if (written)
      if (const char* out = std::getenv("TBX_OBJECTS_OUT"))
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(written->bytes.data()),
                   static_cast<std::streamsize>(written->bytes.size()));
  }
  state.counters["package_bytes"] = static_cast<double>(bytes);
  state.counters["peak_mib"] = peak_mib();
}
BENCHMARK(BM_WriteCharts)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReadCharts(benchmark::State& state) {
  const auto written = xlsx::write_workbook_package(
      chart_workbook(), xlsx::PackageKind::StandardWorkbook, "charts.xlsx");
  std::size_t charts = 0;
  for (auto _ : state) {
    auto read = xlsx::read_workbook_package(written->bytes);
    charts = read ? read->workbook.sheets[0]->charts.size() : 0;
  }
  state.counters["charts"] = static_cast<double>(charts);
  state.counters["peak_mib"] = peak_mib();
}
BENCHMARK(BM_ReadCharts)->Unit(benchmark::kMillisecond)->Iterations(2);

void pivot_write(benchmark::State& state, std::uint32_t rows, double goal_s) {
  model::Workbook wb = model::new_workbook();
  fill_numbers(wb, rows + 1, 10, true);
  model::PivotTable t;
  t.source = fmt::format("Sheet1!A1:J{}", rows + 1);
  t.anchor = {0, 12};
  t.rows = {{"F0", model::PivotSort::Asc, model::PivotDateGroup::None, {}}};
  t.values = {{"F1", model::PivotFunc::Sum, "", model::PivotShowAs::Normal, std::nullopt}};
  model::sheet_make_mut(wb, 0).pivots.push_back(t);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The cache and table parts alone: the source sheet and the archive are not timed.
    xlsx::PackageParts parts;
    xlsx::RelationshipList rels;
    xlsx::PivotPartsState pivots;
    xlsx::write_pivot_cache(pivots, wb, 0, parts, rels);
    xlsx::write_pivot_table(pivots, wb, parts,
                            [](std::string_view) { return std::optional<std::uint32_t>(); });
    bytes = 0;
    for (const auto& e : parts.entries)
      if (e.data->prepared) bytes += e.data->prepared->uncompressed_size;
  }
  state.counters["part_bytes"] = static_cast<double>(bytes);
  state.counters["goal_s"] = goal_s;
}
void BM_PivotCache200k(benchmark::State& state) { pivot_write(state, 200'000, 0.5); }
void BM_PivotCache1M(benchmark::State& state) { pivot_write(state, 999'999, 2.0); }
BENCHMARK(BM_PivotCache200k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PivotCache1M)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
