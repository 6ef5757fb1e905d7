// Saving a workbook as a package: ten sheets of 100,000 rows × 10 columns with 20 % texts from a
// pool of 50,000, 5 % formulas and 50 styles. Goals: ≤ 4 s with one thread, ≤ 1.5 s with all
// cores; the counter "goal_s" prints the goal beside each run's time.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <thread>

#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace {

using namespace tabulorix;

constexpr int kSheets = 10;

model::Workbook make_workbook() {
  model::Workbook wb = model::new_workbook();
  for (int i = 1; i < 50; ++i) {
    model::Style s;
    s.font.bold = i % 2 == 0;
    s.font.size = static_cast<float>(8 + i % 10);
    s.num_fmt = base::SharedText::from(fmt::format("0.{:0>{}}", "", i % 6 + 1));
    s.fill = {model::PatternType::Solid, model::Color::from_rgb(0x102030u * i), {}};
    model::intern_style(wb.styles, s);
  }
  std::vector<base::SharedText> pool;
  for (int i = 0; i < 50'000; ++i)
    pool.push_back(base::SharedText::from(fmt::format("text {}", i)));
  const auto formula = model::share_formula(model::formula_from_text("=A1*2+B1"));
  std::uint64_t x = 88172645463325252ull;
  for (int n = 0; n < kSheets; ++n) {
    if (n > 0)
      wb.sheets.push_back(
          base::make_arc<model::Sheet>(model::new_sheet(fmt::format("Sheet{}", n + 1))));
    model::Sheet& sheet = model::sheet_make_mut(wb, n);
    for (std::uint32_t r = 0; r < 100'000; ++r)
      for (std::uint32_t c = 0; c < 10; ++c) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        model::Cell cell;
        const std::uint64_t pick = x % 100;
        if (pick < 20) {
          cell.value = core::Value::text(pool[(x >> 8) % pool.size()]);
        } else if (pick < 25) {
          cell.formula = formula;
          cell.value = core::Value::number(static_cast<double>(x % 1000));
        } else {
          cell.value = core::Value::number(static_cast<double>(x % 100'000) / 7);
        }
        cell.style = static_cast<std::uint32_t>((x >> 20) % wb.styles.size());
        model::cell_store_set(sheet.cells, r, c, std::move(cell));
      }
  }
  return wb;
}

void BM_WriteWorkbookPackage(benchmark::State& state) {
  static const model::Workbook wb = make_workbook();
  xlsx::WriteCallbacks options;
  options.threads = static_cast<std::size_t>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto written =
        xlsx::write_workbook_package(wb, xlsx::PackageKind::StandardWorkbook, "b.xlsx", options);
    bytes = written ? written->bytes.size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["package_bytes"] = static_cast<double>(bytes);
  state.counters["cells"] = kSheets * 1e6;
  state.counters["threads"] = static_cast<double>(
      options.threads != 0 ? options.threads : std::thread::hardware_concurrency());
  state.counters["goal_s"] = options.threads == 1 ? 4.0 : 1.5;
}
// 1: one thread; 0: one per core.
BENCHMARK(BM_WriteWorkbookPackage)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
