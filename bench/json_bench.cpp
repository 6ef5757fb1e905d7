// JSON reading and writing speed on ~100 MB of generated generic JSON, with Python's json (and
// orjson when installed) parsing the same file in the same run as the peer figure.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/json/generate.h"
#include "base/json/reader.h"
#include "base/json/writer.h"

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
void python_peer(benchmark::State& state, const char* module) {
  const auto dir = std::filesystem::temp_directory_path();
  const auto in_path = dir / ("json_bench_" + std::to_string(::getpid()) + ".json");
  const auto out_path = dir / ("json_bench_" + std::to_string(::getpid()) + ".time");
  {
    std::ofstream f(in_path, std::ios::binary);
    f.write(text().data(), static_cast<std::streamsize>(text().size()));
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
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK_CAPTURE(python_peer, python_json, "json")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(python_peer, python_orjson, "orjson")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
