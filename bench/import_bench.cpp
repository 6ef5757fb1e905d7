// CSV and OpenDocument imports into the model, on inputs generated here: typed and untyped CSV
// throughput against their goals, and an OpenDocument sheet whose last row repeats 1,048,000 times
// (time and memory must stay bounded by what is stored, not by the repeat).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tabulorix/import/csv_import.h"
#include "tabulorix/import/ods_import.h"
#include "vexil/opc/archive_writer.h"

namespace {

using namespace tabulorix::import;

// 10 mixed columns, as the peer comparison's file: integers, decimals, day-first dates, quoted
// text with commas, words.
const std::string& mixed_csv() {
  static const std::string text = [] {
    std::string out;
    std::uint64_t x = 88172645463325252ull;
    auto next = [&] {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      return x;
    };
    char line[256];
    for (int r = 0; r < 200'000; ++r) {
      const std::uint64_t a = next();
      const int n = std::snprintf(
          line, sizeof line,
          "%d,%llu.%02llu,%02llu/%02llu/%04llu,\"Item %llu, lot "
          "%llu\",%s,%llu,-%llu.5,%s,%llu,\"x\"\"y\"\n",
          r, static_cast<unsigned long long>(a % 100000), static_cast<unsigned long long>(a % 97),
          static_cast<unsigned long long>(1 + a % 28),
          static_cast<unsigned long long>(1 + (a >> 8) % 12),
          static_cast<unsigned long long>(1990 + (a >> 16) % 35),
          static_cast<unsigned long long>(a % 1000),
          static_cast<unsigned long long>((a >> 20) % 100), (a & 1) ? "alpha" : "beta",
          static_cast<unsigned long long>((a >> 24) % 1000000),
          static_cast<unsigned long long>((a >> 30) % 1000), (a & 2) ? "TRUE" : "north",
          static_cast<unsigned long long>((a >> 40) % 100));
      out.append(line, static_cast<std::size_t>(n));
    }
    return out;
  }();
  return text;
}

void goal(benchmark::State& state, double mb_per_s) {
  state.counters["goal_MB/s"] = benchmark::Counter(mb_per_s);
}

void run_csv(benchmark::State& state, bool typed) {
  const std::string& text = mixed_csv();
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  CsvImportOptions options;
  options.typed_values = typed;
  for (auto _ : state) {
    auto read = import_csv(bytes, options);
    benchmark::DoNotOptimize(read);
    // Freeing the workbook is not part of opening it.
    state.PauseTiming();
    read = std::unexpected(XlsxError{});
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_CsvImportTyped(benchmark::State& state) {
  run_csv(state, true);
  goal(state, 50);
}
BENCHMARK(BM_CsvImportTyped)->Unit(benchmark::kMillisecond);

void BM_CsvImportUntyped(benchmark::State& state) {
  run_csv(state, false);
  goal(state, 200);
}
BENCHMARK(BM_CsvImportUntyped)->Unit(benchmark::kMillisecond);

// An OpenDocument package whose one table holds the given rows.
std::vector<std::uint8_t> ods_package(const std::string& rows) {
  const std::string content =
      R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
      R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
      R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>)"
      R"(<table:table table:name="Data">)" +
      rows + R"(</table:table></office:spreadsheet></office:body></office:document-content>)";
  vexil::opc::ArchiveWriter writer;
  const std::string mimetype = "application/vnd.oasis.opendocument.spreadsheet";
  auto add = [&](std::string_view name, const std::string& data) {
    (void)vexil::opc::archive_add_entry(
        writer, name, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()),
        vexil::opc::kDeflateDefault, 6);
  };
  add("mimetype", mimetype);
  add("content.xml", content);
  return *vexil::opc::archive_finish(std::move(writer));
}

std::vector<std::uint8_t> repeated_rows_ods() {
  std::string content;
  for (int r = 0; r < 500; ++r)
    content +=
        R"(<table:table-row><table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>text</text:p></table:table-cell></table:table-row>)";
  content +=
      R"(<table:table-row table:number-rows-repeated="1048000"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)";
  return ods_package(content);
}

void BM_OdsRepeatedRows(benchmark::State& state) {
  static const std::vector<std::uint8_t> bytes = repeated_rows_ods();
  for (auto _ : state) {
    auto read = import_ods(bytes);
    if (!read) state.SkipWithError(read.error().text.c_str());
    benchmark::DoNotOptimize(read);
  }
  state.counters["goal_ms"] = benchmark::Counter(100);
}
BENCHMARK(BM_OdsRepeatedRows)->Unit(benchmark::kMillisecond);

// 100,000 distinct rows of 5 cells: the time must grow with the cells, not with their square.
void BM_OdsDistinctRows(benchmark::State& state) {
  static const std::vector<std::uint8_t> bytes = [] {
    std::string rows;
    for (int r = 0; r < 100'000; ++r)
      rows +=
          R"(<table:table-row><table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>text</text:p></table:table-cell><table:table-cell office:value-type="date" office:date-value="2024-03-01"><text:p>2024-03-01</text:p></table:table-cell><table:table-cell office:value-type="percentage" office:value="0.5"><text:p>50%</text:p></table:table-cell><table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell></table:table-row>)";
    return ods_package(rows);
  }();
  for (auto _ : state) {
    auto read = import_ods(bytes);
    if (!read) state.SkipWithError(read.error().text.c_str());
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 500'000);
}
BENCHMARK(BM_OdsDistinctRows)->Unit(benchmark::kMillisecond);

}  // namespace
