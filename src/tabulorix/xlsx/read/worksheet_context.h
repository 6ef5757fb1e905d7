#pragma once
// The bounds of the worksheet reader. The reader context itself is the package reader's
// `XlsxReader`; these limits are separate so that tests can lower them.

#include <cstdint>

#include "tabulorix/xlsx/read/package.h"

namespace tabulorix::xlsx {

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

// The notice list of the part readers: the package's own.
inline ReaderNotices& part_notices(XlsxReader& context) { return context.package.package.warnings; }

}  // namespace tabulorix::xlsx
