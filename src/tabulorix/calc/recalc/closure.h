#pragma once
// The closure of dependents: every formula cell that must be evaluated when the given cells (and
// the cells of given areas) changed: formula seeds, formulas inside the areas, everything reading
// them directly or through other formulas, and every volatile formula with its dependents.

#include <cstdint>
#include <span>
#include <vector>

#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/calc/recalc/recalc_state.h"
#include "tabulorix/calc/recalc/spill_writeback.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::calc {

// Without duplicates, in no particular order. Seeds may repeat, be constants or lie on sheets that
// do not exist. Needs compacted range indexes (compact_range_indexes).
std::vector<CellKey> dependents_closure(const RecalcState& state, const model::Workbook& workbook,
                                        std::span<const CellKey> seeds,
                                        std::span<const FreedArea> extra);

}  // namespace tabulorix::calc
