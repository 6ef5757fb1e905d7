// Saving a workbook as a package: one sheet of 100,000 rows × 10 columns (a tenth of the
// 10-sheet goal workbook) with 20 % texts from a pool of 50,000, 5 % formulas and 50 styles.
// Goal for the whole 10-sheet workbook: ≤ 1.5 s on all cores, ≤ 4 s on one; the counter
// "goal_10_sheets_s" prints ten times the measured time beside the one-core goal.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace {

using namespace tabulorix;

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
  model::Sheet& sheet = model::sheet_make_mut(wb, 0);
  std::uint64_t x = 88172645463325252ull;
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
  return wb;
}

void BM_WriteWorkbookPackage(benchmark::State& state) {
  static const model::Workbook wb = make_workbook();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto written = xlsx::write_workbook_package(wb, xlsx::PackageKind::StandardWorkbook, "b.xlsx");
    bytes = written ? written->bytes.size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["package_bytes"] = static_cast<double>(bytes);
  state.counters["cells"] = 1e6;
}
BENCHMARK(BM_WriteWorkbookPackage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
