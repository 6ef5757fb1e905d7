#pragma once
// INDEX and the reference form of XLOOKUP: special forms that can answer with a reference (a cell,
// row or column of their source), so that their result can stand in a range or feed ROWS.
#include <cstdint>

#include "tabulorix/calc/eval/function_call.h"

namespace tabulorix::calc {

// INDEX(source, [row], [column], [area]): one to four arguments.
void eval_index(EvalResult& out, EvalContext& ctx, SpecialArgs args);
// XLOOKUP: the table row takes any count; calls that do not fit the reference form (a count
// outside 3..6, references that are not one vertical or horizontal area each, an array lookup
// value) go the ordinary road.
void eval_xlookup(EvalResult& out, EvalContext& ctx, SpecialArgs args);

// INDEX for one pair of numbers (0 means all rows or all columns). `two_argument_form`: INDEX was
// called with exactly two arguments, so a one-row source reads `row` as a column number.
EvalResult index_result(const EvalResult& source, std::int64_t row, std::int64_t column,
                        std::int64_t area, bool two_argument_form);

}  // namespace tabulorix::calc
