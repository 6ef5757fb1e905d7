// Legacy workbooks read into records (xls_open + xls_read_workbook), in cells per second, with
// the peak memory of one read beside the file size. The files come from bench/xls_read_peers.sh
// (XLS_BENCH_DIR holding lo.xls, gn.xls and lo_enc.xls, whose password is "bench"); without them
// a generated stream of 65,536 rows x 16 columns stands in.
// Goals: >= 10 M cells/s (<= 105 ms for 1,048,576 cells); decryption adds <= 30 %; peak memory
// <= 2.5 x the file size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "vexil/xls/globals.h"
#include "vexil/xls/stream.h"

namespace {

using namespace vexil::xls;
using Buf = std::vector<std::uint8_t>;

void add16(Buf& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void rec(Buf& out, std::uint16_t id, const Buf& body) {
  add16(out, id);
  add16(out, std::uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

// Six number columns, four shared-string columns and six formula columns, as a Workbook stream.
Buf synthetic_stream() {
  Buf out, b;
  auto bof = [&](std::uint16_t type) {
    b.assign({0x00, 0x06});
    add16(b, type);
    b.resize(16, 0);
    rec(out, 0x0809, b);
  };
  bof(0x0005);
  b.clear();
  for (int i = 0; i < 8; ++i) b.push_back(0);
  const std::uint32_t words = 1000;
  b[4] = std::uint8_t(words), b[5] = std::uint8_t(words >> 8);
  for (std::uint32_t i = 0; i < words; ++i) {
    std::string w = "word" + std::to_string(1000 + i);
    add16(b, std::uint32_t(w.size()));
    b.push_back(0);
    b.insert(b.end(), w.begin(), w.end());
  }
  rec(out, 0x00FC, b);
  const std::size_t patch = out.size() + 4;
  b.assign({0, 0, 0, 0, 0, 0, 4, 0, 'b', 'o', 'o', 'k'});
  rec(out, 0x0085, b);
  rec(out, 0x000A, {});
  const std::uint32_t at = std::uint32_t(out.size());
  std::memcpy(out.data() + patch, &at, 4);
  bof(0x0010);
  for (std::uint32_t r = 0; r < 65536; ++r) {
    for (std::uint16_t c = 0; c < 6; ++c) {
      b.clear();
      add16(b, r);
      add16(b, c);
      add16(b, 15);
      const double v = r * 0.25 + c;
      b.resize(14);
      std::memcpy(b.data() + 6, &v, 8);
      rec(out, 0x0203, b);
    }
    for (std::uint16_t c = 6; c < 10; ++c) {
      b.clear();
      add16(b, r);
      add16(b, c);
      add16(b, 15);
      const std::uint32_t idx = (r * c) % words;
      b.resize(10);
      std::memcpy(b.data() + 6, &idx, 4);
      rec(out, 0x00FD, b);
    }
    for (std::uint16_t c = 10; c < 16; ++c) {
      b.clear();
      add16(b, r);
      add16(b, c);
      add16(b, 15);
      const double v = r;
      b.resize(14);
      std::memcpy(b.data() + 6, &v, 8);
      b.resize(20, 0);
      // =A<r>*B<r>+<c> with relative references
      const Buf tokens{0x24,
                       std::uint8_t(r),
                       std::uint8_t(r >> 8),
                       0,
                       0xC0,
                       0x24,
                       std::uint8_t(r),
                       std::uint8_t(r >> 8),
                       1,
                       0xC0,
                       0x05,
                       0x1E,
                       std::uint8_t(c),
                       0,
                       0x03};
      add16(b, std::uint32_t(tokens.size()));
      b.insert(b.end(), tokens.begin(), tokens.end());
      rec(out, 0x0006, b);
    }
  }
  rec(out, 0x000A, {});
  return out;
}

struct Input {
  std::string name;
  std::uint64_t file_size = 0;
  Buf file;    // empty for the generated stream
  Buf stream;  // what xls_read_workbook reads
  std::optional<std::string> password;
};

std::optional<Input> load(const std::string& name, std::optional<std::string> password) {
  const char* dir = std::getenv("XLS_BENCH_DIR");
  if (!dir) return std::nullopt;
  std::ifstream in(std::string(dir) + "/" + name, std::ios::binary);
  if (!in) return std::nullopt;
  Input input{name, 0, Buf{std::istreambuf_iterator<char>(in), {}}, {}, std::move(password)};
  input.file_size = input.file.size();
  auto stream = xls_open(input.file);
  if (!stream) return std::nullopt;
  input.stream = std::move(*stream);
  return input;
}

std::uint64_t status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10);
  return 0;
}

void run(benchmark::State& state, const Input& input) {
  std::uint64_t cells = 0;
  for (auto _ : state) {
    XlsReadLimits limits;
    std::optional<std::string_view> pw;
    if (input.password) pw = *input.password;
    auto wb = xls_read_workbook(input.stream, pw, limits);
    if (!wb) {
      state.SkipWithError(format_xls_error(wb.error()).c_str());
      return;
    }
    cells = 0;
    for (const XlsSheet& s : wb->sheets) cells += s.cells.size();
    benchmark::DoNotOptimize(wb);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations() * cells));
  state.counters["cells"] = double(cells);

  // One more read, the open included, with the peak resident size reset first.
  std::ofstream("/proc/self/clear_refs") << "5";
  const std::uint64_t before = status_kb("VmRSS:");
  {
    XlsReadLimits limits;
    std::optional<std::string_view> pw;
    if (input.password) pw = *input.password;
    auto stream = input.file.empty() ? input.stream : *xls_open(input.file);
    auto wb = xls_read_workbook(stream, pw, limits);
    benchmark::DoNotOptimize(wb);
  }
  const std::uint64_t peak = status_kb("VmHWM:");
  const double extra = double(peak > before ? peak - before : 0) * 1024;
  // The file's own bytes count too: the caller holds them during the read.
  state.counters["peak_x_file"] = (extra + double(input.file_size)) / double(input.file_size);
  state.counters["peak_goal_x"] = 2.5;
  state.counters["goal_Mcells_s"] = 10;
}

void BM_XlsReadGenerated(benchmark::State& state) {
  static const Input input = [] {
    Input i;
    i.name = "generated";
    i.stream = synthetic_stream();
    i.file_size = i.stream.size();
    return i;
  }();
  run(state, input);
}
BENCHMARK(BM_XlsReadGenerated)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_XlsReadFile(benchmark::State& state, const char* name, const char* password) {
  static std::vector<std::pair<std::string, std::optional<Input>>> cache;
  const Input* input = nullptr;
  for (auto& [n, in] : cache)
    if (n == name) input = in ? &*in : nullptr;
  if (!input) {
    cache.emplace_back(name,
                       load(name, password ? std::optional<std::string>(password) : std::nullopt));
    input = cache.back().second ? &*cache.back().second : nullptr;
  }
  if (!input) {
    state.SkipWithError("set XLS_BENCH_DIR (bench/xls_read_peers.sh makes the files)");
    return;
  }
  run(state, *input);
}
BENCHMARK_CAPTURE(BM_XlsReadFile, libreoffice, "lo.xls", nullptr)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(BM_XlsReadFile, gnumeric, "gn.xls", nullptr)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(BM_XlsReadFile, libreoffice_encrypted, "lo_enc.xls", "bench")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace
