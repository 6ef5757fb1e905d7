// Imports arbitrary bytes as a binary workbook package into the model, external links included.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tabulorix/xlsx/read/xlsb_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tabulorix::xlsx::import_xlsb(std::span<const std::uint8_t>(data, size));
  return 0;
}
