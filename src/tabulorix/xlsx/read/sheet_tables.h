#pragma once
// Tables and AutoFilters of a worksheet on read. Date filters are refused with a notice; other
// filter columns that cannot be read are skipped by themselves.

#include <expected>
#include <optional>
#include <span>

#include "tabulorix/model/records/tables.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/read/part_xml.h"
#include "tabulorix/xlsx/read/worksheet_context.h"
#include "vexil/xlsx/table_parts.h"
#include "vexil/xlsx/worksheet.h"

namespace tabulorix::xlsx {

// What the filter readers need of the workbook.
struct FilterReadContext {
  std::span<const model::Style> dxfs;
  vexil::xlsx::ReaderNotices* notices = nullptr;
};

// (operator, value) of one customFilter element: "=", "<>", "<", "<=", ">" or ">=".
model::FilterCondition read_custom_filter_condition(const XlsxElement& custom_filter);
// An autoFilter element of a worksheet or a table part; none without a readable ref.
std::optional<model::AutoFilter> read_autofilter(const FilterReadContext& context,
                                                 const XlsxElement& auto_filter);
// One table part's record as a model table (id as written; the sheet reader numbers it).
model::Table table_from_record(const FilterReadContext& context,
                               const vexil::xlsx::XlsxTable& record);
// The worksheet's table parts in order, numbered from the context's running table id. An error
// reading them is the sheet's.
std::expected<void, XlsxReadError> read_sheet_tables(XlsxReadContext& context,
                                                     const vexil::xlsx::XlsxWorksheet& worksheet,
                                                     model::Sheet& sheet);

}  // namespace tabulorix::xlsx
