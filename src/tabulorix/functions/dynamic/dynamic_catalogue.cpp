// The dynamic-array catalogue: 19 records in registry order, with the texts shown to users. Every
// parameter is whole (no lifting); only RANDARRAY is volatile.
#include "tabulorix/functions/catalogue_rows.h"
#include "tabulorix/functions/catalogues.h"
#include "tabulorix/functions/dynamic/dynamic_functions.h"

namespace tabulorix::functions {

std::vector<FunctionDef> dynamic_array_function_specs() {
  using namespace dynamic;
  const CatalogueRow rows[] = {
      {"FILTER", "a", "FILTER(array, include, [if_empty])",
       "Keeps the rows or columns of an array whose include flag is TRUE.", 2, 3, fn_filter,
       FunctionCategory::Lookup},
      {"SORT", "a", "SORT(array, [sort_index], [sort_order], [by_col])",
       "Sorts the rows (or columns) of an array by one or more of its columns.", 1, 4, fn_sort,
       FunctionCategory::Lookup},
      {"SORTBY", "a", "SORTBY(array, by_array1, [sort_order1], ...)",
       "Sorts an array by the values of other arrays of matching size.", 2, kUnboundedArgs,
       fn_sortby, FunctionCategory::Lookup},
      {"UNIQUE", "a", "UNIQUE(array, [by_col], [exactly_once])",
       "Returns the distinct rows or columns of an array.", 1, 3, fn_unique,
       FunctionCategory::Lookup},
      {"SEQUENCE", "a", "SEQUENCE(rows, [columns], [start], [step])",
       "Builds an array of evenly stepped numbers.", 1, 4, fn_sequence, FunctionCategory::MathTrig},
      {"RANDARRAY", "a", "RANDARRAY([rows], [columns], [min], [max], [whole_number])",
       "Builds an array of random numbers in a range.", 0, 5, fn_randarray,
       FunctionCategory::MathTrig, true},
      {"VSTACK", "a", "VSTACK(array1, [array2], ...)", "Stacks arrays on top of each other.", 1,
       kUnboundedArgs, fn_vstack, FunctionCategory::Lookup},
      {"HSTACK", "a", "HSTACK(array1, [array2], ...)", "Places arrays side by side.", 1,
       kUnboundedArgs, fn_hstack, FunctionCategory::Lookup},
      {"TOROW", "a", "TOROW(array, [ignore], [scan_by_column])",
       "Flattens an array into a single row, optionally skipping blanks or errors.", 1, 3, fn_torow,
       FunctionCategory::Lookup},
      {"TOCOL", "a", "TOCOL(array, [ignore], [scan_by_column])",
       "Flattens an array into a single column, optionally skipping blanks or errors.", 1, 3,
       fn_tocol, FunctionCategory::Lookup},
      {"WRAPROWS", "a", "WRAPROWS(vector, wrap_count, [pad_with])",
       "Breaks a row or column into rows of the given length.", 2, 3, fn_wraprows,
       FunctionCategory::Lookup},
      {"WRAPCOLS", "a", "WRAPCOLS(vector, wrap_count, [pad_with])",
       "Breaks a row or column into columns of the given length.", 2, 3, fn_wrapcols,
       FunctionCategory::Lookup},
      {"TAKE", "a", "TAKE(array, rows, [columns])",
       "Keeps rows or columns from the start (or end) of an array.", 2, 3, fn_take,
       FunctionCategory::Lookup},
      {"DROP", "a", "DROP(array, rows, [columns])",
       "Removes rows or columns from the start (or end) of an array.", 2, 3, fn_drop,
       FunctionCategory::Lookup},
      {"CHOOSEROWS", "a", "CHOOSEROWS(array, row_num1, [row_num2], ...)",
       "Picks rows of an array by position (negative counts from the end).", 2, kUnboundedArgs,
       fn_chooserows, FunctionCategory::Lookup},
      {"CHOOSECOLS", "a", "CHOOSECOLS(array, col_num1, [col_num2], ...)",
       "Picks columns of an array by position (negative counts from the end).", 2, kUnboundedArgs,
       fn_choosecols, FunctionCategory::Lookup},
      {"EXPAND", "a", "EXPAND(array, rows, [columns], [pad_with])",
       "Grows an array to the given size, filling new cells with a pad value.", 2, 4, fn_expand,
       FunctionCategory::Lookup},
      {"GROUPBY", "a",
       "GROUPBY(row_fields, values, function, [field_headers], [total_depth], [sort_order], "
       "[filter_array], [field_relationship])",
       "Groups rows by key fields and aggregates the values of each group.", 3, 8, fn_groupby,
       FunctionCategory::Lookup},
      {"PIVOTBY", "a",
       "PIVOTBY(row_fields, col_fields, values, function, [field_headers], [row_total_depth], "
       "[row_sort_order], [col_total_depth], [col_sort_order], [filter_array], [relative_to])",
       "Builds a summary table grouping values by row and column fields.", 4, 11, fn_pivotby,
       FunctionCategory::Lookup},
  };
  return specs_from_rows(rows);
}

}  // namespace tabulorix::functions
