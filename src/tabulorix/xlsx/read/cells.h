#pragma once
// Rows and cells of a worksheet into the sheet: row records, values, styles, formulas (shared
// formulas expanded from one parsed tree per group, array and dynamic-array ranges with their
// spill areas), Python cells and cell pictures. Every loss is reported once per workbook as a
// notice; the cell keeps what can be kept.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/arc.h"
#include "base/hash.h"
#include "tabulorix/core/references.h"
#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/model/sheet.h"
#include "tabulorix/xlsx/read/worksheet_context.h"
#include "vexil/xlsx/sheet_data.h"

namespace tabulorix::xlsx {

// The distinct multi-cell ranges of the array formulas of one sheet, in the order first met.
struct ArrayRangeList {
  static constexpr std::size_t kMaxRanges = 65'536;
  static constexpr std::uint64_t kMaxCells = 16'000'000;
  // Steps of linear searches per sheet; past it spill bookkeeping is given up for the sheet.
  static constexpr std::uint64_t kMaxSearchSteps = 16'000'000;

  std::vector<core::RangeRef> ranges;
  std::uint64_t cells = 0;
  std::uint64_t search_counter = 0;
  // Membership only, so that adding stays cheap however many ranges there are; the order of
  // the list is that of `ranges`.
  base::FlatSet<std::pair<std::uint64_t, std::uint64_t>> members;
};

struct SharedFormulaMaster {
  std::string text;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  base::Arc<formula::FormulaExpr> tree;  // empty when the text did not parse
  bool dynamic = false;
  std::uint64_t cost = 0;  // bytes one expansion may take
  // Worked out once at the master: a text that does not parse is neither measured nor parsed
  // again for each cell that shares it.
  bool too_long = false;
  base::Arc<model::CellFormula> unparsed;  // the formula every sharing cell takes; no tree
};

// What reading the cells of one sheet keeps between rows.
struct SheetCellReader {
  base::FlatMap<std::uint32_t, SharedFormulaMaster> shared;
  ArrayRangeList arrays;
  std::vector<core::CellRef> formula_cells;
  // Notices of this sheet's cells, handed to the context once the sheet is kept.
  vexil::xlsx::ReaderNotices notices;
  // Short inline texts met so far, so that cells with the same text share it; the keys view
  // the shared texts themselves.
  base::FlatMap<std::string_view, base::SharedText> texts;
};

// A row's height, hidden, outline and style flags into the sheet's row map.
void read_row_attributes(const XlsxReadContext& context, const vexil::xlsx::XlsxRow& row,
                         model::Sheet& sheet);

// The row's cells in file order. Counts each cell against the workbook's cell limit: past it,
// TooLarge "the workbook has more than {} cells".
std::expected<void, XlsxReadError> read_row_cells(XlsxReadContext& context, SheetCellReader& reader,
                                                  vexil::xlsx::XlsxRow& row, model::Sheet& sheet);

// Serial day number of an ISO 8601 date, date-time or time text in the workbook's date system;
// none when the text does not read.
std::optional<double> parse_iso_datetime(std::string_view text, bool date1904);
// The same, telling a text that does not parse from a date before the date system's first day.
struct IsoDate {
  enum class Kind : std::uint8_t { Malformed, Serial, BeforeDateSystem };
  Kind kind = Kind::Malformed;
  double serial = 0;  // Serial only
};
IsoDate read_iso_datetime(std::string_view text, bool date1904);

// Removes every spill area of the sheet once the search counter passed its limit: the ones
// recorded are incomplete.
void clear_spills_over_limit(std::uint64_t search_counter, model::Sheet& sheet);

XlsxReadError too_many_workbook_cells(std::uint64_t limit);

}  // namespace tabulorix::xlsx
