#pragma once
// Moving a recalculation state from one snapshot of a workbook to another version of it, as undo
// and redo do, without rebuilding the graph: only the cells whose records differ between the two
// snapshots are registered again. The result equals `rebuild_dependency_graph` of the new snapshot.

#include "tabulorix/calc/recalc/dependency_analysis.h"
#include "tabulorix/calc/recalc/recalc_state.h"
#include "tabulorix/model/workbook.h"

namespace tabulorix::calc {

// The state describes `from` (its graph, #SPILL! cells and circular references); afterwards it
// describes `to`. Values are not recalculated: a snapshot keeps the values it was published with.
// Returns false and changes nothing where only a rebuild gives the right graph: the graph does not
// describe `from`'s sheet list, the sheet lists, sheet names, pivot reports, defined names or
// calculation settings differ, or circular references may have come or gone.
bool follow_snapshot(RecalcState& state, const model::Workbook& from, const model::Workbook& to,
                     FunctionKnownTest known = registry_knows_function);

}  // namespace tabulorix::calc
