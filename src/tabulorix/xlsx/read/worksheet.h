#pragma once
// One worksheet part of an opened package into a Sheet. Rows are streamed out of the XML tree as
// they close and go straight into the sheet, so a sheet of millions of cells never exists as a
// tree. A damaged part keeps what was read before the damage, with a notice; only the workbook's
// cell limit and the column budget stop the whole open.

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/read/worksheet_context.h"
#include "vexil/opc/rels.h"

namespace tabulorix::xlsx {

struct SheetReadResult {
  model::Sheet sheet;
  // Control shape id -> form control id; filled once form controls are read.
  std::map<std::uint32_t, std::uint32_t> form_controls;
};

// Holds the workbook's remaining cell budget for the rows of one sheet.
class RowSink {
 public:
  RowSink(std::uint64_t workbook_cells, std::uint64_t limit)
      : budget_(workbook_cells >= limit ? 0 : limit - workbook_cells), limit_(limit) {}
  // Takes a row of `cells` cells when the budget covers it; otherwise TooLarge "the workbook has
  // more than {} cells".
  std::expected<void, XlsxReadError> push_row_budgeted(std::uint64_t cells);

 private:
  std::uint64_t budget_;
  std::uint64_t limit_;
};

// Reads the worksheet part `part_name` of the context's package. On an error other than TooLarge
// the caller keeps an empty sheet of that name and adds "sheet \"{}\" could not be read: {}".
// A sheet read whole adds its formula cells to the context's `formula_cells`.
std::expected<SheetReadResult, XlsxReadError> read_worksheet(XlsxReadContext& context,
                                                             std::string_view part_name,
                                                             std::string_view sheet_name);

// The same from the part's bytes and relationships, for callers that hold them already.
std::expected<SheetReadResult, XlsxReadError> read_worksheet_xml(XlsxReadContext& context,
                                                                 std::string_view bytes,
                                                                 vexil::opc::Relationships rels,
                                                                 std::string_view sheet_name);

}  // namespace tabulorix::xlsx
