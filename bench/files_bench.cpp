// Throughput of the file road's text codecs, each beside its goal: Base64 encode and decode of
// 256 MiB (at least 1 GB/s each) and read_html_tables on a 16 MiB page (at least 100 MB/s); and
// the clipboard's HTML table of a 10,000-cell copy.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/base64.h"
#include "tabulorix/files/html_export.h"
#include "tabulorix/files/html_table.h"
#include "tabulorix/model/sheet_access.h"

namespace {

constexpr std::size_t kBase64Bytes = 256u << 20;

const std::vector<std::uint8_t>& file_bytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(kBase64Bytes);
    std::uint32_t x = 2463534242u;
    for (auto& v : b) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      v = std::uint8_t(x);
    }
    return b;
  }();
  return bytes;
}

void BM_Base64Encode(benchmark::State& state) {
  const auto& bytes = file_bytes();
  for (auto _ : state) benchmark::DoNotOptimize(base::encode_base64(bytes));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
  state.SetLabel("goal >= 1 GB/s");
}
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Base64Decode(benchmark::State& state) {
  const std::string text = base::encode_base64(file_bytes());
  for (auto _ : state) benchmark::DoNotOptimize(base::decode_base64_data_url(text));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBase64Bytes));
  state.SetLabel("goal >= 1 GB/s");
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond)->Iterations(3);

// A spreadsheet-style page: styled cells with x:num, entities, comments, a style block.
std::string html_page(std::size_t bytes) {
  std::string page = "<html><head><style>td{mso-number-format:General}</style></head><body><table>";
  for (std::size_t r = 0; page.size() < bytes; ++r) {
    page += "<tr height=20 style='height:15.0pt'>";
    for (int c = 0; c < 8; ++c)
      page += "<td class=xl65 x:num=\"" + std::to_string(r * 8 + c) +
              "\" style='border:.5pt solid'>" + std::to_string(r * 8 + c) +
              "&nbsp;kg &amp; more</td>";
    page += "</tr><!-- row -->\n";
  }
  page.resize(bytes);
  return page;
}

void BM_ReadHtmlTables(benchmark::State& state) {
  const std::string page = html_page(tabulorix::files::kMaxHtmlTableBytes);
  for (auto _ : state)
    benchmark::DoNotOptimize(tabulorix::files::read_html_tables(page, 1'048'576, 16'384));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.size()));
  state.SetLabel("goal >= 100 MB/s");
}
BENCHMARK(BM_ReadHtmlTables)->Unit(benchmark::kMillisecond);

void BM_ClipboardHtmlTable(benchmark::State& state) {
  using namespace tabulorix;
  model::Workbook wb = model::new_workbook();
  model::Sheet& sheet = model::sheet_make_mut(wb, 0);
  for (std::uint32_t r = 0; r < 1'000; ++r)
    for (std::uint32_t c = 0; c < 10; ++c)
      model::set_cell_value(sheet, r, c, core::Value::number(r * 10.0 + c));
  const core::RangeRef range{{0, 0}, {999, 9}};
  for (auto _ : state) benchmark::DoNotOptimize(files::write_html_table(wb, 0, range, 100));
}
BENCHMARK(BM_ClipboardHtmlTable)->Unit(benchmark::kMillisecond);

}  // namespace
