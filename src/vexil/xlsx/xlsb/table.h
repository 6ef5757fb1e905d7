#pragma once
// Binary table parts, read into the same XlsxTable the SpreadsheetML reader produces. Filters and
// sort states are rebuilt as the "autoFilter" and "sortState" elements the package reader keeps;
// column formulas become formula text. Filters and sort states that cannot be represented are left
// out with a warning; malformed records fail the part.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "vexil/sheetref/sheetref.h"
#include "vexil/xlsx/error.h"
#include "vexil/xlsx/limits.h"
#include "vexil/xlsx/package.h"
#include "vexil/xlsx/table_parts.h"
#include "vexil/xlsx/xlsb/fields.h"
#include "vexil/xlsx/xlsb/formula/context.h"

namespace vexil::xlsx {

inline constexpr std::size_t kXlsbMaxTableColumns = 16'384;

std::expected<XlsxTable, XlsxError> xlsb_read_table(XlsbBytes bytes,
                                                    const XlsbFormulaContext* formula_context,
                                                    const ReadLimits& limits, XlsbReadTally& tally,
                                                    ReaderNotices& warnings);

// RfX: first row, last row, first column, last column; "invalid table range" when out of order or
// outside the grid.
std::expected<sheetref::RangeRef, XlsxError> xlsb_read_table_range(XlsbCursor& cursor);
// Header, data, totals, border, header border and totals border dxf ids; 0xFFFFFFFF is none.
std::expected<std::array<std::optional<std::uint32_t>, 6>, XlsxError> xlsb_read_table_dxf_ids(
    XlsbCursor& cursor);
// Nullable; an empty comment counts as none.
std::expected<std::optional<std::string>, XlsxError> xlsb_read_table_comment(XlsbCursor& cursor);
void xlsb_warn_filters_in_extensions(ReaderNotices& warnings);
XlsxError xlsb_invalid_text(const std::string& message);

// Registers a table part of the workbook for structured references (name and column names); a
// repeated id makes both tables unreadable.
std::expected<void, XlsxError> xlsb_register_table(
    base::FlatMap<std::uint32_t, XlsbTableInfo>& tables, XlsbBytes bytes, const ReadLimits& limits,
    XlsbReadTally& tally);

// Registers the table parts of every worksheet; only TooLarge fails, other problems are warnings.
struct XlsxWorkbook;
std::expected<void, XlsxError> xlsb_register_workbook_tables(XlsxPackageReader& reader,
                                                             const XlsxWorkbook& workbook,
                                                             XlsbFormulaContext& context);

}  // namespace vexil::xlsx
