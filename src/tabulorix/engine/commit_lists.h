#pragma once
// Lists the commit passes work from: numbers to round to their displayed precision, the stored
// cells and rows of a sheet, the merged ranges that matter for row heights, and the header cells
// and formulas of table header synchronisation. They only read the workbook.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "tabulorix/calc/eval/displayed_precision.h"
#include "tabulorix/engine/edit.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::engine {

struct PrecisionUpdate {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  double value = 0;
};

// Number constants among `changed` whose displayed precision differs from the stored bits; a
// locked cell of a protected sheet is left alone.
std::vector<PrecisionUpdate> displayed_precision_updates(const std::vector<core::CellRef>& changed,
                                                         const model::Sheet& sheet,
                                                         const model::Workbook& workbook,
                                                         std::uint64_t sheet_index,
                                                         calc::FormatMemo& memo);
std::vector<core::CellRef> all_cell_positions(const model::Sheet& sheet);
// One entry per stored cell.
std::vector<std::uint32_t> rows_with_cells(const model::Sheet& sheet);
std::vector<core::RangeRef> multi_cell_merges(const std::vector<core::RangeRef>& merges);
std::vector<core::RangeRef> merges_covering_row(const std::vector<core::RangeRef>& merges,
                                                std::uint32_t row);

struct HeaderRange {
  std::uint64_t sheet = 0;
  core::RangeRef range;
};
// Header rows of tables that show one: sheets [first, last) in order, tables in list order.
std::vector<HeaderRange> table_header_ranges(const std::vector<base::Arc<model::Sheet>>& sheets,
                                             std::size_t first, std::size_t last);
std::vector<ChangedCell> changed_header_cells(const std::vector<ChangedCell>& changed,
                                              const std::vector<HeaderRange>& headers);
std::vector<ChangedCell> all_header_cells(const std::vector<HeaderRange>& headers);
std::vector<std::pair<core::CellRef, base::Arc<model::CellFormula>>> formula_cells(
    const model::Sheet& sheet);

}  // namespace tabulorix::engine
