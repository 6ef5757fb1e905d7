// JSON reading and writing speed on ~100 MB of generated generic JSON, and of JSON workbooks of
// 1,000,000 cells (open, save, peak memory), with Python's json (and orjson when installed)
// parsing the same file in the same run as the peer figure.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/json/generate.h"
#include "base/json/reader.h"
#include "base/json/writer.h"
#include "tabulorix/json/workbook.h"
#include "tabulorix/model/cell_formula.h"
#include "tabulorix/model/sheet_access.h"

namespace {

namespace json = base::json;

constexpr std::size_t kBytes = 100u << 20;

// Printed beside the measured MB/s so the figure reads against its goal.
void goal(benchmark::State& state, double mb_per_s) {
  state.counters["goal_MB/s"] = benchmark::Counter(mb_per_s);
}

const std::string& text() {
  static const std::string t = json::generate_json_text(1, kBytes, json::Layout::Pretty);
  return t;
}

void BM_JsonTokenize(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    json::Reader r(t);
    auto s = r.skip_value();
    if (!s) state.SkipWithError(s.error().display().c_str());
    benchmark::DoNotOptimize(r.offset());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_JsonTokenize)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_JsonReadValue(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    auto v = json::parse_value(t);
    if (!v) state.SkipWithError(v.error().display().c_str());
    benchmark::DoNotOptimize(v);
    // Freeing the tree is not reading; it is timed apart.
    state.PauseTiming();
    v = json::Value();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
  goal(state, 200);
}
BENCHMARK(BM_JsonReadValue)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One object with 200,000 keys in no particular order: reading must not grow with the square.
void BM_JsonReadWideObject(benchmark::State& state) {
  static const std::string t = [] {
    std::string s = "{";
    std::uint64_t x = 12345;
    for (int i = 0; i < 200'000; ++i) {
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      if (i) s += ',';
      s += "\"key" + std::to_string(x >> 40) + "\":" + std::to_string(i);
    }
    s += "}";
    return s;
  }();
  for (auto _ : state) {
    auto v = json::parse_value(t);
    if (!v) state.SkipWithError(v.error().display().c_str());
    benchmark::DoNotOptimize(v);
    // Freeing the tree is not reading; it is timed apart.
    state.PauseTiming();
    v = json::Value();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
  goal(state, 200);
}
BENCHMARK(BM_JsonReadWideObject)->Unit(benchmark::kMillisecond);

void BM_JsonWritePretty(benchmark::State& state) {
  auto v = json::parse_value(text());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = json::print_value(*v, json::Layout::Pretty);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_JsonWritePretty)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The peer: the same bytes parsed by Python in a child process; only the parse is timed.
void python_peer(benchmark::State& state, const char* module, const std::string& (*source)()) {
  const std::string& bytes = source();
  const auto dir = std::filesystem::temp_directory_path();
  const auto in_path = dir / ("json_bench_" + std::to_string(::getpid()) + ".json");
  const auto out_path = dir / ("json_bench_" + std::to_string(::getpid()) + ".time");
  {
    std::ofstream f(in_path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string cmd =
      std::string("python3 -c \"import sys, time, ") + module +
      "\ndata = open(sys.argv[1], 'rb').read()\nt = time.perf_counter()\n" + module +
      ".loads(data)\nopen(sys.argv[2], 'w').write(repr(time.perf_counter() - t))\" " +
      in_path.string() + " " + out_path.string() + " 2>/dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError((std::string(module) + " is not available").c_str());
      break;
    }
    std::ifstream t(out_path);
    double seconds = 0;
    t >> seconds;
    state.SetIterationTime(seconds);
  }
  std::filesystem::remove(in_path);
  std::filesystem::remove(out_path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK_CAPTURE(python_peer, python_json, "json", &text)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(python_peer, python_orjson, "orjson", &text)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// ---- JSON workbooks ----

namespace tjson = tabulorix::json;
namespace model = tabulorix::model;
namespace core = tabulorix::core;

constexpr std::uint32_t kRows = 50'000;
constexpr std::uint32_t kCols = 20;  // 1,000,000 cells

// A sheet as people fill them: numbers, repeated labels, some unique texts, booleans, formulas
// down two columns and a few styles.
model::Workbook big_workbook(bool kept_macros) {
  model::Workbook wb = model::new_workbook();
  model::Sheet& sheet = model::sheet_make_mut(wb, 0);
  const auto sum = model::share_formula(model::formula_from_text("SUM(A1:C1)*2"));
  std::uint64_t x = 88172645463325252ull;
  for (std::uint32_t r = 0; r < kRows; ++r) {
    for (std::uint32_t c = 0; c < kCols; ++c) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      model::Cell cell;
      if (c < 8) {
        cell.value = core::Value::number(static_cast<double>(x % 1'000'000) / 100.0);
      } else if (c < 12) {
        cell.value = core::Value::text("Region " + std::to_string(x % 40));
      } else if (c == 12) {
        cell.value = core::Value::text("note " + std::to_string(x));
      } else if (c == 13) {
        cell.value = core::Value::boolean((x & 1) != 0);
      } else if (c < 16) {
        cell.value = core::Value::number(static_cast<double>(r) * 3);
        cell.formula = sum;
      } else {
        cell.value = core::Value::number(static_cast<double>(x % 100'000));
        cell.style = static_cast<std::uint32_t>(x % 3);
      }
      model::cell_store_set(sheet.cells, r, c, std::move(cell));
    }
  }
  if (kept_macros) {
    base::json::Object newer;
    newer.set("name", base::json::Value("Later"));
    newer.set("version", base::json::Value::u64(99));
    wb.newer_macros = base::make_arc<std::vector<base::json::Value>>(
        std::vector<base::json::Value>{base::json::Value(std::move(newer))});
  }
  return wb;
}

const model::Workbook& workbook() {
  static const model::Workbook wb = big_workbook(false);
  return wb;
}

const std::string& workbook_text() {
  static const std::string t = [] {
    auto saved = tjson::save_workbook_json(workbook());
    if (!saved) {
      std::fprintf(stderr, "%s\n", saved.error().c_str());
      std::abort();
    }
    return std::move(*saved);
  }();
  return t;
}

void BM_WorkbookOpen(benchmark::State& state) {
  const std::string& t = workbook_text();
  for (auto _ : state) {
    auto opened = tjson::open_workbook_json(t, "big.json");
    if (!opened) state.SkipWithError(opened.error().c_str());
    benchmark::DoNotOptimize(opened);
    state.PauseTiming();
    opened = std::unexpected(std::string());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
  goal(state, 300);
}
BENCHMARK(BM_WorkbookOpen)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void save_bench(benchmark::State& state, const model::Workbook& wb, double goal_mb_per_s) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto saved = tjson::save_workbook_json(wb);
    if (!saved) state.SkipWithError(saved.error().c_str());
    bytes = saved ? saved->size() : 0;
    benchmark::DoNotOptimize(saved);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  goal(state, goal_mb_per_s);
}

void BM_WorkbookSave(benchmark::State& state) { save_bench(state, workbook(), 300); }
BENCHMARK(BM_WorkbookSave)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// One kept macro of a newer version must not make the save much slower than the stream mode.
void BM_WorkbookSaveKeptMacro(benchmark::State& state) {
  static const model::Workbook wb = big_workbook(true);
  save_bench(state, wb, 300);
}
BENCHMARK(BM_WorkbookSaveKeptMacro)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Resident memory: the current and the peak since the last reset (Linux).
std::uint64_t status_kib(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10);
  return 0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Peak memory of one open and one save of the file (resident, above what the process held
// before), against the model it opens to (the heap the opened workbook holds). Goal: peak at most
// twice the model.
void BM_WorkbookOpenSavePeakMemory(benchmark::State& state) {
  const std::string t = workbook_text();
  double model_mb = 0, peak_mb = 0;
  for (auto _ : state) {
    ::malloc_trim(0);
    const std::uint64_t before = status_kib("VmRSS:");
    const std::size_t heap_before = ::mallinfo2().uordblks;
    reset_peak();
    {
      auto opened = tjson::open_workbook_json(t, "big.json");
      if (!opened) {
        state.SkipWithError(opened.error().c_str());
        break;
      }
      model_mb = static_cast<double>(::mallinfo2().uordblks - heap_before) / (1 << 20);
      auto saved = tjson::save_workbook_json(opened->workbook);
      benchmark::DoNotOptimize(saved);
      peak_mb = static_cast<double>(status_kib("VmHWM:") - before) / 1024;
    }
  }
  state.counters["model_MB"] = model_mb;
  state.counters["peak_MB"] = peak_mb;
  state.counters["peak/model"] = model_mb > 0 ? peak_mb / model_mb : 0;
  state.counters["goal_peak/model"] = 2;
  state.counters["file_MB"] = static_cast<double>(t.size()) / (1 << 20);
}
BENCHMARK(BM_WorkbookOpenSavePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_CAPTURE(python_peer, Workbook_python_json, "json", &workbook_text)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
