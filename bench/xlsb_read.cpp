// Reading a binary workbook: a generated package of 1,000,000 cells (numbers, shared strings and
// 20 % formulas, half of them in shared blocks) read through a counting row sink.
//   values and strings: goal >= 25 M cells/s (formulas keep their saved values, none decoded);
//   with formulas decoded to text: goal >= 4 M formulas/s;
//   peak memory of a whole read: goal <= package size + shared strings + 64 MiB.
// The notice list takes 4,000,000 pushes of 2,000 distinct texts: the time per push at 10^5 and
// 4 x 10^6 pushes must stay flat (linear total).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vexil/xlsx/package.h"
#include "vexil/xlsx/shared_strings.h"
#include "vexil/xlsx/workbook.h"
#include "vexil/xlsx/xlsb/worksheet.h"
#include "xlsb_book.h"

namespace {

using namespace vexil::xlsx;
using bench::generate_package;

// Generated in a child process so that the generator's memory stays out of this process's peak.
const std::vector<std::uint8_t>& package() {
  static const std::vector<std::uint8_t> zip = [] {
    char path[] = "/tmp/bench_xlsb_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return generate_package();
    const pid_t child = fork();
    if (child == 0) {
      const auto bytes = generate_package();
      const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::vector<std::uint8_t> bytes;
    if (FILE* f = std::fopen(path, "rb")) {
      std::fseek(f, 0, SEEK_END);
      bytes.resize(static_cast<std::size_t>(std::ftell(f)));
      std::fseek(f, 0, SEEK_SET);
      if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
      std::fclose(f);
    }
    close(fd);
    unlink(path);
    return bytes.empty() ? generate_package() : bytes;
  }();
  return zip;
}

struct Opened {
  XlsxPackageReader reader;
  std::vector<std::uint8_t> sheet;
};

Opened open_package() {
  auto reader = xlsx_open_package(package(), kDefaultReadLimits);
  auto book = xlsx_open_workbook(*reader);
  (void)xlsx_read_shared_strings(*reader);
  auto part = vexil::opc::opc_read_part(reader->package, *book->sheets[0].target,
                                        reader->package.limits.max_part_bytes);
  return {std::move(*reader), std::move(**part)};
}

struct Counts {
  std::uint64_t cells = 0;
  std::uint64_t formulas = 0;
};

bool read_sheet(Opened& o, bool decode, Counts& counts) {
  o.reader.tally = {};
  const XlsbRowSink sink = [&](XlsxRow&& row) -> std::expected<void, XlsxError> {
    counts.cells += row.cells.size();
    for (const XlsxCell& c : row.cells) counts.formulas += c.formula.has_value();
    return {};
  };
  auto sheet = xlsb_read_worksheet(o.sheet, *o.reader.shared_string_count,
                                   decode ? &*o.reader.xlsb_formula_context : nullptr,
                                   o.reader.limits, o.reader.tally, o.reader.warnings, sink);
  return sheet.has_value();
}

double max_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Runs first: the whole read from package bytes to the last row. The peak includes the process
// itself (the generated package and the benchmark library), measured before the read.
void BM_XlsbPeakMemory(benchmark::State& state) {
  const double package_mib = static_cast<double>(package().size()) / 1048576.0;
  const double before = max_rss_mib();  // the package bytes are already in
  double strings_mib = 0;
  for (auto _ : state) {
    Opened o = open_package();
    strings_mib = static_cast<double>(o.reader.tally.text_bytes) / 1048576.0;
    Counts counts;
    if (!read_sheet(o, true, counts)) state.SkipWithError("read failed");
  }
  state.counters["package_MiB"] = package_mib;
  // The package's own bytes were resident before the read began.
  state.counters["peak_MiB"] = package_mib + (max_rss_mib() - before);
  state.counters["goal_MiB"] = package_mib + strings_mib + 64;
}
BENCHMARK(BM_XlsbPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_XlsbValuesAndStrings(benchmark::State& state) {
  Opened o = open_package();
  Counts counts;
  for (auto _ : state) {
    if (!read_sheet(o, false, counts)) state.SkipWithError("read failed");
  }
  state.counters["cells_per_s"] =
      benchmark::Counter(static_cast<double>(counts.cells), benchmark::Counter::kIsRate);
  state.counters["goal_cells_per_s"] = 25e6;
}
BENCHMARK(BM_XlsbValuesAndStrings)->Unit(benchmark::kMillisecond);

void BM_XlsbFormulasDecoded(benchmark::State& state) {
  Opened o = open_package();
  Counts counts;
  for (auto _ : state) {
    if (!read_sheet(o, true, counts)) state.SkipWithError("read failed");
  }
  state.counters["formulas_per_s"] =
      benchmark::Counter(static_cast<double>(counts.formulas), benchmark::Counter::kIsRate);
  state.counters["goal_formulas_per_s"] = 4e6;
  state.counters["notices"] = static_cast<double>(o.reader.warnings.size());
}
BENCHMARK(BM_XlsbFormulasDecoded)->Unit(benchmark::kMillisecond);

void BM_ReaderNoticesPushes(benchmark::State& state) {
  const auto pushes = static_cast<std::uint64_t>(state.range(0));
  std::vector<std::string> texts;
  for (int i = 0; i < 2000; ++i)
    texts.push_back("XLSB: some formulas were kept as their saved results (reason " +
                    std::to_string(i) + ")");
  for (auto _ : state) {
    ReaderNotices notices;
    for (std::uint64_t i = 0; i < pushes; ++i) notices.push_warning_str(texts[i % texts.size()]);
    benchmark::DoNotOptimize(notices.size());
  }
  state.counters["ns_per_push"] = benchmark::Counter(
      static_cast<double>(pushes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReaderNoticesPushes)->Arg(100'000)->Arg(4'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
