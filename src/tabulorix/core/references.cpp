// A1 text forms of cells and ranges, and sheet-name quoting, on the rules shared with the file
// readers (base/a1.h).
#include "tabulorix/core/references.h"

#include <cstdint>

#include "base/a1.h"
#include "base/decimal.h"

namespace tabulorix::core {

std::string column_letters(std::uint32_t col) {
  std::string out;
  base::a1_write_column_letters(col, out);
  return out;
}

std::string cell_to_a1(CellRef cell) {
  std::string out;
  base::a1_write_cell(cell.row, cell.col, out);
  return out;
}

std::optional<ParsedCellPrefix> parse_cell_ref_prefix(std::string_view text) {
  auto p = base::a1_parse_cell_prefix(text);
  if (!p) return std::nullopt;
  return ParsedCellPrefix{p->col, p->row, p->col_absolute, p->row_absolute, p->rest};
}

std::optional<CellRef> parse_cell_a1(std::string_view text) {
  auto p = base::a1_parse_cell_prefix(text);
  if (!p || !p->rest.empty()) return std::nullopt;
  return CellRef{p->row, p->col};
}

std::string range_to_a1(const RangeRef& range) {
  const bool all_cols = range.start.col == 0 && range.end.col == kLastCol;
  const bool all_rows = range.start.row == 0 && range.end.row == kLastRow;
  if (all_cols && !all_rows) {
    return base::format_unsigned(std::uint64_t{range.start.row} + 1) + ":" +
           base::format_unsigned(std::uint64_t{range.end.row} + 1);
  }
  if (all_rows && !all_cols) {
    return column_letters(range.start.col) + ":" + column_letters(range.end.col);
  }
  if (range.start == range.end) return cell_to_a1(range.start);
  return cell_to_a1(range.start) + ":" + cell_to_a1(range.end);
}

std::optional<RangeRef> parse_range_a1(std::string_view text) {
  // A whole-row part may be any run of digits whose value lies in the grid.
  auto r = base::a1_parse_range(text, SIZE_MAX);
  if (!r) return std::nullopt;
  return RangeRef{{r->first_row, r->first_col}, {r->last_row, r->last_col}};
}

bool sheet_name_needs_quotes(std::string_view name) {
  return base::a1_sheet_name_needs_quotes(name);
}

std::string quote_sheet_name(std::string_view name) { return base::a1_quote_sheet_name(name); }

std::string strip_dollar_signs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '$') out.push_back(c);
  return out;
}

std::string unquote_sheet_name(std::string_view text) { return base::a1_unquote_sheet_name(text); }

SheetPrefix split_sheet_prefix(std::string_view text) {
  std::size_t bang = text.rfind('!');
  if (bang == std::string_view::npos) return {std::nullopt, text};
  return {unquote_sheet_name(text.substr(0, bang)), text.substr(bang + 1)};
}

std::vector<std::string_view> split_reference_list(std::string_view text) {
  std::vector<std::string_view> pieces;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') {
      quoted = !quoted;
    } else if (text[i] == ',' && !quoted) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace tabulorix::core
