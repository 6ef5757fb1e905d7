// Streams arbitrary text as a worksheet part through the fast and the element-tree sheet-data
// readers and stops at the first difference between them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "vexil/xlsx/namespaces.h"
#include "vexil/xlsx/sheet_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexil::xlsx;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto options = xlsx_part_xml_options(kDefaultReadLimits);
  std::vector<XlsxRow> fast, simple;
  XlsxSheetDataTally fast_tally, simple_tally;
  const std::function<void(XlsxRow &&)> to_fast = [&](XlsxRow&& r) {
    fast.push_back(std::move(r));
  };
  const std::function<void(XlsxRow &&)> to_simple = [&](XlsxRow&& r) {
    simple.push_back(std::move(r));
  };
  const auto a = xlsx_stream_sheet_rows(text, options, fast_tally, to_fast);
  const auto b = xlsx_stream_sheet_rows_simple(text, options, simple_tally, to_simple);
  if (fast != simple || fast_tally != simple_tally || a.error != b.error) std::abort();
  return 0;
}
