// Reads arbitrary bytes as a SYLK file, with small count limits so a run stays fast, and turns
// arbitrary text into A1 formulas at a cell taken from the first bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "vexil/csv/sylk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexil::csv;
  const std::span<const std::uint8_t> bytes(data, size);
  (void)sylk_read(
      bytes,
      SylkLimits{.max_cells = 100'000, .max_formats = 10'000, .max_format_assignments = 100'000});
  if (size >= 2) {
    const std::uint32_t row = data[0] * 4099u;
    const std::uint32_t col = data[1] * 64u;
    (void)sylk_formula_to_a1(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2),
                             row, col);
  }
  return 0;
}
