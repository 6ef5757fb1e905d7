// Reads arbitrary bytes as content.xml, in the normal and the truncating mode, under small
// budgets, and turns every cell into a value.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vexil/ods/content.h"
#include "vexil/ods/values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexil::ods;
  OdsOptions options;
  options.max_cells = 20'000;
  options.max_merged_ranges = 2'000;
  options.max_text_bytes = 1 << 16;
  options.max_cell_text_bytes = 1 << 12;
  const std::span<const std::uint8_t> bytes(data, size);
  for (const bool truncate : {false, true}) {
    options.truncate = truncate;
    options.select_sheet = truncate;
    auto doc = read_ods_content(bytes, options);
    if (!doc) continue;
    for (const OdsSheet& sheet : doc->sheets)
      for (const OdsCellEntry& entry : sheet.cells) (void)ods_cell_value(entry.cell);
  }
  return 0;
}
