#pragma once
// The argument checks INDEX applies to a source of values (an array, or a scalar as 1 x 1): the
// library's INDEX and the evaluator's (for array sources and lifted calls) both go through here.
#include <cstddef>
#include <cstdint>
#include <expected>

#include "tabulorix/core/value.h"

namespace tabulorix::functions {

// Which part of the source INDEX answers: 1-based row and column, 0 meaning all of them.
struct IndexPick {
  std::size_t row = 0;
  std::size_t column = 0;
};

// `row` and `column` as given (0 when absent), `area` the truncated area number (1 when absent),
// `two_argument_form` when INDEX had exactly two arguments (a one-row source then reads `row` as a
// column number). #REF! for an area number other than 1 or a position beyond the source;
// #VALUE! for a negative (or NaN) position. Positions are truncated.
std::expected<IndexPick, core::ErrorKind> index_pick(std::size_t rows, std::size_t cols, double row,
                                                     double column, std::int64_t area,
                                                     bool two_argument_form);

}  // namespace tabulorix::functions
