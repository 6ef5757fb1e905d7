#pragma once
// The numeric pairs of two array arguments: element counts must agree (shapes never matter),
// positions are walked in order (an error of the first argument before the second's at the same
// position), and only positions where both elements are Numbers are kept; nothing is coerced.
#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "tabulorix/core/value.h"
#include "tabulorix/functions/function_record.h"

namespace tabulorix::functions {

struct PairedSamples {
  std::vector<double> first;
  std::vector<double> second;
};

// Arguments at positions `first` and `second` (0-based); #VALUE! when either is absent, #N/A for
// different element counts, else the first error in position order.
std::expected<PairedSamples, core::ErrorKind> paired_numbers(std::span<const FunctionArg> args,
                                                             std::size_t count, std::size_t first,
                                                             std::size_t second);

}  // namespace tabulorix::functions
