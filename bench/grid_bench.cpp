// The grid's frame on a generated full sheet: 1,048,576 rows with 200,000 row records (5,000
// hidden), 2,000 column records, 3 rows and 2 columns frozen, 500 notes, two tables and the view
// filled with values, in a 1920×1080 region.
// Goals, printed beside the figures:
// - grid_show CPU per frame at zoom 100 %: ≤ 3 ms to build the shapes, ≤ 2 ms to tessellate them;
// - the same at 10 %, at 400 % and right to left: printed;
// - memory of the layouts for that sheet: ≤ 32 MiB ("layout_mib").

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>

#include "tabulorix/engine/document.h"
#include "tabulorix/interface/frame/routing.h"
#include "tabulorix/interface/frame/ui_app.h"
#include "tabulorix/interface/grid/grid_view.h"
#include "vexil/ui/tessellator.h"
#include "vexil/ui/testing/frame_driver.h"

namespace {

using namespace tabulorix;

model::Workbook big_sheet(std::uint16_t zoom, bool rtl) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  std::uint64_t x = 88172645463325252ull;
  auto next = [&] {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return x;
  };
  for (std::uint32_t i = 0; i < 200'000; ++i) {
    model::LineInfo info;
    const std::uint32_t row = static_cast<std::uint32_t>(next() % interface::grid::kGridRows);
    info.size = model::LineSize(static_cast<float>(15 + next() % 20));
    info.hidden = i < 5'000;
    s.rows.set(row, info);
  }
  for (std::uint32_t i = 0; i < 2'000; ++i) {
    model::LineInfo info;
    info.size = model::LineSize(static_cast<float>(40 + next() % 80));
    s.cols.set(static_cast<std::uint32_t>(next() % interface::grid::kGridCols), info);
  }
  for (std::uint32_t r = 0; r < 120; ++r)
    for (std::uint32_t c = 0; c < 40; ++c) {
      model::Cell cell;
      if (c % 5 == 0)
        cell.value = core::Value::text(fmt::format("Item {}", r * 40 + c));
      else
        cell.value = core::Value::number(static_cast<double>(next() % 1'000'000) / 100);
      model::cell_store_set(s.cells, r, c, std::move(cell));
    }
  for (std::uint32_t i = 0; i < 500; ++i) {
    model::Comment note;
    note.text = "note";
    s.comments.emplace(core::CellRef{i % 120, (i * 7) % 40}, note);
  }
  for (std::uint32_t t = 0; t < 2; ++t) {
    model::Table table;
    table.name = fmt::format("Table{}", t + 1);
    table.id = t + 1;
    table.style = "TableStyleMedium2";
    for (std::uint32_t c = 1; c <= 6; ++c) {
      model::TableColumn col;
      col.name = fmt::format("Col{}", c);
      table.columns.push_back(col);
    }
    table.range = core::RangeRef{{10 + t * 50, 1}, {50 + t * 50, 6}};
    s.tables.push_back(table);
  }
  s.freeze = std::pair<std::uint32_t, std::uint32_t>{3, 2};
  s.zoom = zoom;
  s.right_to_left = rtl;
  return wb;
}

void BM_GridFrame(benchmark::State& state) {
  const auto zoom = static_cast<std::uint16_t>(state.range(0));
  const bool rtl = state.range(1) != 0;
  auto app = interface::app_new(engine::new_engine_state(), {});
  engine::add_document(app->engine,
                       engine::make_document(big_sheet(zoom, rtl), std::nullopt, "Bench", false));
  vexil::ui_testing::FrameDriver driver(vexil::ui::Vec2{1920, 1080});
  {
    vexil::ui::FontDefinitions defs = vexil::ui_testing::dejavu_sans_fonts();
    const auto chain = defs.families["proportional"];
    for (const char* f : {"cell", "cell-bold", "cell-italic", "cell-bold-italic", "ui"})
      defs.families[f] = chain;
    driver.ctx().set_fonts(defs);
  }
  driver.set_ui([&](vexil::ui::Ui& ui) { interface::grid::grid_show(ui.ctx(), ui, *app); });
  driver.frame();
  driver.frame();
  double build_ms = 0, tess_ms = 0;
  std::size_t shapes = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const vexil::ui::FullOutput& out = driver.frame();
    const auto t1 = std::chrono::steady_clock::now();
    auto prims = vexil::ui::tessellate_shapes(out.shapes, 1.0f, driver.ctx().fonts());
    benchmark::DoNotOptimize(prims);
    const auto t2 = std::chrono::steady_clock::now();
    build_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    tess_ms += std::chrono::duration<double, std::milli>(t2 - t1).count();
    shapes = out.shapes.size();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["build_ms"] = build_ms / n;
  state.counters["tessellate_ms"] = tess_ms / n;
  state.counters["shapes"] = static_cast<double>(shapes);
  const auto& sheet = *active_doc(*app)->workbook->sheets[0];
  const auto layouts = interface::grid::grid_layouts_for_sheet(sheet);
  state.counters["layout_mib"] =
      static_cast<double>((layouts.rows->entries.capacity() + layouts.cols->entries.capacity()) *
                          sizeof(model::LineLayoutEntry)) /
      (1024.0 * 1024.0);
  state.SetLabel(
      fmt::format("zoom {}{}; goals build <= 3 ms, tessellate <= 2 ms (zoom 100), "
                  "layouts <= 32 MiB",
                  zoom, rtl ? " rtl" : ""));
}
BENCHMARK(BM_GridFrame)
    ->Args({100, 0})
    ->Args({10, 0})
    ->Args({400, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
