#pragma once
// The two ways a workbook's computed values are brought up to date: `recalc_all` recalculates
// every formula cell; `recalc_after_edit` only what the edited cells can have affected (their
// dependents, spills they touch, #SPILL! anchors they may block or free, and every volatile
// formula). Results land in the workbook (values, spilled values, spill areas) and in the state
// (circular references, #SPILL! cells, random state, evaluation count); neither can fail.
//
// Both run on the caller's thread, which needs the evaluator's stack room (eval_thread.h), with
// worker threads of their own for large passes (RecalcState::threads), and copy shared sheets
// before changing them. While TABULORIX_PROFILE is set, an automatic
// incremental run ends with one timing line on standard error.

#include <cstddef>
#include <cstdint>
#include <span>

#include "tabulorix/calc/recalc/cell_key.h"
#include "tabulorix/calc/recalc/dependency_analysis.h"
#include "tabulorix/calc/recalc/recalc_state.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::functions {
class FunctionRegistry;
}

namespace tabulorix::calc {

// The functions a recalculation calls and the names its dependency analysis knows. Both default
// to the process-wide registry; tests and tools pass a catalogue of their own.
struct RecalcFunctions {
  const functions::FunctionRegistry* registry = nullptr;
  FunctionKnownTest known = registry_knows_function;
};

// An edit that changes at least this many cells may look spill areas up through an index.
inline constexpr std::size_t kMinChangedForSpillIndex = 17;
// #SPILL! anchors this many rows and columns above and left of a changed cell are re-examined.
inline constexpr std::uint32_t kSpillErrorWindow = 64;

// Rebuilds the graph and recalculates every formula cell; every spill is placed anew.
void recalc_all(RecalcState& state, model::Workbook& workbook, RecalcFunctions functions = {});

// After the cells of `changed` were edited (values, formulas or Python code set or cleared). Keys
// of sheets that do not exist are skipped where a sheet is needed. When the workbook's sheet list
// is not the one the graph describes, the graph is rebuilt first.
void recalc_after_edit(RecalcState& state, model::Workbook& workbook,
                       std::span<const CellKey> changed, RecalcFunctions functions = {});

}  // namespace tabulorix::calc
