#pragma once
// Iterative calculation: after the first pass has found cycles, the cells on and behind them are
// recomputed, each reading the previous iteration's values through the cycle, until the cycle
// members settle or the pass limit is reached.

#include <cstdint>
#include <span>

#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/calc/recalc/pass_host.h"

namespace tabulorix::calc {

// Bounds passes × recomputed cells of one iteration, whatever max_iterations says.
inline constexpr std::uint64_t kIterationEvaluationBudget = 10'000'000;

// Repeats the tainted cells of `order` (the pass's cells in evaluation order) until every member
// of host.cycle_members has settled (numbers closer than max_change, or equal values) or the
// limit is reached. Answers the number of passes, counting the first one already made.
std::uint32_t iterate_cycles(PassHost& host, std::span<const CellKey> order,
                             std::uint32_t max_iterations, double max_change);

}  // namespace tabulorix::calc
