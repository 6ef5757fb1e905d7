#pragma once
// Evaluation passes: evaluates a list of formula cells and writes the results back into the
// workbook (values, spills, #SPILL! cells, circular references). Each pass evaluates its cells in
// ascending (sheet, row, col) order through a fresh PassHost, writes values and spills back, and
// the formulas affected by spill changes form the next pass; at most kMaxRecalcPasses passes.
// Anchors still alternating at that cap (spills that block each other by turns) settle as #SPILL!
// with nothing placed, and one more pass evaluates what read them or where they spilled.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/calc/recalc/recalc_state.h"
#include "tabulorix/formula/formula_expr.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::functions {
class FunctionRegistry;
}

namespace tabulorix::calc {

inline constexpr int kMaxRecalcPasses = 8;
// The date-time serial NOW sees when the clock reads before 1970.
inline constexpr double kPreEpochNow = 46'302.5;

enum class PassMode : std::uint8_t { Incremental, Full };

// `cells` is consumed. Full only from the full recalculation, which fills the spill-conflict
// context beforehand; an incremental run resets it. Function calls resolve against `registry`
// (null: the process-wide one). `first_trees`, when not empty, is parallel to `cells` (ascending
// without repeats) and gives the first pass the tree of each plain formula cell
// (RegisteredCells::trees); null entries are looked up in the workbook. Cannot fail.
void run_recalc_passes(RecalcState& state, model::Workbook& workbook, std::vector<CellKey> cells,
                       PassMode mode, const functions::FunctionRegistry* registry = nullptr,
                       std::span<const formula::FormulaExpr* const> first_trees = {});

// Wall-clock milliseconds since 1970 (whole milliseconds; 0 before 1970).
double wall_clock_ms();
// The NOW serial for a pass: the fixed one when given, else from the clock.
double pass_now(const std::optional<double>& fixed_now);
// True while TABULORIX_PROFILE is set (any value); consulted at every use.
bool profile_enabled();
// Milliseconds with exactly one digit after the point ("12.3").
std::string format_profile_ms(double ms);

}  // namespace tabulorix::calc
