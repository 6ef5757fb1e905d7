// The lookup and reference catalogue: 11 records in their fixed order.
#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/lookup/lookup_functions.h"

namespace tabulorix::functions {

namespace {

FunctionDef record(std::string_view name, std::string_view letters, std::string_view syntax,
                    std::string_view description, std::uint32_t min_args, std::uint32_t max_args,
                    FunctionImpl impl) {
  std::vector<std::uint8_t> arg_kinds;
  for (char c : letters) arg_kinds.push_back(c == 's' ? kScalar : kWhole);
  return FunctionDef{name, std::move(arg_kinds),     {},   syntax, description, min_args, max_args,
                      impl, FunctionCategory::Lookup, false};
}

}  // namespace

std::vector<FunctionDef> lookup_function_specs() {
  std::vector<FunctionDef> s;
  s.reserve(11);
  s.push_back(record("VLOOKUP", "sass",
                     "VLOOKUP(lookup_value, table_array, col_index_num, [range_lookup])",
                     "Finds a value in the first column of a table and returns the value in the "
                     "same row of another column.",
                     3, 4, fn_vlookup));
  s.push_back(record("HLOOKUP", "sass",
                     "HLOOKUP(lookup_value, table_array, row_index_num, [range_lookup])",
                     "Finds a value in the first row of a table and returns the value in the same "
                     "column of another row.",
                     3, 4, fn_hlookup));
  s.push_back(record("LOOKUP", "saa", "LOOKUP(lookup_value, lookup_vector, [result_vector])",
                     "Approximate lookup in a sorted vector or the first row/column of an array.",
                     2, 3, fn_lookup));
  s.push_back(record("MATCH", "sas", "MATCH(lookup_value, lookup_array, [match_type])",
                     "Returns the 1-based position of a value in a row or column.", 2, 3,
                     fn_match));
  s.push_back(record("XLOOKUP", "saaaaa",
                     "XLOOKUP(lookup_value, lookup_array, return_array, [if_not_found], "
                     "[match_mode], [search_mode])",
                     "Searches a row or column and returns the matching item, row or column from "
                     "another array.",
                     3, 6, fn_xlookup));
  s.push_back(record("XMATCH", "sass",
                     "XMATCH(lookup_value, lookup_array, [match_mode], [search_mode])",
                     "Returns the position of a value in a row or column with flexible match and "
                     "search modes.",
                     2, 4, fn_xmatch));
  s.push_back(record("INDEX", "asss", "INDEX(array, row_num, [column_num], [area_num])",
                     "Returns the element, row or column of an array at the given position.", 2, 4,
                     fn_index));
  s.push_back(
      record("ROWS", "a", "ROWS(array)", "Counts the rows in an array or range.", 1, 1, fn_rows));
  s.push_back(record("COLUMNS", "a", "COLUMNS(array)", "Counts the columns in an array or range.",
                     1, 1, fn_columns));
  s.push_back(record("TRANSPOSE", "a", "TRANSPOSE(array)",
                     "Swaps the rows and columns of an array.", 1, 1, fn_transpose));
  s.push_back(record("ADDRESS", "s", "ADDRESS(row_num, column_num, [abs_num], [a1], [sheet_text])",
                     "Builds a cell address as text from row and column numbers.", 2, 5,
                     fn_address));
  return s;
}

}  // namespace tabulorix::functions
