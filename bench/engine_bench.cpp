// The command system on a workbook of 1,000,000 numbers (100,000 rows x 10 columns) plus 1,000
// formulas reading them: a one-cell edit transaction (target: under 50 µs plus recalculation),
// the same edit through the executor with its undo entry, undo and redo of that edit, and the
// memory of 100 undo entries after one-cell edits (target: resident growth of a few MB, since
// the entries share every band they did not change).
//
// Then the costs that must not grow with the workbook: a one-cell edit with 0 / 50,000 / 200,000
// defined names (goal: within 10 % of the edit without names) and 100 undo entries of such edits
// (goal: all kept, under the 128 MiB cap); undo and redo of a one-cell edit with 1,000 / 500,000
// formulas (goal: an undo at 500,000 formulas within 1 ms); and the row-height refit of a paste of
// 200,000 wrapped 200-character cells (goal: the commit within 0.5 s).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tabulorix/engine/catalogue.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/engine/history.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet_access.h"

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
  state.SetLabel("one undo plus one redo per iteration");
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

// --- Costs that must not grow with the workbook ------------------------------------------------

constexpr std::size_t kNameCounts[] = {0, 50'000, 200'000};

model::Workbook workbook_with_names(std::size_t names) {
  model::Workbook wb = build_workbook();
  std::vector<model::DefinedName> list;
  list.reserve(names);
  for (std::size_t i = 0; i < names; ++i)
    list.push_back({"Name_" + std::to_string(i), std::nullopt,
                    "=Sheet1!$A$" + std::to_string(i % kRows + 1), std::nullopt, false});
  wb.names = std::move(list);
  return wb;
}

EngineState& engine_with_names(std::size_t names) {
  static EngineState engines[std::size(kNameCounts)];
  static bool made[std::size(kNameCounts)] = {};
  const std::size_t i = std::size_t(
      std::find(std::begin(kNameCounts), std::end(kNameCounts), names) - std::begin(kNameCounts));
  if (!made[i]) {
    engines[i] = new_engine_state();
    add_document(engines[i],
                 make_document(workbook_with_names(names), std::nullopt, "Book1", false));
    made[i] = true;
  }
  return engines[i];
}

// Mean microseconds of `n` edits through the executor.
double mean_edit_us(EngineState& e, int n) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) (void)execute_with(bench_catalogue(), e, "bench.set", nullptr);
  const std::chrono::duration<double, std::micro> d = std::chrono::steady_clock::now() - t0;
  return d.count() / n;
}

void BM_EditWithNames(benchmark::State& state) {
  const std::size_t names = std::size_t(state.range(0));
  EngineState& e = engine_with_names(names);
  EngineState& plain = engine_with_names(0);
  for (auto _ : state) {
    auto r = execute_with(bench_catalogue(), e, "bench.set", nullptr);
    benchmark::DoNotOptimize(r);
  }
  // The ratio is measured in alternating blocks in the same run, so machine noise hits both.
  double with = 0, without = 0;
  for (int round = 0; round < 5; ++round) {
    without += mean_edit_us(plain, 300);
    with += mean_edit_us(e, 300);
  }
  state.counters["ratio_to_no_names"] = with / without;
  state.SetLabel("goal: ratio_to_no_names <= 1.10");
}
BENCHMARK(BM_EditWithNames)->Arg(0)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMicrosecond);

void BM_HundredUndoEntriesWithNames(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    EngineState e = new_engine_state();
    add_document(e, make_document(workbook_with_names(200'000), std::nullopt, "Book1", false));
    state.ResumeTiming();
    for (int i = 0; i < 100; ++i) (void)execute_with(bench_catalogue(), e, "bench.set", nullptr);
    state.PauseTiming();
    const Document& d = *e.documents[0];
    std::uint64_t estimate = 0;
    for (const auto& entry : d.undo) estimate += entry.unshared_bytes;
    state.counters["undo_entries"] = double(d.undo.size());
    state.counters["estimate_MiB"] = double(estimate) / (1024.0 * 1024.0);
    state.ResumeTiming();
  }
  state.SetLabel("200,000 names; goal: undo_entries = 100, estimate_MiB < 128");
}
BENCHMARK(BM_HundredUndoEntriesWithNames)->Unit(benchmark::kMillisecond)->Iterations(1);

// Column A holds numbers, column B reads the number beside it: an edit of A changes two cells.
std::uint32_t g_formula_rows = 0;

CommandResult set_formula_input(EngineState& e, const base::json::Value&) {
  return commit_edit(e, [](EditContext& ctx) -> CommandResult {
    const std::uint32_t row = std::uint32_t(g_counter * 7919 % g_formula_rows);
    model::cell_store_set(model::sheet_make_mut(ctx.workbook, 0).cells, row, 0,
                          model::Cell{core::Value::number(double(++g_counter)), {}, 0, {}});
    ctx.changed_cells.push_back(ChangedCell{0, row, 0});
    return base::json::Value();
  });
}

std::span<const CommandInfo> formula_catalogue() {
  static const std::vector<CommandInfo> c = {
      with_handler(command("bench.setInput", "Set", {}, {}, EnabledPredicate::needs_workbook,
                           CommandFlags::RecordableUndoable, "{}"),
                   set_formula_input),
      with_handler(command("edit.undo", "Undo", {}, {}, EnabledPredicate::can_undo,
                           CommandFlags::Recordable, "{}"),
                   edit_undo),
      with_handler(command("edit.redo", "Redo", {}, {}, EnabledPredicate::can_redo,
                           CommandFlags::Recordable, "{}"),
                   edit_redo),
  };
  return c;
}

EngineState& engine_with_formulas(std::uint32_t formulas) {
  static std::uint32_t made_for = 0;
  static EngineState e;
  if (made_for != formulas) {
    model::Workbook wb = model::new_workbook();
    auto& cells = model::sheet_make_mut(wb, 0).cells;
    for (std::uint32_t r = 0; r < formulas; ++r) {
      model::cell_store_set(cells, r, 0, model::Cell{core::Value::number(double(r)), {}, 0, {}});
      model::Cell f;
      f.formula =
          model::share_formula(model::formula_from_text("A" + std::to_string(r + 1) + "*2"));
      model::cell_store_set(cells, r, 1, std::move(f));
    }
    e = new_engine_state();
    add_document(e, make_document(std::move(wb), std::nullopt, "Book1", false));
    g_formula_rows = formulas;
    (void)execute_with(formula_catalogue(), e, "bench.setInput", nullptr);
    made_for = formulas;
  }
  return e;
}

void BM_UndoOneCellEdit(benchmark::State& state) {
  EngineState& e = engine_with_formulas(std::uint32_t(state.range(0)));
  for (auto _ : state) {
    auto u = execute_with(formula_catalogue(), e, "edit.undo", nullptr);
    benchmark::DoNotOptimize(u);
    state.PauseTiming();
    (void)execute_with(formula_catalogue(), e, "edit.redo", nullptr);
    state.ResumeTiming();
  }
  state.SetLabel("goal: <= 1 ms at 500,000 formulas");
}
BENCHMARK(BM_UndoOneCellEdit)->Arg(1'000)->Arg(500'000)->Unit(benchmark::kMillisecond);

void BM_RedoOneCellEdit(benchmark::State& state) {
  EngineState& e = engine_with_formulas(std::uint32_t(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    (void)execute_with(formula_catalogue(), e, "edit.undo", nullptr);
    state.ResumeTiming();
    auto r = execute_with(formula_catalogue(), e, "edit.redo", nullptr);
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel("goal: as undo");
}
BENCHMARK(BM_RedoOneCellEdit)->Arg(1'000)->Arg(500'000)->Unit(benchmark::kMillisecond);

// 20,000 rows x 10 columns of wrapped texts of about 200 characters, one cell in ten with
// accented words, pasted by one commit that refits every row.
constexpr std::uint32_t kPasteRows = 20'000;
constexpr std::uint32_t kPasteCols = 10;

std::vector<std::string> paste_texts() {
  static const char* const kWords[] = {
      "the",     "quarterly", "revenue",  "forecast", "for",     "northern", "region",
      "was",     "revised",   "upwards",  "after",    "strong",  "sales",    "of",
      "widgets", "and",       "gadgets",  "in",       "March",   "April",    "May",
      "while",   "costs",     "remained", "flat",     "margins", "improved", "slightly",
      "see",     "notes",     "below",    "(draft)",  "v2.1",    "1,250",    "units"};
  static const char* const kAccented[] = {"café", "naïve", "Übung", "façade", "résumé"};
  std::mt19937 rng(7);
  std::vector<std::string> out;
  out.reserve(std::size_t(kPasteRows) * kPasteCols);
  for (std::uint32_t i = 0; i < kPasteRows * kPasteCols; ++i) {
    const bool accented = i % 10 == 3;
    std::string t;
    while (t.size() < 200) {
      if (!t.empty()) t += ' ';
      t += accented && rng() % 4 == 0 ? kAccented[rng() % std::size(kAccented)]
                                      : kWords[rng() % std::size(kWords)];
    }
    out.push_back(std::move(t));
  }
  return out;
}

void BM_RowHeightWrappedPaste(benchmark::State& state) {
  static const std::vector<std::string> texts = paste_texts();
  for (auto _ : state) {
    state.PauseTiming();
    model::Workbook wb = model::new_workbook();
    model::Style wrap;
    wrap.align.wrap = true;
    const std::uint32_t style = model::intern_style(wb.styles, wrap);
    EngineState e = new_engine_state();
    add_document(e, make_document(std::move(wb), std::nullopt, "Book1", false));
    state.ResumeTiming();
    auto r = commit_edit(e, [&](EditContext& ctx) -> CommandResult {
      model::Sheet& s = model::sheet_make_mut(ctx.workbook, 0);
      std::size_t k = 0;
      for (std::uint32_t row = 0; row < kPasteRows; ++row)
        for (std::uint32_t col = 0; col < kPasteCols; ++col) {
          model::cell_store_set(s.cells, row, col,
                                model::Cell{core::Value::text(texts[k++]), {}, style, {}});
          ctx.changed_cells.push_back(ChangedCell{0, row, col});
        }
      return base::json::Value();
    });
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    const model::LineInfo* first = e.documents[0]->workbook->sheets[0]->rows.find(0);
    state.counters["row_1_height"] = first && first->size ? double(*first->size) : 0.0;
    e = EngineState{};
    state.ResumeTiming();
  }
  state.SetLabel("200,000 cells; goal: <= 500 ms");
}
BENCHMARK(BM_RowHeightWrappedPaste)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
