// A1 references as the file readers read and write them: the shared rules of base/a1.h, with
// whole-row parts of 1 to 7 digits.
#include "vexil/sheetref/sheetref.h"

#include "base/a1.h"

namespace vexil::sheetref {

std::optional<CellPrefix> sheetref_parse_cell_prefix(std::string_view text) {
  auto p = base::a1_parse_cell_prefix(text);
  if (!p) return std::nullopt;
  return CellPrefix{p->row, p->col, p->rest};
}

std::optional<RangeRef> sheetref_parse_range(std::string_view text) {
  auto r = base::a1_parse_range(text, 7);
  if (!r) return std::nullopt;
  return RangeRef{{r->first_row, r->first_col}, {r->last_row, r->last_col}};
}

void sheetref_write_column_letters(std::uint32_t col, std::string& out) {
  base::a1_write_column_letters(col, out);
}

std::string sheetref_column_letters(std::uint32_t col) {
  std::string out;
  base::a1_write_column_letters(col, out);
  return out;
}

void sheetref_push_cell_a1(std::uint32_t row, std::uint32_t col, std::string& out) {
  base::a1_write_cell(row, col, out);
}

std::string sheetref_range_a1(const RangeRef& range) {
  std::string out;
  sheetref_push_cell_a1(range.start.row, range.start.col, out);
  if (range.start != range.end) {
    out.push_back(':');
    sheetref_push_cell_a1(range.end.row, range.end.col, out);
  }
  return out;
}

bool sheetref_needs_quotes(std::string_view name) { return base::a1_sheet_name_needs_quotes(name); }

std::string sheetref_quote_sheet_name(std::string_view name) {
  return base::a1_quote_sheet_name(name);
}

}  // namespace vexil::sheetref
