// Reads arbitrary text as an HTML table, with limits taken from the first bytes so small and full
// grids are both reached, and checks that the grid stays inside the limits it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tabulorix/files/html_table.h"
#include "tabulorix/files/infer_number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tabulorix::files;
  if (size < 2) return 0;
  const std::uint32_t max_rows = data[0] == 255 ? 1'048'576u : data[0];
  const std::uint32_t max_cols = data[1] == 255 ? 16'384u : data[1];
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const HtmlTable table = read_html_table(text, max_rows, max_cols);
  std::uint64_t cells = 0;
  for (const HtmlRow& row : table.rows) {
    if (row.size() > max_cols) std::abort();
    cells += row.size();
    for (const HtmlCell& cell : row)
      if (cell.number) (void)infer_number_format(cell.text, *cell.number);
  }
  if (table.rows.size() > max_rows || cells > kMaxHtmlTableCells) std::abort();
  return 0;
}
