// Reads arbitrary text as a worksheet part into a sheet, twice in one workbook, under lowered
// limits so that the limit paths are reached with small inputs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tabulorix/xlsx/read/worksheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tabulorix;
  using namespace tabulorix::xlsx;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  XlsxReadContext context;
  context.shared_strings = {base::SharedText("a"), base::SharedText("b")};
  context.style_index_map = {0, 1, 2};
  context.cell_pictures = {base::make_arc<model::CellPicture>()};
  context.function_known = [](std::string_view name) { return name == "SUM"; };
  WorksheetLimits& limits = context.limits;
  limits.workbook_cells = 3000;
  limits.damaged_sheet_cells = 100;
  limits.merges = 20;
  limits.column_assignments = 5000;
  limits.shared_formula_bytes = 50'000;
  for (const char* name : {"S", "T"}) {
    auto read = read_worksheet_xml(context, text, {}, name);
    if (!read) break;
  }
  return 0;
}
