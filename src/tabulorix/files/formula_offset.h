#pragma once
// Small pure helpers of rules and reports that other features share: a formula written for one
// cell re-based onto another, and whether spilled values lie in an area about to be written.

#include <cstdint>
#include <string>
#include <string_view>

#include "tabulorix/core/references.h"

namespace tabulorix::files {

// The formula text for (to_row, to_col) of one written for (from_row, from_col): relative parts
// move, a reference pushed off the grid becomes #REF!, the result has no leading "=". The same
// cell, or text that does not parse, comes back exactly as passed in.
std::string offset_formula_text(std::string_view text, std::uint32_t from_row,
                                std::uint32_t from_col, std::uint32_t to_row, std::uint32_t to_col);

// Whether any position of a single-pass walk lies inside `range` (edges included). Takes any range
// of core::CellRef or of (CellRef, value) pairs.
template <class Positions>
bool any_position_in_range(const Positions& positions, const core::RangeRef& range) {
  const std::uint32_t r0 = range.start.row, c0 = range.start.col, r1 = range.end.row,
                      c1 = range.end.col;
  for (const auto& entry : positions) {
    const core::CellRef at = [&] {
      if constexpr (requires { entry.first; })
        return core::CellRef(entry.first);
      else
        return core::CellRef(entry);
    }();
    if (at.row < r0 || at.row > r1) continue;
    if (at.col < c0 || at.col > c1) continue;
    return true;
  }
  return false;
}

}  // namespace tabulorix::files
