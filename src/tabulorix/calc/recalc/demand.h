#pragma once
// On-demand evaluation of the cells of a pass, and the restart driver that keeps it from recursing
// without bound. A cell is evaluated when first read or asked for; a chain more than 64 cells deep,
// or one whose evaluator reports a short stack, is unwound with #CALC! answers that are never
// stored and resumed from where it stopped, on a fresh stack.

#include <cstdint>

#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/calc/recalc/pass_host.h"
#include "tabulorix/core/references.h"
#include "tabulorix/core/value.h"

namespace tabulorix::calc {

// A cell is evaluated only while fewer than this many cells are in evaluation on the chain.
inline constexpr std::uint64_t kMaxNestedCells = 64;
// Largest element count of a saved (precomputed) array that may spill.
inline constexpr std::uint64_t kMaxPrecomputedSpill = 1'000'000;
// Largest cell count of a legacy array-formula range.
inline constexpr std::uint64_t kMaxLegacyArrayCells = 16'000'000;

// The cell's final value for this pass, evaluating it if needed. Answers #CALC! (never stored)
// while a chain is being cut off, and #CIRC! or the previous value for a read through a cycle.
core::Value demand_value(PassHost& host, const CellKey& key);

// Makes sure the cell has its final value (or is recorded as circular), resuming every cut-off
// chain until done.
void evaluate_with_restarts(PassHost& host, const CellKey& key);

// Whether a spill of rows × cols from the anchor cannot be placed, judged as the write-back
// judges it against the areas the sheet records now, those of other anchors of the pass included.
bool spill_blocked(PassHost& host, const CellKey& anchor, std::uint64_t rows, std::uint64_t cols);

// The value shaped to a legacy array-formula range: broadcast, repeated along a single row or
// column, #N/A past the result, #NUM! past kMaxLegacyArrayCells.
core::Value fit_to_array_range(const core::Value& value, const core::RangeRef& range);

}  // namespace tabulorix::calc
