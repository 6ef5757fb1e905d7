// Opens arbitrary bytes as an OpenDocument spreadsheet (package, mimetype, manifest, content) and
// reads every cell's value, under small budgets so a run stays fast.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vexil/ods/content.h"
#include "vexil/ods/values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexil::ods;
  OdsOptions options;
  options.package = {.max_entries = 2'000, .max_member_bytes = 1 << 20, .max_total_bytes = 4 << 20};
  options.max_cells = 20'000;
  options.max_merged_ranges = 2'000;
  options.max_text_bytes = 1 << 20;
  options.max_cell_text_bytes = 1 << 16;
  const std::span<const std::uint8_t> bytes(data, size);
  (void)odf_is_spreadsheet_package(bytes);
  auto doc = ods_open(bytes, options);
  if (!doc) return 0;
  for (const OdsSheet& sheet : doc->sheets)
    for (const OdsCellEntry& entry : sheet.cells) (void)ods_cell_value(entry.cell);
  return 0;
}
