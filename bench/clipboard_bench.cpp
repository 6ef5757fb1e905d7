// The clipboard on large blocks, each printed beside its goal:
//   edit.copy of A1:T100000 (2,000,000 cells) to its text form: <= 1 s;
//   that text pasted back by the text road: <= 1 s;
//   a one-cell copy tiled over A1:D1000000: <= 0.3 s;
//   a 100,000 x 10 paste of all from another document with 50 styles: <= 1 s, 50 styles added;
//   cut A1:J100000 and paste at L1 with 1,000,000 formulas referring into it: ahead of the peer,
//   peak memory no more than the peer's;
//   what a copy adds besides its text: <= 1 KB (the snapshot is shared).
// bench/clipboard_peers.py runs the peer on the same shapes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "base/json/reader.h"
#include "tabulorix/engine/document.h"
#include "tabulorix/engine/engine_state.h"
#include "tabulorix/engine/executor.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/cell_store.h"
#include "tabulorix/model/workbook.h"

namespace {

using namespace tabulorix;
using namespace tabulorix::engine;

double resident_mb(const char* field = "VmRSS:") {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    double kb = 0;
    if (key == field && status >> kb) return kb / 1024.0;
  }
  return 0;
}

// `rows` x `cols` numbers from A1, cycling through `styles` styles.
model::Workbook numbers(std::uint32_t rows, std::uint32_t cols, std::uint32_t styles = 1) {
  model::Workbook wb = model::new_workbook();
  std::vector<std::uint32_t> ids;
  if (styles == 1) ids.push_back(0);
  for (std::uint32_t i = 0; ids.size() < styles; ++i) {
    model::Style s = model::default_style();
    s.font.size = 20 + float(i) / 4;
    ids.push_back(model::intern_style(wb.styles, s));
  }
  auto& cells = model::sheet_make_mut(wb, 0).cells;
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < cols; ++c)
      model::cell_store_set(cells, r, c,
                            model::Cell{core::Value::number(double((r * 7 + c * 13) % 1000)),
                                        {},
                                        ids[(r + c) % ids.size()],
                                        {}});
  return wb;
}

base::json::Value params(std::string_view text) { return *base::json::parse_value(text); }

EngineState engine_with(model::Workbook wb) {
  EngineState e = new_engine_state();
  add_document(e, make_document(std::move(wb), std::nullopt, "Book1", false));
  return e;
}

void must(benchmark::State& state, const CommandResult& r) {
  if (!r) state.SkipWithError(format_command_error(r.error()).c_str());
}

void BM_CopyToText(benchmark::State& state) {
  EngineState e = engine_with(numbers(100'000, 20));
  for (auto _ : state)
    must(state, execute_command(e, "edit.copy", params(R"({"range":"A1:T100000"})")));
  state.counters["text_MB"] = double(e.clipboard ? e.clipboard->text.size() : 0) / 1e6;
  state.SetLabel("goal: <= 1 s (2,000,000 cells)");
}

void BM_PasteTextBack(benchmark::State& state) {
  EngineState source = engine_with(numbers(100'000, 20));
  must(state, execute_command(source, "edit.copy", params(R"({"range":"A1:T100000"})")));
  base::json::Object p;
  p.set("text", source.clipboard->text);
  p.set("at", "A1");
  const base::json::Value request(std::move(p));
  std::optional<EngineState> e;
  for (auto _ : state) {
    state.PauseTiming();
    e.reset();
    e.emplace(engine_with(model::new_workbook()));
    state.ResumeTiming();
    must(state, execute_command(*e, "edit.paste", request));
  }

  state.SetLabel("goal: <= 1 s (2,000,000 fields through typed input)");
}

void BM_TileOneCell(benchmark::State& state) {
  std::optional<EngineState> e;
  for (auto _ : state) {
    state.PauseTiming();
    e.reset();
    e.emplace(engine_with(numbers(1, 1)));
    must(state, execute_command(*e, "edit.copy", params(R"({"range":"A1"})")));
    must(state, execute_command(*e, "selection.set", params(R"({"range":"A1:D1000000"})")));
    state.ResumeTiming();
    must(state, execute_command(*e, "edit.pasteSpecial", params(R"({"what":"all"})")));
  }

  state.SetLabel("goal: <= 0.3 s (4,000,000 positions)");
}

void BM_PasteAllFromAnotherDocument(benchmark::State& state) {
  const model::Workbook source = numbers(100'000, 10, 50);
  std::size_t added = 0;
  std::optional<EngineState> e;
  for (auto _ : state) {
    state.PauseTiming();
    e.reset();
    e.emplace(engine_with(source));
    must(state, execute_command(*e, "edit.copy", params(R"({"range":"A1:J100000"})")));
    add_document(*e, make_document(model::new_workbook(), std::nullopt, "Book2", false));
    const std::size_t before = active_document_or_null(*e)->workbook->styles.size();
    state.ResumeTiming();
    must(state, execute_command(*e, "edit.pasteSpecial", params(R"({"what":"all","at":"A1"})")));
    state.PauseTiming();
    added = active_document_or_null(*e)->workbook->styles.size() - before;
    e.reset();
    state.ResumeTiming();
  }
  state.counters["styles_added"] = double(added);
  state.SetLabel("goal: <= 1 s, 50 styles added");
}

// A1:J100000 of numbers and, in Y1:AH100000, 1,000,000 formulas each reading one of them.
model::Workbook referred_block() {
  model::Workbook wb = numbers(100'000, 10);
  auto& s = model::sheet_make_mut(wb, 0);
  for (std::uint32_t r = 0; r < 100'000; ++r)
    for (std::uint32_t c = 0; c < 10; ++c) {
      const std::string text = core::column_letters(c) + std::to_string(r + 1) + "*2";
      model::cell_store_set(
          s.cells, r, 24 + c,
          model::Cell{
              core::Value::number(0), model::share_formula(model::formula_from_text(text)), 0, {}});
    }
  return wb;
}

void BM_CutMoveReferredBlock(benchmark::State& state) {
  const model::Workbook wb = referred_block();
  double peak = 0, before = 0;
  std::optional<EngineState> e;
  for (auto _ : state) {
    state.PauseTiming();
    e.reset();
    e.emplace(engine_with(wb));
    must(state, execute_command(*e, "edit.cut", params(R"({"range":"A1:J100000"})")));
    before = resident_mb();
    state.ResumeTiming();
    must(state, execute_command(*e, "edit.paste", params(R"({"at":"L1"})")));
    state.PauseTiming();
    peak = resident_mb("VmHWM:");
    e.reset();
    state.ResumeTiming();
  }
  state.counters["peak_resident_MB"] = peak;
  state.counters["resident_before_paste_MB"] = before;
  state.SetLabel("goal: ahead of the peer's moveRange, peak memory <= the peer's");
}

// A copy holds one more reference to the document's snapshot: the record's own bytes besides the
// text form are counted, whatever the size of the block.
void BM_CopyMemory(benchmark::State& state) {
  EngineState e = engine_with(numbers(100'000, 20));
  double record = 0;
  for (auto _ : state) {
    must(state, execute_command(e, "edit.copy", params(R"({"range":"A1:T100000"})")));
    state.PauseTiming();
    const ClipboardState& c = *e.clipboard;
    record = double(sizeof(ClipboardState) + c.parts.capacity() * sizeof(core::RangeRef));
    if (!ptr_eq(c.snapshot, active_document_or_null(e)->workbook))
      state.SkipWithError("the copy did not share the snapshot");
    state.ResumeTiming();
  }
  state.counters["record_bytes_besides_text"] = record;
  state.SetLabel("goal: <= 1 KB besides the text form (shared snapshot)");
}

BENCHMARK(BM_CopyToText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PasteTextBack)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TileOneCell)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PasteAllFromAnotherDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CutMoveReferredBlock)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CopyMemory)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
