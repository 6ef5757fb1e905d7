// Builds a workbook from arbitrary bytes read as a SYLK file: values, formulas, formats, widths.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tabulorix/files/open.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tabulorix::files::import_sylk("fuzz.slk", std::span<const std::uint8_t>(data, size));
  return 0;
}
