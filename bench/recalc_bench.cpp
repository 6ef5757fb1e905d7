// Recalculation over the generated shapes of `tabulorix-dev calc` (calc_shapes.h): full
// recalculation of 1,000,000 independent formulas, a 200,000-row chain and a running total of as
// many rows, on one thread and on every core (formulas/s and graph bytes per formula beside their
// goals, peak RSS), a one-cell
// edit with a tiny closure in every shape, 10,000 spill anchors of which one edit blocks and
// the next unblocks one, and 20,000 spills beside 20,000 merged areas. As a rough peer figure, the
// same shapes written as .xlsx (python3-openpyxl) are converted to CSV by LibreOffice and, when
// installed, Gnumeric's ssconvert --recalc; their times include starting the program.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calc_shapes.h"
#include "tabulorix/calc/eval/eval_thread.h"
#include "tabulorix/calc/recalc/dependency_graph.h"
#include "tabulorix/calc/recalc/parallel_pass.h"
#include "tabulorix/calc/recalc/recalc.h"
#include "tabulorix/core/input.h"
#include "tabulorix/model/sheet_access.h"

namespace {

using namespace tabulorix;

enum Shape { kIndependent, kChain, kRunning, kColumns, kSpills };
constexpr const char* kShapeNames[] = {"independent", "chain", "running", "columns", "spills"};

const model::Workbook& shape_workbook(Shape shape, std::uint32_t n) {
  static std::map<std::pair<int, std::uint32_t>, model::Workbook> cache;
  auto it = cache.find({shape, n});
  if (it == cache.end())
    it = cache.emplace(std::pair{int(shape), n}, *dev::generate_shape(kShapeNames[shape], n)).first;
  return it->second;
}

double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

void on_eval_stack(const std::function<void()>& fn) {
  if (!calc::run_with_eval_stack(fn)) std::abort();
}

std::uint64_t formula_count(const model::Workbook& wb) {
  std::uint64_t n = 0;
  model::cell_store_for_each(
      wb.sheets[0]->cells,
      [&](std::uint32_t, std::uint32_t, const model::Cell& c) { n += c.formula ? 1 : 0; });
  return n;
}

// What a full recalculation must reach, graph rebuild included: independent formulas on one
// thread and on every core, chains and running sums on one thread; and what the graph may hold
// per formula.
constexpr double kGoalIndependentOneThread = 8'000'000;
constexpr double kGoalIndependentAllCores = 40'000'000;
constexpr double kGoalChainOneThread = 4'000'000;
constexpr double kTargetGraphBytesPerFormula = 150;

// A shared workbook is a copy of another snapshot (as undo keeps them): writing the results
// copies each band first. An own workbook is held by nothing else, as one just read from a file.
enum Snapshot { kShared, kOwn };

// Threads of a run: one, or one per core (the option's 0).
enum Threads { kOneThread = 1, kAllCores = 0 };

void BM_FullRecalc(benchmark::State& state) {
  const Shape shape = static_cast<Shape>(state.range(0));
  const auto n = static_cast<std::uint32_t>(state.range(1));
  const auto snapshot = static_cast<Snapshot>(state.range(2));
  const auto threads = static_cast<std::uint32_t>(state.range(3));
  const model::Workbook& source = shape_workbook(shape, n);
  const double formulas = double(formula_count(source));
  double graph_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto wb = snapshot == kShared
                  ? std::make_unique<model::Workbook>(source)
                  : std::make_unique<model::Workbook>(*dev::generate_shape(kShapeNames[shape], n));
    auto rs = std::make_unique<calc::RecalcState>();
    rs->threads = threads;
    state.ResumeTiming();
    on_eval_stack([&] { calc::recalc_all(*rs, *wb); });
    // Dropping the copies is the harness's cost, not the recalculation's.
    state.PauseTiming();
    graph_bytes = double(calc::dependency_graph_heap_bytes(rs->graph));
    rs.reset();
    wb.reset();
    state.ResumeTiming();
  }
  const bool independent = shape == kIndependent || shape == kColumns;
  const double goal = !independent            ? kGoalChainOneThread
                      : threads == kOneThread ? kGoalIndependentOneThread
                                              : kGoalIndependentAllCores;
  const std::string cores = threads == kOneThread
                                ? "1 thread"
                                : std::to_string(calc::recalc_thread_count(0)) + " threads";
  state.SetLabel(std::string(kShapeNames[shape]) + ":" + std::to_string(n) +
                 (snapshot == kShared ? " shared, " : " own, ") + cores + " (goal " +
                 std::to_string(int(goal / 1e6)) + "M formulas/s" +
                 (independent || threads == kOneThread ? "" : " on 1 thread") +
                 "; 150 graph B/formula)");
  state.counters["formulas"] = formulas;
  state.counters["formulas/s"] =
      benchmark::Counter(formulas * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["of_goal"] =
      benchmark::Counter(formulas * double(state.iterations()) / goal, benchmark::Counter::kIsRate);
  state.counters["graph_B/formula"] = formulas > 0 ? graph_bytes / formulas : 0;
  state.counters["B_of_target"] =
      formulas > 0 ? graph_bytes / formulas / kTargetGraphBytesPerFormula : 0;
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
// 500,000 rows of the independent shape hold 1,000,000 formulas.
BENCHMARK(BM_FullRecalc)
    ->Args({kIndependent, 500'000, kShared, kOneThread})
    ->Args({kIndependent, 500'000, kOwn, kOneThread})
    ->Args({kIndependent, 500'000, kShared, kAllCores})
    ->Args({kIndependent, 500'000, kOwn, kAllCores})
    ->Args({kChain, 200'000, kShared, kOneThread})
    ->Args({kChain, 200'000, kOwn, kOneThread})
    ->Args({kChain, 200'000, kOwn, kAllCores})
    ->Args({kRunning, 200'000, kShared, kOneThread})
    ->Args({kRunning, 200'000, kOwn, kOneThread})
    ->Args({kRunning, 200'000, kOwn, kAllCores})
    ->Args({kColumns, 100'000, kShared, kOneThread})
    ->Args({kColumns, 100'000, kShared, kAllCores})
    ->Args({kSpills, 10'000, kShared, kAllCores})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// One edit whose closure is one or two cells, timed as recalc_after_edit (closure and passes).
struct OneCellEdit {
  const char* cell;
  const char* input;
};
OneCellEdit edit_for(Shape shape) {
  switch (shape) {
    case kIndependent:
      return {"C500", "=B500+A500+0"};
    case kChain:
      return {"A1", "=A2+2"};
    case kRunning:
      return {"A100000", "7"};
    case kColumns:
      return {"J500", "=I500+2"};
    case kSpills:
      return {"B1", "1"};
  }
  return {"A1", "1"};
}

void apply_input(model::Workbook& wb, core::CellRef at, std::string_view input) {
  model::Sheet& sheet = model::sheet_make_mut(wb, 0);
  if (input.empty()) {
    model::remove_cell(sheet, at.row, at.col);
  } else if (input.front() == '=') {
    model::Cell cell;
    cell.formula = model::share_formula(model::formula_from_text(input));
    model::set_cell(sheet, at.row, at.col, std::move(cell));
  } else {
    model::set_cell_value(sheet, at.row, at.col, core::value_from_input_text(input, false).value);
  }
}

void BM_OneCellEdit(benchmark::State& state) {
  const Shape shape = static_cast<Shape>(state.range(0));
  const auto n = static_cast<std::uint32_t>(state.range(1));
  model::Workbook wb = shape_workbook(shape, n);
  calc::RecalcState rs;
  on_eval_stack([&] { calc::recalc_all(rs, wb); });
  const OneCellEdit edit = edit_for(shape);
  const core::CellRef at = *core::parse_cell_a1(edit.cell);
  const std::vector<calc::CellKey> changed{{0, at.row, at.col}};
  for (auto _ : state) {
    state.PauseTiming();
    apply_input(wb, at, edit.input);
    state.ResumeTiming();
    on_eval_stack([&] { calc::recalc_after_edit(rs, wb, changed); });
  }
  state.SetLabel(std::string(kShapeNames[shape]) + ":" + std::to_string(n) + " edit " + edit.cell);
  state.counters["evaluations"] = double(rs.evaluation_count);
}
BENCHMARK(BM_OneCellEdit)
    ->Args({kIndependent, 100'000})
    ->Args({kChain, 100'000})
    ->Args({kRunning, 100'000})
    ->Args({kColumns, 100'000})
    ->Args({kSpills, 10'000})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A constant typed into the area of the last of 10,000 anchors, then cleared: the anchor shows
// #SPILL!, then spills again.
void BM_BlockAndUnblockSpill(benchmark::State& state) {
  model::Workbook wb = shape_workbook(kSpills, 10'000);
  calc::RecalcState rs;
  on_eval_stack([&] { calc::recalc_all(rs, wb); });
  const core::CellRef at{99'995, 0};  // inside A99991:A100000
  const std::vector<calc::CellKey> changed{{0, at.row, at.col}};
  for (auto _ : state) {
    for (const char* input : {"5", ""}) {
      apply_input(wb, at, input);
      on_eval_stack([&] { calc::recalc_after_edit(rs, wb, changed); });
    }
  }
  state.counters["spill_errors"] = double(rs.spill_error_cells.size());
}
BENCHMARK(BM_BlockAndUnblockSpill)->Unit(benchmark::kMicrosecond)->UseRealTime();

// n anchors of the spills shape beside n two-cell merged areas (C1:D1 … Cn:Dn) that none of them
// reaches: every spill checks the merged areas, which must not cost a scan of all of them.
constexpr double kSpillsBesideMergesGoalSeconds = 0.17;  // 20,000 × 20,000

void BM_SpillsBesideMerges(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  model::Workbook source = shape_workbook(kSpills, n);
  model::Sheet& sheet = model::sheet_make_mut(source, 0);
  for (std::uint32_t r = 0; r < n; ++r) sheet.merges.push_back({{r, 2}, {r, 3}});
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto wb = std::make_unique<model::Workbook>(source);
    auto rs = std::make_unique<calc::RecalcState>();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    on_eval_stack([&] { calc::recalc_all(*rs, *wb); });
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    rs.reset();
    wb.reset();
    state.ResumeTiming();
  }
  const double per_recalc = seconds / double(state.iterations());
  state.SetLabel(std::to_string(n) + " spills, " + std::to_string(n) +
                 " merges (goal at 20,000: <= 0.17 s)");
  state.counters["s_per_recalc"] = per_recalc;
  if (n == 20'000) state.counters["of_goal"] = per_recalc / kSpillsBesideMergesGoalSeconds;
}
BENCHMARK(BM_SpillsBesideMerges)
    ->Arg(2'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// Runs a shell command; false when it failed.
bool run(const std::string& command) {
  return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0;
}

enum Peer { kLibreOffice, kGnumeric };

void BM_Peer(benchmark::State& state) {
  const Peer peer = static_cast<Peer>(state.range(0));
  const Shape shape = static_cast<Shape>(state.range(1));
  const auto n = static_cast<std::uint32_t>(state.range(2));
  const char* tool = peer == kLibreOffice ? "soffice" : "ssconvert";
  if (!run(std::string("command -v ") + tool + " && /usr/bin/python3 -c 'import openpyxl'")) {
    state.SkipWithError((std::string(tool) + " or python3-openpyxl is not installed").c_str());
    return;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bench_recalc_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string name = std::string(kShapeNames[shape]) + "_" + std::to_string(n);
  const std::string xlsx = (dir / (name + ".xlsx")).string();
  if (!run("/usr/bin/python3 " TBX_RECALC_PEER_SCRIPT " " + std::string(kShapeNames[shape]) + " " +
           std::to_string(n) + " " + xlsx)) {
    state.SkipWithError("writing the .xlsx failed");
    return;
  }
  const std::string command =
      peer == kLibreOffice
          ? "soffice --headless --calc --convert-to csv --outdir " + dir.string() + " " + xlsx
          : "ssconvert --recalc " + xlsx + " " + (dir / (name + ".csv")).string();
  for (auto _ : state)
    if (!run(command)) state.SkipWithError((std::string(tool) + " failed").c_str());
  std::filesystem::remove_all(dir);
  state.SetLabel(std::string(tool) + " " + kShapeNames[shape] + ":" + std::to_string(n));
}
BENCHMARK(BM_Peer)
    ->Args({kLibreOffice, kIndependent, 100'000})
    ->Args({kLibreOffice, kChain, 100'000})
    ->Args({kLibreOffice, kRunning, 100'000})
    ->Args({kGnumeric, kIndependent, 100'000})
    ->Args({kGnumeric, kChain, 100'000})
    ->Args({kGnumeric, kRunning, 100'000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
