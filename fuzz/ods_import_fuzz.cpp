// Imports arbitrary bytes as an OpenDocument spreadsheet into the model.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tabulorix/import/ods_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tabulorix::import::import_ods(std::span<const std::uint8_t>(data, size));
  return 0;
}
