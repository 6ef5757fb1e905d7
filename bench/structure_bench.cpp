// Structural edits on a large workbook, each printed beside its goal:
//   workbook: 1,000,000 formulas =A{n}*2+$B$1 on two sheets, 1,000 names, 200 conditional formats,
//   500 merges, 10,000 notes, 200 charts;
//   home.insertRows at row 2, home.deleteRows 2:3, sheet.moveColumns B:C before column 20: the
//   whole command, then its parts (cell shift, shift_sheet_lines, reference rewrite,
//   recalculation) and the resident growth; goal: ahead of the peer on each, memory <= the peer's;
//   sheet.move copy of a 1,000,000-cell sheet: resident growth <= 5 % of the sheet (shared bands);
//   home.autofitColumnWidth on column A over 1,000,000 texts with the estimate: <= 0.2 s.
// bench/structure_peers.py runs the peer (insertByIndex, removeByIndex, moveRange) on the same
// workbook written as a package.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "base/json/reader.h"
#include "tabulorix/calc/recalc/recalc.h"
#include "tabulorix/engine/commands/structure/shifts.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/history.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/rewrite.h"
#include "tabulorix/model/workbook.h"
#include "tabulorix/xlsx/write/package_writer.h"

namespace {

using namespace tabulorix;
using namespace tabulorix::engine;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRowsPerSheet = 500'000;

double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

model::Cell number(double v) { return model::Cell{core::Value::number(v), {}, 0, {}}; }

model::Workbook big_workbook() {
  model::Workbook wb = model::new_workbook();
  wb.sheets.push_back(base::make_arc<model::Sheet>(model::new_sheet("Sheet2")));
  std::vector<model::DefinedName> names;
  for (int i = 0; i < 1000; ++i)
    names.push_back(
        {"Name" + std::to_string(i), {}, "Sheet1!$A$" + std::to_string(i + 1), {}, false});
  wb.names = std::move(names);
  for (std::size_t s = 0; s < 2; ++s) {
    model::Sheet& sheet = model::sheet_make_mut(wb, s);
    model::cell_store_set(sheet.cells, 0, 1, number(3));
    for (std::uint32_t r = 0; r < kRowsPerSheet; ++r) {
      model::cell_store_set(sheet.cells, r, 0, number(r % 97));
      model::Cell f;
      f.formula =
          model::share_formula(model::formula_from_text("A" + std::to_string(r + 1) + "*2+$B$1"));
      model::cell_store_set(sheet.cells, r, 2, std::move(f));
    }
  }
  model::Sheet& s = model::sheet_make_mut(wb, 0);
  for (std::uint32_t i = 0; i < 200; ++i) {
    model::CondFormat cf;
    cf.ranges = {core::RangeRef{{i * 50, 3}, {i * 50 + 40, 3}}};
    model::CfRule::Expression e;
    e.formula = "D" + std::to_string(i * 50 + 1) + ">0";
    cf.rule = e;
    s.cond_formats.push_back(std::move(cf));
  }
  for (std::uint32_t i = 0; i < 500; ++i)
    s.merges.push_back(core::RangeRef{{i * 4 + 10, 5}, {i * 4 + 11, 6}});
  for (std::uint32_t i = 0; i < 10'000; ++i) s.comments[core::CellRef{i * 7, 7}].text = "note";
  for (std::uint32_t i = 0; i < 200; ++i) {
    model::Chart chart;
    chart.id = i + 1;
    chart.anchor = model::Anchor{{i * 30, 9}, 0, 0, 400, 300, model::AnchorMode::MoveAndSize};
    model::Series series;
    series.values = "=Sheet1!$A$" + std::to_string(i + 1) + ":$A$" + std::to_string(i + 100);
    chart.series = {series};
    s.charts.push_back(std::move(chart));
  }
  return wb;
}

const model::Workbook& shared_workbook() {
  static const model::Workbook wb = big_workbook();
  return wb;
}

// The whole command on a fresh document, then its parts on copies, as counters.
void structural(benchmark::State& state, std::string_view id, std::string_view params,
                const StructuralEdit& edit, const char* goal) {
  double cell_ms = 0, lines_ms = 0, rewrite_ms = 0, recalc_ms = 0, growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EngineState e = new_engine_state();
    add_document(e, make_document(shared_workbook(), std::nullopt, "Book1", false));
    const double before = resident_mb();
    state.ResumeTiming();
    auto r = execute_command(e, id, *base::json::parse_value(params));
    state.PauseTiming();
    growth = resident_mb() - before;
    if (!r) state.SkipWithError(format_command_error(r.error()).c_str());

    model::Workbook wb = *active_document_or_null(e)->workbook;
    wb = shared_workbook();
    model::Sheet& sheet = model::sheet_make_mut(wb, 0);
    auto t = Clock::now();
    if (const auto* ins = std::get_if<formula::InsertLines>(&edit)) {
      model::shift_rows(sheet.cells, ins->at, ins->count);
      cell_ms = ms_since(t);
      t = Clock::now();
      shift_sheet_lines(sheet, false, ins->at, ins->count, true);
    } else if (const auto* del = std::get_if<formula::DeleteLines>(&edit)) {
      const model::LineSpan span{del->at, del->count};
      model::delete_lines(sheet.cells, std::span(&span, 1), model::LineAxis::Rows);
      cell_ms = ms_since(t);
      t = Clock::now();
      shift_sheet_lines(sheet, false, del->at, del->count, false);
    } else {
      const auto& m = std::get<formula::MoveBlock>(edit);
      model::shift_columns(sheet.cells, m.dest_col, m.right - m.left + 1);
      cell_ms = ms_since(t);
      t = Clock::now();
      shift_sheet_lines(sheet, true, m.dest_col, m.right - m.left + 1, true);
    }
    lines_ms = ms_since(t);
    t = Clock::now();
    (void)model::rewrite_workbook_refs(wb, "Sheet1", std::span(&edit, 1));
    rewrite_ms = ms_since(t);
    calc::RecalcState calc_state;
    t = Clock::now();
    calc::recalc_all(calc_state, wb);
    recalc_ms = ms_since(t);
    state.ResumeTiming();
  }
  state.counters["cell_shift_ms"] = cell_ms;
  state.counters["shift_sheet_lines_ms"] = lines_ms;
  state.counters["rewrite_ms"] = rewrite_ms;
  state.counters["recalc_ms"] = recalc_ms;
  state.counters["resident_growth_MB"] = growth;
  state.SetLabel(goal);
}

void BM_InsertRow(benchmark::State& state) {
  structural(state, "home.insertRows", R"({"rows":"2"})",
             formula::InsertLines{1, 1, formula::Axis::Rows}, "goal: ahead of the peer");
}
BENCHMARK(BM_InsertRow)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DeleteRows(benchmark::State& state) {
  structural(state, "home.deleteRows", R"({"rows":"2:3"})",
             formula::DeleteLines{1, 2, formula::Axis::Rows}, "goal: ahead of the peer");
}
BENCHMARK(BM_DeleteRows)->Unit(benchmark::kMillisecond)->Iterations(2);

// The parts counted for the move are those of its first step (the insertion).
void BM_MoveColumns(benchmark::State& state) {
  structural(state, "sheet.moveColumns", R"({"cols":"B:C","before":19})",
             formula::MoveBlock{0, 1, 1'048'575, 2, 0, 19},
             "goal: ahead of the peer (parts: the insertion step)");
}
BENCHMARK(BM_MoveColumns)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CopySheet(benchmark::State& state) {
  model::Workbook wb = model::new_workbook();
  auto& cells = model::sheet_make_mut(wb, 0).cells;
  for (std::uint32_t r = 0; r < 1'000'000; ++r) model::cell_store_set(cells, r, 0, number(r));
  const double sheet_mb = double(snapshot_unshared_bytes(wb, model::new_workbook())) / 1048576.0;
  double growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EngineState e = new_engine_state();
    add_document(e, make_document(wb, std::nullopt, "Book1", false));
    const double before = resident_mb();
    state.ResumeTiming();
    auto r = execute_command(e, "sheet.move", *base::json::parse_value(R"({"to":1,"copy":true})"));
    state.PauseTiming();
    growth = resident_mb() - before;
    if (!r) state.SkipWithError(format_command_error(r.error()).c_str());
    state.ResumeTiming();
  }
  state.counters["sheet_MB"] = sheet_mb;
  state.counters["growth_percent"] = sheet_mb > 0 ? 100 * growth / sheet_mb : 0;
  state.SetLabel("goal: growth <= 5 % of the sheet");
}
BENCHMARK(BM_CopySheet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AutofitColumn(benchmark::State& state) {
  model::Workbook wb = model::new_workbook();
  auto& cells = model::sheet_make_mut(wb, 0).cells;
  for (std::uint32_t r = 0; r < 1'000'000; ++r)
    model::cell_store_set(
        cells, r, 0, model::Cell{core::Value::text("item " + std::to_string(r % 5000)), {}, 0, {}});
  for (auto _ : state) {
    state.PauseTiming();
    EngineState e = new_engine_state();
    add_document(e, make_document(wb, std::nullopt, "Book1", false));
    state.ResumeTiming();
    auto r =
        execute_command(e, "home.autofitColumnWidth", *base::json::parse_value(R"({"cols":"A"})"));
    if (!r) state.SkipWithError(format_command_error(r.error()).c_str());
  }
  state.SetLabel("goal: <= 200 ms");
}
BENCHMARK(BM_AutofitColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// `bench_structure --write-xlsx PATH` writes the benchmark's workbook as a package for the peer.
int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--write-xlsx") {
    auto package = xlsx::write_workbook_package(shared_workbook(),
                                                xlsx::PackageKind::StandardWorkbook, argv[2]);
    if (!package) return 1;
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(package->bytes.data()),
              std::streamsize(package->bytes.size()));
    return out ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
