// The dynamic-array catalogue: 19 records in registry order, with the texts shown to users. Every
// parameter is whole (no lifting); only RANDARRAY is volatile.
#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/dynamic/dynamic_functions.h"

namespace tabulorix::functions {

namespace {

struct DynamicRecord {
  std::string_view name;
  std::string_view syntax;
  std::string_view description;
  std::uint32_t min_args;
  std::uint32_t max_args;
  FunctionImpl implementation;
  FunctionCategory category;
  bool is_volatile;
};

}  // namespace

std::vector<FunctionSpec> dynamic_array_function_specs() {
  using namespace dynamic;
  const DynamicRecord records[] = {
      {"FILTER", "FILTER(array, include, [if_empty])",
       "Keeps the rows or columns of an array whose include flag is TRUE.", 2, 3, fn_filter,
       FunctionCategory::Lookup, false},
      {"SORT", "SORT(array, [sort_index], [sort_order], [by_col])",
       "Sorts the rows (or columns) of an array by one or more of its columns.", 1, 4, fn_sort,
       FunctionCategory::Lookup, false},
      {"SORTBY", "SORTBY(array, by_array1, [sort_order1], ...)",
       "Sorts an array by the values of other arrays of matching size.", 2, kUnboundedArgs,
       fn_sortby, FunctionCategory::Lookup, false},
      {"UNIQUE", "UNIQUE(array, [by_col], [exactly_once])",
       "Returns the distinct rows or columns of an array.", 1, 3, fn_unique,
       FunctionCategory::Lookup, false},
      {"SEQUENCE", "SEQUENCE(rows, [columns], [start], [step])",
       "Builds an array of evenly stepped numbers.", 1, 4, fn_sequence, FunctionCategory::MathTrig,
       false},
      {"RANDARRAY", "RANDARRAY([rows], [columns], [min], [max], [whole_number])",
       "Builds an array of random numbers in a range.", 0, 5, fn_randarray,
       FunctionCategory::MathTrig, true},
      {"VSTACK", "VSTACK(array1, [array2], ...)", "Stacks arrays on top of each other.", 1,
       kUnboundedArgs, fn_vstack, FunctionCategory::Lookup, false},
      {"HSTACK", "HSTACK(array1, [array2], ...)", "Places arrays side by side.", 1, kUnboundedArgs,
       fn_hstack, FunctionCategory::Lookup, false},
      {"TOROW", "TOROW(array, [ignore], [scan_by_column])",
       "Flattens an array into a single row, optionally skipping blanks or errors.", 1, 3, fn_torow,
       FunctionCategory::Lookup, false},
      {"TOCOL", "TOCOL(array, [ignore], [scan_by_column])",
       "Flattens an array into a single column, optionally skipping blanks or errors.", 1, 3,
       fn_tocol, FunctionCategory::Lookup, false},
      {"WRAPROWS", "WRAPROWS(vector, wrap_count, [pad_with])",
       "Breaks a row or column into rows of the given length.", 2, 3, fn_wraprows,
       FunctionCategory::Lookup, false},
      {"WRAPCOLS", "WRAPCOLS(vector, wrap_count, [pad_with])",
       "Breaks a row or column into columns of the given length.", 2, 3, fn_wrapcols,
       FunctionCategory::Lookup, false},
      {"TAKE", "TAKE(array, rows, [columns])",
       "Keeps rows or columns from the start (or end) of an array.", 2, 3, fn_take,
       FunctionCategory::Lookup, false},
      {"DROP", "DROP(array, rows, [columns])",
       "Removes rows or columns from the start (or end) of an array.", 2, 3, fn_drop,
       FunctionCategory::Lookup, false},
      {"CHOOSEROWS", "CHOOSEROWS(array, row_num1, [row_num2], ...)",
       "Picks rows of an array by position (negative counts from the end).", 2, kUnboundedArgs,
       fn_chooserows, FunctionCategory::Lookup, false},
      {"CHOOSECOLS", "CHOOSECOLS(array, col_num1, [col_num2], ...)",
       "Picks columns of an array by position (negative counts from the end).", 2, kUnboundedArgs,
       fn_choosecols, FunctionCategory::Lookup, false},
      {"EXPAND", "EXPAND(array, rows, [columns], [pad_with])",
       "Grows an array to the given size, filling new cells with a pad value.", 2, 4, fn_expand,
       FunctionCategory::Lookup, false},
      {"GROUPBY",
       "GROUPBY(row_fields, values, function, [field_headers], [total_depth], [sort_order], "
       "[filter_array], [field_relationship])",
       "Groups rows by key fields and aggregates the values of each group.", 3, 8, fn_groupby,
       FunctionCategory::Lookup, false},
      {"PIVOTBY",
       "PIVOTBY(row_fields, col_fields, values, function, [field_headers], [row_total_depth], "
       "[row_sort_order], [col_total_depth], [col_sort_order], [filter_array], [relative_to])",
       "Builds a summary table grouping values by row and column fields.", 4, 11, fn_pivotby,
       FunctionCategory::Lookup, false},
  };
  std::vector<FunctionSpec> list;
  list.reserve(std::size(records));
  for (const DynamicRecord& r : records) {
    FunctionSpec record;
    record.name = r.name;
    record.arg_kinds = {kWhole};
    record.syntax = r.syntax;
    record.description = r.description;
    record.min_args = r.min_args;
    record.max_args = r.max_args;
    record.implementation = r.implementation;
    record.category = r.category;
    record.is_volatile = r.is_volatile;
    list.push_back(std::move(record));
  }
  return list;
}

}  // namespace tabulorix::functions
