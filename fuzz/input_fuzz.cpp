// Typed input and A1 texts on arbitrary bytes: no crash, no hang, and the results keep their
// promises (numbers finite, ranges ordered inside the grid and written back the same).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tabulorix/core/input.h"
#include "tabulorix/core/references.h"

using namespace tabulorix::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool date1904 : {false, true}) {
    TypedInput got = value_from_input_text(text, date1904, 2025);
    if (got.value.is_number() && !std::isfinite(got.value.as_number())) std::abort();
  }
  if (auto r = parse_range_a1(text)) {
    if (r->start.row > r->end.row || r->start.col > r->end.col || r->end.row > kLastRow ||
        r->end.col > kLastCol)
      std::abort();
    if (parse_range_a1(range_to_a1(*r)) != r) std::abort();
  }
  if (unquote_sheet_name(quote_sheet_name(text)) != text) std::abort();
  split_reference_list(text);
  split_sheet_prefix(text);
  return 0;
}
