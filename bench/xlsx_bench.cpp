// Reading sheet data: the worksheet part of a 2,000,000-cell sheet (about 93 MB of XML) streamed
// into row and cell records, in MB of XML per second (bytes_per_second). Target: 300 MB/s on one
// core. The shared-string part of 1,000,000 strings is measured beside it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/shared_strings.h"
#include "vexil/xlsx/sheet_data.h"

namespace {

constexpr std::uint32_t kRows = 40'000;
constexpr std::uint32_t kCols = 50;  // 2,000,000 cells

// Numbers (some at full precision), shared-string indexes, a formula per row and a few booleans,
// with references, styles and row attributes as writers put them.
const std::string& sheet_xml() {
  static const std::string xml = [] {
    std::string s =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n"
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
        R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
        R"(xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" )"
        R"(mc:Ignorable="x14ac">)"
        R"(<dimension ref="A1:AX40000"/><sheetData>)";
    std::uint32_t x = 12345;
    for (std::uint32_t row = 1; row <= kRows; ++row) {
      const std::string r = std::to_string(row);
      s += "<row r=\"" + r + "\" spans=\"1:50\" x14ac:dyDescent=\"0.25\">";
      for (std::uint32_t col = 0; col < kCols; ++col) {
        x = x * 1103515245u + 12345u;
        std::string ref;
        if (col >= 26) ref += static_cast<char>('A' + col / 26 - 1);
        ref += static_cast<char>('A' + col % 26);
        ref += r;
        s += "<c r=\"" + ref + "\"";
        if (col == 49)
          s += " s=\"2\"><f>SUM(A" + r + ":E" + r + ")</f><v>" + std::to_string(x % 1000) +
               "</v></c>";
        else if (col % 5 == 1)
          s += " t=\"s\"><v>" + std::to_string(x % 50000) + "</v></c>";
        else if (col == 48)
          s += " t=\"b\"><v>" + std::to_string(x & 1) + "</v></c>";
        else
          s += " s=\"1\"><v>" + std::to_string((x >> 8) % 100000) + "." + std::to_string(x % 97) +
               "</v></c>";
      }
      s += "</row>";
    }
    s += "</sheetData></worksheet>";
    return s;
  }();
  return xml;
}

void BM_SheetDataRead(benchmark::State& state) {
  const std::string& xml = sheet_xml();
  const auto options = vexil::xlsx::xlsx_part_xml_options(vexil::xlsx::kDefaultReadLimits);
  std::uint64_t cells = 0;
  for (auto _ : state) {
    vexil::xlsx::XlsxSheetDataTally tally;
    cells = 0;
    const std::function<void(vexil::xlsx::XlsxRow &&)> sink = [&](vexil::xlsx::XlsxRow&& row) {
      cells += row.cells.size();
      benchmark::DoNotOptimize(row);
    };
    auto result = vexil::xlsx::xlsx_stream_sheet_rows(xml, options, tally, sink);
    if (result.error) state.SkipWithError("the sheet did not parse");
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["xml_MB"] = static_cast<double>(xml.size()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
  state.SetLabel("goal >= 300 MB/s");
}
BENCHMARK(BM_SheetDataRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SharedStringsRead(benchmark::State& state) {
  static const std::string xml = [] {
    std::string s = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    for (int i = 0; i < 1'000'000; ++i)
      s += "<si><t>string number " + std::to_string(i) + "</t></si>";
    return s + "</sst>";
  }();
  for (auto _ : state) {
    auto parsed = vexil::xlsx::xlsx_parse_shared_strings(xml, vexil::xlsx::kDefaultReadLimits);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_SharedStringsRead)->Unit(benchmark::kMillisecond);

}  // namespace
