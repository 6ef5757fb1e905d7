#pragma once
// A1 reference text shared by the application and the file readers: the grid's size, column
// letters, cell and range texts, and sheet-name quoting. Rows and columns are zero-based here and
// one-based / lettered in the text.
//
//   cell    := "$"? letters{1,3} "$"? digits{1,7}          column 1..16384, row 1..1048576
//   range   := cell | cell ":" cell | col ":" col | row ":" row
//   col     := "$"? letters{1,3}
//   row     := "$"? digits                                  1..1048576 (callers cap the length)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/unicode.h"

namespace base {

inline constexpr std::uint32_t kGridRows = 1'048'576;
inline constexpr std::uint32_t kGridCols = 16'384;
inline constexpr std::uint32_t kLastRow = kGridRows - 1;
inline constexpr std::uint32_t kLastCol = kGridCols - 1;

// Exactly 1 to 3 letters naming a grid column (bijective base 26, A = 1); zero-based.
inline std::optional<std::uint32_t> a1_column_from_letters(std::string_view letters) noexcept {
  if (letters.empty() || letters.size() > 3) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : letters) {
    if (!ascii_is_alpha(c)) return std::nullopt;
    n = n * 26 + static_cast<std::uint32_t>(ascii_upper(c) - 'A' + 1);
  }
  if (n > kGridCols) return std::nullopt;
  return n - 1;
}

// A run of at most `max_digits` digits naming a grid row; zero-based. Values past the grid (and
// so past 32 bits) are refused without overflowing.
inline std::optional<std::uint32_t> a1_row_from_digits(std::string_view digits,
                                                       std::size_t max_digits = 7) noexcept {
  if (digits.empty() || digits.size() > max_digits) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : digits) {
    if (!ascii_is_digit(c)) return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > kGridRows) return std::nullopt;
  }
  if (n < 1) return std::nullopt;
  return static_cast<std::uint32_t>(n - 1);
}

// One cell reference read at the start of a text; `rest` points into that text.
struct A1CellPrefix {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool col_absolute = false;
  bool row_absolute = false;
  std::string_view rest;
};

// Inline: the formula lexer runs it on every operand.
inline std::optional<A1CellPrefix> a1_parse_cell_prefix(std::string_view text) noexcept {
  A1CellPrefix out;
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && text[i] == '$') {
    out.col_absolute = true;
    ++i;
  }
  const std::size_t letters = i;
  while (i < n && ascii_is_alpha(text[i])) ++i;
  auto col = a1_column_from_letters(text.substr(letters, i - letters));
  if (!col) return std::nullopt;
  if (i < n && text[i] == '$') {
    out.row_absolute = true;
    ++i;
  }
  const std::size_t digits = i;
  while (i < n && ascii_is_digit(text[i])) ++i;
  auto row = a1_row_from_digits(text.substr(digits, i - digits));
  if (!row) return std::nullopt;
  out.row = *row;
  out.col = *col;
  out.rest = text.substr(i);
  return out;
}

struct A1Range {
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;
};

// A cell, two cells, whole columns or whole rows, trimmed of white space; corners come ordered.
// A whole-row part may hold at most `max_row_digits` digits.
std::optional<A1Range> a1_parse_range(std::string_view text, std::size_t max_row_digits);

// Letters of a zero-based column ("A" for 0, "XFD" for 16,383); any 32-bit index works.
void a1_write_column_letters(std::uint32_t col, std::string& out);
// Appends letters then row + 1 ("B7").
void a1_write_cell(std::uint32_t row, std::uint32_t col, std::string& out);

// "R", "R<d>", "R<d>C<d>", "C<d>" with every digit run optional, ASCII case ignored.
bool a1_reads_as_r1c1(std::string_view text) noexcept;
// Whether a sheet name must stand in single quotes before "!" in a reference.
bool a1_sheet_name_needs_quotes(std::string_view name);
// The name as written before "!": quoted, with "'" doubled, when it needs quotes.
std::string a1_quote_sheet_name(std::string_view name);
// The sheet name a (possibly quoted) prefix stands for, trimmed of white space. Never fails.
std::string a1_unquote_sheet_name(std::string_view text);

}  // namespace base
