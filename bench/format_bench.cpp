// The Home formatting edit on large sheets, each printed beside its goal:
//   home.bold on A:Z of a sheet with 1,000,000 stored cells (line mode): <= 20 ms;
//   home.bold on A1:D1000000 (cell mode, 4,000,000 positions): <= 0.5 s;
//   home.borders "all" on A1:B1000000: <= 0.5 s;
//   styles added per command: one or two (the memo); resident growth: the copied bands only;
//   conditional formats on 1,000,000 numbers with six rules, the first 60 x 40 window cold and
//   warm: warm <= 2 ms.
// bench/format_peers.py runs the peer on the same shapes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "base/json/reader.h"
#include "tabulorix/display/cond_format_eval.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/workbook.h"

namespace {

using namespace tabulorix;
using namespace tabulorix::engine;

double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// `rows` x `cols` numbers from A1.
model::Workbook numbers(std::uint32_t rows, std::uint32_t cols) {
  model::Workbook wb = model::new_workbook();
  auto& cells = model::sheet_make_mut(wb, 0).cells;
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < cols; ++c)
      model::cell_store_set(
          cells, r, c,
          model::Cell{core::Value::number(double((r * 7 + c * 13) % 1000)), {}, 0, {}});
  return wb;
}

base::json::Value params(std::string_view text) { return *base::json::parse_value(text); }

// Runs the command once per iteration on a fresh document, timing only the command.
void run_command(benchmark::State& state, model::Workbook (*build)(), std::string_view id,
                 std::string_view p, const char* goal) {
  const model::Workbook wb = build();
  std::size_t styles_added = 0;
  double growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Built and dropped with the clock stopped: only the command is timed.
    std::optional<EngineState> e = new_engine_state();
    add_document(*e, make_document(wb, std::nullopt, "Book1", false));
    const std::size_t styles = e->documents[0]->workbook->styles.size();
    const double before = resident_mb();
    state.ResumeTiming();
    auto r = execute_command(*e, id, params(p));
    state.PauseTiming();
    if (!r) state.SkipWithError(format_command_error(r.error()).c_str());
    styles_added = active_document_or_null(*e)->workbook->styles.size() - styles;
    growth = resident_mb() - before;
    e.reset();
    state.ResumeTiming();
  }
  state.counters["styles_added"] = double(styles_added);
  state.counters["resident_growth_MB"] = growth;
  state.SetLabel(goal);
}

model::Workbook million_in_a_to_y() { return numbers(40'000, 25); }
model::Workbook four_columns() { return numbers(1'000'000, 4); }
model::Workbook two_columns() { return numbers(1'000'000, 2); }

void BM_BoldWholeColumns(benchmark::State& state) {
  run_command(state, million_in_a_to_y, "home.bold", R"({"range":"A:Z","on":true})",
              "goal: <= 20 ms (1,000,000 stored cells, line mode)");
}
BENCHMARK(BM_BoldWholeColumns)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BoldBlock(benchmark::State& state) {
  run_command(state, four_columns, "home.bold", R"({"range":"A1:D1000000","on":true})",
              "goal: <= 500 ms (4,000,000 positions, cell mode)");
}
BENCHMARK(BM_BoldBlock)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BordersAll(benchmark::State& state) {
  run_command(state, two_columns, "home.borders", R"({"range":"A1:B1000000","preset":"all"})",
              "goal: <= 500 ms");
}
BENCHMARK(BM_BordersAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1,000,000 numbers in A1:A1000000 with six rules over them; B1 holds the expression's bound.
const model::Workbook& cf_workbook() {
  static const model::Workbook wb = [] {
    model::Workbook w = numbers(1'000'000, 1);
    model::Sheet& s = model::sheet_make_mut(w, 0);
    model::cell_store_set(s.cells, 0, 1, model::Cell{core::Value::number(500), {}, 0, {}});
    const std::vector<core::RangeRef> a{{{0, 0}, {999'999, 0}}};
    using model::CfRule;
    using K = model::CfValueKind;
    model::Style red;
    red.fill = model::Fill{model::PatternType::Solid, model::Color::from_rgb(0xFFC7CE), {}};
    std::vector<CfRule> rules = {
        CfRule(CfRule::ColorScale{{{K(K::Min{}), model::Color::from_rgb(0xF8696B)},
                                   {K(K::Percentile{50}), model::Color::from_rgb(0xFFEB84)},
                                   {K(K::Max{}), model::Color::from_rgb(0x63BE7B)}}}),
        CfRule(CfRule::DataBar{K(K::Min{}), K(K::Max{}), model::Color::from_rgb(0x638EC6), true,
                               true}),
        CfRule(CfRule::IconSet{"3Arrows", {}, false, true}),
        CfRule(CfRule::Top10{false, true, 10, red}),
        CfRule(CfRule::Duplicate{red}),
        CfRule(CfRule::Expression{"A1>$B$1", red}),
    };
    std::uint32_t priority = 1;
    for (CfRule& r : rules)
      s.cond_formats.push_back(model::CondFormat{a, std::move(r), priority++, false});
    return w;
  }();
  return wb;
}

std::size_t window(display::CfStatsCache& cache) {
  std::size_t shown = 0;
  for (std::uint32_t r = 0; r < 60; ++r)
    for (std::uint32_t c = 0; c < 40; ++c)
      shown += display::evaluate_conditional_formats(cache, cf_workbook(), 0, r, c).has_value();
  return shown;
}

void BM_CondFormatWindowCold(benchmark::State& state) {
  (void)cf_workbook();
  for (auto _ : state) {
    display::CfStatsCache cache;
    cache.now = 45000;
    benchmark::DoNotOptimize(window(cache));
  }
  state.SetLabel("60 x 40 window, statistics built afresh");
}
BENCHMARK(BM_CondFormatWindowCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CondFormatWindowWarm(benchmark::State& state) {
  display::CfStatsCache cache;
  cache.now = 45000;
  (void)window(cache);
  for (auto _ : state) benchmark::DoNotOptimize(window(cache));
  state.SetLabel("goal: <= 2 ms (60 x 40 window, statistics cached)");
}
BENCHMARK(BM_CondFormatWindowWarm)->Unit(benchmark::kMillisecond);

}  // namespace
