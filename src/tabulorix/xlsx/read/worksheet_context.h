#pragma once
// What the worksheet reader takes from the package reader and hands back to it: the reader
// context of the sheets of one open, shared by every sheet of the workbook. The package reader
// fills it from its own context; the worksheet reader reads it and updates the running totals
// and lists marked below.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/arc.h"
#include "base/shared_text.h"
#include "tabulorix/core/references.h"
#include "tabulorix/model/objects.h"
#include "tabulorix/xlsx/read/package.h"
#include "vexil/xlsx/error.h"
#include "vexil/xlsx/limits.h"
#include "vexil/xlsx/package.h"

namespace tabulorix::xlsx {

// Bounds of the worksheet reader. Fields so that tests can lower them.
struct WorksheetLimits {
  // Cells of one workbook; past it the whole open fails.
  std::uint64_t workbook_cells = 16'000'000;
  // Cells of a sheet that also lost cells outside the grid: such a sheet is taken as damaged.
  std::uint64_t damaged_sheet_cells = 1'000'000;
  std::uint64_t merges = 1'000'000;
  // Column assignments that the col records of one sheet may expand to.
  std::uint64_t column_assignments = 1'000'000;
  // Workbook-wide bytes that shared formulas may expand to.
  std::uint64_t shared_formula_bytes = 268'435'456;
};

// Formula cells of one sheet, for the array-formula pass after all sheets are read.
struct SheetFormulaCells {
  std::string sheet;
  std::vector<core::CellRef> cells;
};

struct XlsxReadContext {
  // The opened package; null when a caller hands worksheet bytes in directly.
  vexil::xlsx::XlsxPackageReader* package = nullptr;
  ReadLimits read_limits = kDefaultReadLimits;
  WorksheetLimits limits;
  std::vector<base::SharedText> shared_strings;
  // File style index (cellXfs position) -> model style index.
  std::vector<std::uint32_t> style_index_map;
  // Value-metadata index -> picture of a cell picture.
  std::vector<base::Arc<model::CellPicture>> cell_pictures;
  // Differential formats (dxfId order) and custom number formats of the styles part.
  std::vector<model::Style> dxfs;
  NumberFormatMap number_formats;
  // Person id -> display name, for the authors of threaded comments.
  base::FlatMap<std::string, std::string> persons;
  // Indexed colours, 0x00RRGGBB.
  std::vector<std::uint32_t> palette = default_indexed_palette();
  bool date1904 = false;
  PythonScripts python;
  // Tells whether a worksheet function name is known; unwraps formulas kept in dummy wrappers.
  std::function<bool(std::string_view)> function_known;

  // Notices for the user (updated).
  ReaderNotices notices;
  // Notices of the part readers when there is no package (the package keeps its own).
  ReaderNotices own_part_notices;
  // Running totals across the workbook (updated).
  std::uint64_t shared_formula_bytes = 0;
  std::uint64_t workbook_cells = 0;
  std::uint32_t table_id = 1;
  std::vector<SheetFormulaCells> formula_cells;  // one entry per sheet read whole
};

// The notice list of the part readers: the package's, or the context's own without a package.
inline ReaderNotices& part_notices(XlsxReadContext& context) {
  return context.package ? context.package->warnings : context.own_part_notices;
}

}  // namespace tabulorix::xlsx
