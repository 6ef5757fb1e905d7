// Imports arbitrary bytes as a legacy binary workbook into the model, reader included.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tabulorix/import/xls_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tabulorix::import::import_xls(std::span<const std::uint8_t>(data, size));
  return 0;
}
