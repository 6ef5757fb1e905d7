// Reading a worksheet part into the model: 200,000 rows of 10 columns, six of numbers and four
// of formulas (a product, a difference, a running sum and an IF), 800,000 formulas in all. The
// formulas come written out in full (as openpyxl writes them) and as shared formulas (as most
// other writers do). Reports cells per second (items_per_second). The workbook-level target (an
// open at least 8 times faster than the peers) is measured by the package benchmark; this one
// shows the worksheet reader's share.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "tabulorix/xlsx/read/worksheet.h"

namespace {

constexpr std::uint32_t kRows = 200'000;
constexpr std::uint32_t kCols = 10;

std::string sheet_xml(bool shared) {
  std::string s = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                  R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                  R"(<sheetData>)";
  std::uint32_t x = 12345;
  for (std::uint32_t row = 1; row <= kRows; ++row) {
    const std::string r = std::to_string(row);
    const std::string up = std::to_string(row - 1);
    s += "<row r=\"" + r + "\">";
    for (char col = 'A'; col < 'A' + 6; ++col) {
      x = x * 1103515245u + 12345u;
      s += std::string("<c r=\"") + col + r + "\"><v>" + std::to_string((x >> 8) % 10000) +
           "</v></c>";
    }
    const std::string formulas[] = {"A" + r + "*B" + r, "C" + r + "-D" + r,
                                    row == 1 ? "E1" : "I" + up + "+E" + r,
                                    "IF(A" + r + ">5000,F" + r + ",0)"};
    for (int k = 0; k < 4; ++k) {
      const char col = static_cast<char>('G' + k);
      s += std::string("<c r=\"") + col + r + "\">";
      if (!shared) {
        s += "<f>" + formulas[k] + "</f>";
      } else if (row == 2) {
        s += "<f t=\"shared\" ref=\"" + std::string(1, col) + "2:" + std::string(1, col) +
             std::to_string(kRows) + "\" si=\"" + std::to_string(k) + "\">" + formulas[k] + "</f>";
      } else if (row > 2) {
        s += "<f t=\"shared\" si=\"" + std::to_string(k) + "\"/>";
      } else {
        s += "<f>" + formulas[k] + "</f>";
      }
      s += "<v>1</v></c>";
    }
    s += "</row>";
  }
  s += "</sheetData></worksheet>";
  return s;
}

void read_sheet(benchmark::State& state, bool shared) {
  using namespace tabulorix::xlsx;
  const std::string xml = sheet_xml(shared);
  for (auto _ : state) {
    XlsxReadContext context;
    auto read = read_worksheet_xml(context, xml, {}, "S");
    if (!read) state.SkipWithError(read.error().text.c_str());
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows * kCols);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}

void BM_ReadWorksheetFormulas(benchmark::State& state) { read_sheet(state, false); }
void BM_ReadWorksheetSharedFormulas(benchmark::State& state) { read_sheet(state, true); }
BENCHMARK(BM_ReadWorksheetFormulas)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadWorksheetSharedFormulas)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
