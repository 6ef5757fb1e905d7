// The file readers' A1 texts on arbitrary bytes: ranges come ordered, inside the grid, and read
// back the same from their written form.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vexil/sheetref/file_codes.h"
#include "vexil/sheetref/sheetref.h"

using namespace vexil::sheetref;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto r = sheetref_parse_range(text)) {
    if (r->start.row > r->end.row || r->start.col > r->end.col || r->end.row >= kGridRows ||
        r->end.col >= kGridCols)
      std::abort();
    if (sheetref_parse_range(sheetref_range_a1(*r)) != r) std::abort();
  }
  sheetref_parse_cell_prefix(text);
  sheetref_quote_sheet_name(text);
  sheetref_error_code(text);
  return 0;
}
