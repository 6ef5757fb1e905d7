// Imports arbitrary bytes as delimited text, typed and untyped, with the delimiter and quote
// taken from the first bytes and a small cell limit so a run stays fast.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tabulorix/import/csv_import.h"
#include "vexil/csv/decode.h"
#include "vexil/csv/delimited.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tabulorix::import;
  if (size < 2) return 0;
  const std::span<const std::uint8_t> bytes(data + 2, size - 2);
  CsvImportOptions options;
  options.cell_limit = 100'000;
  options.delimiter = data[0] % 4 == 0 ? 0 : data[0];
  options.quote = data[1] % 4 == 0 ? 0 : data[1];
  options.typed_values = (data[0] & 1) == 0;
  options.date_1904 = (data[1] & 1) != 0;
  (void)import_csv(bytes, options);
  const std::string text = vexil::csv::decode_text_bytes(bytes);
  std::string out;
  vexil::csv::csv_write_field(out, text, data[0]);
  if (out.size() != vexil::csv::csv_quoted_len(text, data[0])) __builtin_trap();
  return 0;
}
