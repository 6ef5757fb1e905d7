#pragma once
// A1 references for the workbook file readers, which stand apart from the application's core.
// The same rules as the core's A1 forms, except: a whole-row part holds 1 to 7 digits, a range
// is always written corner to corner, and a parsed cell carries no "$" flags. Zero-based indexes.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/a1.h"

namespace vexil::sheetref {

inline constexpr std::uint32_t kGridRows = base::kGridRows;
inline constexpr std::uint32_t kGridCols = base::kGridCols;

struct CellRef {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend constexpr auto operator<=>(const CellRef&, const CellRef&) = default;
};

// Inclusive; the parser gives start <= end in both directions.
struct RangeRef {
  CellRef start;
  CellRef end;
  friend constexpr bool operator==(const RangeRef&, const RangeRef&) = default;
};

struct CellPrefix {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string_view rest;  // points into the text
};

// "$"? letters{1,3} "$"? digits{1,7} at the start of the text; no trimming.
std::optional<CellPrefix> sheetref_parse_cell_prefix(std::string_view text);
// A cell, two cells, whole columns or whole rows (1 to 7 digits a part), trimmed; ordered corners.
std::optional<RangeRef> sheetref_parse_range(std::string_view text);
// "A1" for one cell, else "A1:B2"; whole rows and columns are not abbreviated.
std::string sheetref_range_a1(const RangeRef& range);
// Appends the A1 text of a zero-based cell.
void sheetref_push_cell_a1(std::uint32_t row, std::uint32_t col, std::string& out);
// Column letters in bijective base 26 for any 32-bit index (up to seven letters).
std::string sheetref_column_letters(std::uint32_t col);
void sheetref_write_column_letters(std::uint32_t col, std::string& out);
inline void sheetref_write_column_letters(std::string& out, std::uint32_t col) {
  sheetref_write_column_letters(col, out);
}

// Whether a sheet name must be quoted before "!" in a reference.
bool sheetref_needs_quotes(std::string_view name);
// The name quoted (inner "'" doubled) when it needs quotes, else a copy.
std::string sheetref_quote_sheet_name(std::string_view name);

}  // namespace vexil::sheetref
