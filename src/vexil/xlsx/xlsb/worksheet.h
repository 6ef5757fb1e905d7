#pragma once
// A binary worksheet part, read in one pass. Rows are not collected: each completed row goes to
// the caller's sink at once, and only the worksheet-level records (columns, merges, sheet format,
// table-part ids) come back at the end. Formula cells keep their saved values beside the formula
// text; a formula that cannot be rendered faithfully is left out with a notice.

#include <cstdint>
#include <expected>
#include <functional>

#include "vexil/xlsx/error.h"
#include "vexil/xlsx/limits.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/sheet_data.h"
#include "vexil/xlsx/worksheet.h"
#include "vexil/xlsx/xlsb/formula/context.h"
#include "vexil/xlsx/xlsb/stream.h"

namespace vexil::xlsx {

// Receives each completed row, in ascending row order; an error ends the read and is returned
// unchanged. Rows handed over before a later record fails stay with the caller: the read still
// fails, and the importer then discards the whole workbook, so a truncated sheet is never
// reported as a success.
using XlsbRowSink = std::function<std::expected<void, XlsxError>(XlsxRow&&)>;

inline constexpr std::uint64_t kXlsbMaxColumnRecords = 16'384;
inline constexpr std::size_t kXlsbMaxMerges = 100'000;
inline constexpr std::size_t kXlsbMaxTablesOnSheet = 65'536;
inline constexpr std::uint32_t kXlsbMaxRowSpans = 16;

struct XlsbWorksheetRead {
  XlsxWorksheet worksheet;   // format, table-part ids, columns and merges only
  XlsxSheetDataTally tally;  // rows_read only
};

// Without a formula context no formula is decoded: cells keep their saved values.
std::expected<XlsbWorksheetRead, XlsxError> xlsb_read_worksheet(
    XlsbBytes bytes, std::uint64_t shared_string_count, const XlsbFormulaContext* formula_context,
    const ReadLimits& limits, XlsbReadTally& tally, ReaderNotices& notices,
    const XlsbRowSink& sink);

}  // namespace vexil::xlsx
