#pragma once
// A1 references: cell and range types, their A1 text forms, and sheet-name quoting.
// Rows and columns are zero-based here and one-based / lettered in A1 text.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/a1.h"

namespace tabulorix::core {

inline constexpr std::uint32_t kGridRows = base::kGridRows;
inline constexpr std::uint32_t kGridCols = base::kGridCols;
inline constexpr std::uint32_t kLastRow = base::kLastRow;
inline constexpr std::uint32_t kLastCol = base::kLastCol;

// A zero-based cell. Parsers of this module only produce cells inside the grid. Ordered by row,
// then column.
struct CellRef {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  friend constexpr auto operator<=>(const CellRef&, const CellRef&) = default;
};

// An inclusive rectangle; parsers always give start <= end in both directions.
struct RangeRef {
  CellRef start;
  CellRef end;
  friend constexpr bool operator==(const RangeRef&, const RangeRef&) = default;
};

// A cell reference read at the start of a text; `rest` points into that text.
struct ParsedCellPrefix {
  std::uint32_t col = 0;
  std::uint32_t row = 0;
  bool col_absolute = false;
  bool row_absolute = false;
  std::string_view rest;
};

// Letters of a zero-based column ("A" for 0, "XFD" for 16,383); any 32-bit index works.
std::string column_letters(std::uint32_t col);
// "B7": letters then row + 1, never a "$".
std::string cell_to_a1(CellRef cell);
// Reads one A1 cell reference ("$" marks allowed) at the start of the text; no trimming.
std::optional<ParsedCellPrefix> parse_cell_ref_prefix(std::string_view text);
// The whole text must be one cell reference; "$" marks are dropped. No trimming.
std::optional<CellRef> parse_cell_a1(std::string_view text);
// Shortest form: "1:5" for whole rows, "A:B" for whole columns, "B2" for one cell, else "A1:B2".
std::string range_to_a1(const RangeRef& range);
// A cell, two cells, whole columns or whole rows, trimmed of white space; corners come ordered.
std::optional<RangeRef> parse_range_a1(std::string_view text);

// Whether a sheet name must stand in single quotes before "!" in a reference.
bool sheet_name_needs_quotes(std::string_view name);
// The name as written before "!": quoted, with "'" doubled, when it needs quotes.
std::string quote_sheet_name(std::string_view name);
// The text without any "$" ("$A$1:$B$2" -> "A1:B2").
std::string strip_dollar_signs(std::string_view text);
// The sheet name a (possibly quoted) prefix stands for, trimmed of white space. Never fails.
std::string unquote_sheet_name(std::string_view text);

struct SheetPrefix {
  std::optional<std::string> sheet;  // unquoted; none when the text has no "!"
  std::string_view rest;             // points into the text
};
// Splits at the last "!".
SheetPrefix split_sheet_prefix(std::string_view text);
// Pieces between commas outside single quotes; untrimmed; always at least one piece.
std::vector<std::string_view> split_reference_list(std::string_view text);

}  // namespace tabulorix::core
